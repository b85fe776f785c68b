// The Board record: the position with all its incrementally kept derived data, its pool, the
// initial position and the rebuild of the derived data from the cells.
#pragma once
#include <cstdint>
#include "board/squares.h"
#include "board/hash_board.h"

constexpr int FORSYTH_SIZE = 66;  // room for the longest Forsyth code and its terminator

// A position that has occurred twice in the game, made by the game's history when it records the
// second occurrence; the records belong to the history, which frees them.
struct Two_rep_elem {
  int32_t slot;             // slot of the position's second occurrence in the game's history
  Two_rep_elem* next;       // the position that reached its second occurrence before this one
  char code[FORSYTH_SIZE];  // the position's Forsyth code, which the search compares against
};

constexpr int QUEEN_SIDE = 0;  // index into `can_castle`[side]
constexpr int KING_SIDE = 1;

// Plain fixed-size data: a Board is copied with one block copy.
struct Board {
  int16_t squares[144];              // piece code of every cell; 0 empty, 1 border
  Hash_board hash_board;             // packed squares and side to move
  int8_t side_to_move;               // 0 White, 1 Black
  int16_t piece_locations[2][17];    // per side its pieces' squares, ended by 0
  int8_t can_castle[2][2];           // [side][QUEEN_SIDE / KING_SIDE]: 1 while still allowed
  int8_t castled[2];                 // 1 once that side has castled
  int8_t en_passant[2][10];          // [side][file 1..8]: that pawn just advanced two squares
  int32_t total_piece_value[2];      // sum of piece_value over the side's pieces (kings 0)
  int32_t pawn_structure[2][10];     // [side][file 1..8]: pawns on the file; 0 and 9 stay 0
  int32_t pawn_structure_value;      // pawn-file score from White's view
  int16_t king_square[2];            // square of each king
  int8_t attackers[2][144];          // [side][square]: that side's pieces attacking it
  int16_t wimpiest[2][144];          // [side][square]: cheapest direct attacker, 8191 if none
  Two_rep_elem* two_rep_list;        // positions seen twice in the game (shared, not owned)
  Board* next_free;                  // link while the record lies in the board pool

  Board() { hash_board.clear_hash_board(); }
};

// ---- Set-up and rebuild.
void set_initial_position(Board& board);
void fill_piece_locations(Board& board);
void find_king_squares(Board& board);
void rebuild_board_state(Board& board);
int32_t pawn_structure_formula(const int32_t pawns[2][10]);

// ---- Piece lists.
void replace_piece_location(Board& board, int side, int16_t old_square, int16_t new_square);
void remove_piece_location(Board& board, int side, int16_t square);

// ---- Board pool: records are reused, never given back to the heap.  Each thread has its own
// pool; records a thread gives back (when it ends, or on request) wait in a shared reserve for
// the next thread that runs dry.
Board* new_board();
void free_board(Board* board);
void release_board_pool();  // hands this thread's whole pool to the shared reserve

// ---- Consistency: every incremental field equals its from-scratch value.  Returns true when
// sound; otherwise false with a short description of the first difference in `why` (if given).
bool board_is_consistent(const Board& board, const char** why = nullptr);

// Ends the program with a one-line message when memory runs out.
[[noreturn]] void out_of_memory();
