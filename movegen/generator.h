// The move generator: every legal move of the side to move, in five priority classes, plus the
// check and legality tests that it relies on.
#pragma once
#include <cstdint>

#include "board/board.h"
#include "movegen/move_list.h"

struct Killer_table;

// ---- The generator's state while generate_moves or is_legal_move fills the class lists, one
// record per thread so that searches on several threads generate independently.  The legality
// shortcut of add_move: when the side to move is not in check, a move of a piece other than the
// king that is not pinned to its king, and not an en passant capture, cannot leave the king
// attacked.
struct Generator_state {
  Move_elem* priority_lists[5];  // class 1..5; new ones in front
  Move_elem* priority_tails[5];  // the first move pushed on each class list, to join without a walk
  int16_t opponent_mask;         // piece mask of the side not to move
  int16_t current_from;          // square whose piece is being generated
  int32_t killer_ply;            // killer row to consult, 0 for none (set by the caller)
  const Killer_table* killers;   // the table of that row, read only while killer_ply is not 0
  bool shortcut_on;              // the two values below describe the Board
  uint64_t pinned;               // bits (board/occupancy.h) of pinned pieces
  int16_t shortcut_king;         // square of the side to move's king
  int16_t safe_from;             // current_from when the shortcut holds for it, or 0
};
extern thread_local constinit Generator_state generator_state;  // this thread's

extern const int32_t white_advance_table[144];
extern const int32_t black_advance_table[144];

// ---- Generation.
Move_elem* generate_moves(Board& board);  // the Board is left as it is
void add_move(Board& board, int16_t from, int16_t to);
void pawn_moves(Board& board);
void knight_moves(Board& board);
void bishop_moves(Board& board);
void rook_moves(Board& board);
void queen_moves(Board& board);
void king_moves(Board& board);

// ---- Check and legality.
int king_in_check(const Board& board, int16_t from, int16_t to);
int square_attacked(const Board& board, int square, int side);
int is_legal_move(Board& board, int16_t from, int16_t to);
// The pieces of `side` that stand alone between its king on `king` and an opponent's slider.
uint64_t pinned_pieces(const Board& board, int side, int16_t king);
