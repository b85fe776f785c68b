// The move pool: Move_elems taken from a pool that only grows (a board/pool.h Pool); plus the two
// stable sorts by value and the piece masks of a side.  Each thread has its own pool; records a
// thread gives back (when it ends, or on request) wait in a shared reserve for the next thread
// that runs dry.
#pragma once
#include <cstdint>

#include "board/move.h"

extern thread_local constinit Move_elem* free_moves;  // head of this thread's pool of free records

Move_elem* new_move();     // `replies` null, other fields as last used
void release_move_pool();  // hands this thread's whole pool to the shared reserve
Move_elem* create_move(int16_t from, int16_t to, int32_t value, Move_elem* next);
void free_move(Move_elem* move);
void free_move_list(Move_elem* head);

struct Side_masks {
  int16_t own;       // the side's pieces
  int16_t opponent;  // the other side's pieces
};
Side_masks side_masks(int side);

Move_elem* sort_moves_descending(Move_elem* head);  // largest value first, stable
Move_elem* sort_moves_ascending(Move_elem* head);   // smallest value first, stable
