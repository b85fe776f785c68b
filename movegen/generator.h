// The move generator: every legal move of the side to move, in five priority classes, plus the
// check and legality tests that it relies on.
#pragma once
#include <cstdint>
#include "board/board.h"
#include "movegen/move_list.h"

// ---- Module state shared by generate_moves and is_legal_move, one copy per thread so that
// searches on several threads generate independently.
extern thread_local constinit Move_elem* priority_lists[5];  // class 1..5; new ones in front
extern thread_local constinit int16_t opponent_mask;  // piece mask of the side not to move
extern thread_local constinit int16_t current_from;   // square whose piece is being generated
extern thread_local constinit int32_t killer_ply;     // killer row to consult, 0 for none (caller)

extern const int32_t white_advance_table[144];
extern const int32_t black_advance_table[144];

// ---- Generation.
Move_elem* generate_moves(Board& board);  // the Board is restored before return
void add_move(Board& board, int16_t from, int16_t to);
void pawn_moves(Board& board);
void knight_moves(Board& board);
void bishop_moves(Board& board);
void rook_moves(Board& board);
void queen_moves(Board& board);
void king_moves(Board& board);

// ---- Check and legality.
int king_in_check(Board& board, int16_t from, int16_t to);
int square_attacked(const Board& board, int square, int side);
int is_legal_move(Board& board, int16_t from, int16_t to);
