// The Board record: the position with all its incrementally kept derived data, its pool, the
// initial position and the rebuild of the derived data from the cells.
#pragma once
#include <cstdint>

#include "board/hash_board.h"
#include "board/occupancy.h"
#include "board/squares.h"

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
  int16_t squares[144];            // piece code of every cell; 0 empty, 1 border
  Hash_board hash_board;           // packed squares and side to move
  uint64_t key;                    // Zobrist key of the pieces and side to move (board/zobrist.h)
  int8_t side_to_move;             // 0 White, 1 Black
  int16_t piece_locations[2][17];  // per side its pieces' squares, ended by 0
  int8_t can_castle[2][2];         // [side][QUEEN_SIDE / KING_SIDE]: 1 while still allowed
  int8_t castled[2];               // 1 once that side has castled
  int8_t en_passant[2][10];        // [side][file 1..8]: that pawn just advanced two squares
  int32_t total_piece_value[2];    // sum of piece_value over the side's pieces (kings 0)
  int8_t pawn_structure[2][10];    // [side][file 1..8]: pawns on the file; 0 and 9 stay 0
  int32_t pawn_structure_value;    // pawn-file score from White's view
  int16_t king_square[2];          // square of each king
  uint8_t attack_map[2][64];       // [side][bit]: attackers * 8 + kind of the cheapest (below)
  uint64_t side_pieces[2];         // [side]: bits (board/occupancy.h) of that side's pieces
  uint64_t knight_pieces;          // bits of the knights of both sides
  uint64_t diagonal_pieces;        // bits of the bishops and queens of both sides
  uint64_t straight_pieces;        // bits of the rooks and queens of both sides
  Two_rep_elem* two_rep_list;      // positions seen twice in the game (shared, not owned)
  Board* next_free;                // link while the record lies in the board pool

  Board() : key(0) { hash_board.clear_hash_board(); }
};

// ---- Attack map entries.  Each side's map holds one byte per playing square, by the square's bit
// number (board/occupancy.h): the number of that side's pieces attacking the square times 8, plus
// the kind of its cheapest direct attacker, 0 pawn, 1 knight, 2 bishop, 3 rook, 4 queen, 5 king,
// 7 none.  Within a side a smaller kind is a smaller piece code, so the least of two attackers is
// the smaller kind.
constexpr int NO_KIND = 7;             // kind of the cheapest attacker of an unattacked square
constexpr int ATTACK_COUNT_SHIFT = 3;  // the count lies above the kind's three bits
constexpr uint8_t ATTACK_KIND_MASK = 7;

// Piece code of each kind for each side; NO_ATTACKER for NO_KIND.
inline constexpr int16_t attacker_codes[2][8] = {
    {WHITE_PAWN, WHITE_KNIGHT, WHITE_BISHOP, WHITE_ROOK, WHITE_QUEEN, WHITE_KING, NO_ATTACKER,
     NO_ATTACKER},
    {BLACK_PAWN, BLACK_KNIGHT, BLACK_BISHOP, BLACK_ROOK, BLACK_QUEEN, BLACK_KING, NO_ATTACKER,
     NO_ATTACKER}};

// Kind (0 pawn .. 5 king) of a piece code of either side, by the number of its bit.
inline constexpr int8_t kind_of_bit[16] = {0, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 0, 0, 0};
inline int kind_of(int16_t piece) { return kind_of_bit[__builtin_ctz(unsigned(uint16_t(piece)))]; }

// The count and the cheapest attacker's piece code held in one entry of `side`'s map.
inline int entry_count(uint8_t entry) { return entry >> ATTACK_COUNT_SHIFT; }
inline int16_t entry_attacker(int side, uint8_t entry) {
  return attacker_codes[side][entry & ATTACK_KIND_MASK];
}

// How many pieces of `side` attack the playing square.
inline int attack_count(const Board& board, int side, int square) {
  return entry_count(board.attack_map[side][bit_of(square)]);
}
// Piece code of the cheapest direct attacker of `side` on the playing square; NO_ATTACKER if none.
inline int16_t cheapest_attacker(const Board& board, int side, int square) {
  return entry_attacker(side, board.attack_map[side][bit_of(square)]);
}
// Sets the entry of `side` on the playing square: `count` attackers, the cheapest `least` (a piece
// code of that side, or NO_ATTACKER).
void set_attack_entry(Board& board, int side, int square, int count, int16_t least);

// ---- Set-up and rebuild.
void set_initial_position(Board& board);
void fill_piece_locations(Board& board);
void find_king_squares(Board& board);
void rebuild_board_state(Board& board);  // material, pawns, attack maps and piece sets
// The piece sets of the cells, in the Board's fields side_pieces .. straight_pieces.
struct Piece_sets {
  uint64_t side[2], knights, diagonal, straight;
};
Piece_sets piece_sets_of(const Board& board);
int32_t pawn_structure_formula(const int8_t pawns[2][10]);
int32_t pawn_structure_formula(const int32_t pawns[2][10]);

// ---- Piece lists.
void replace_piece_location(Board& board, int side, int16_t old_square, int16_t new_square);
void remove_piece_location(Board& board, int side, int16_t square);

// ---- Board pool (a board/pool.h Pool): records are reused, never given back to the heap.  Each
// thread has its own pool; records a thread gives back (when it ends, or on request) wait in a
// shared reserve for the next thread that runs dry.
Board* new_board();
void free_board(Board* board);
void release_board_pool();  // hands this thread's whole pool to the shared reserve

// ---- Consistency: every incremental field equals its from-scratch value.  Returns true when
// sound; otherwise false with a short description of the first difference in `why` (if given).
bool board_is_consistent(const Board& board, const char** why = nullptr);

// Ends the program with a one-line message when memory runs out.
[[noreturn]] void out_of_memory();
