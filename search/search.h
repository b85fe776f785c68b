// The search tree: a recursive minimax with a one-sided cut-off over copied Boards, with the
// check extension, repetition draws near the root, the transposition table and killer moves.
#pragma once
#include <cstdint>

#include "board/board.h"
#include "movegen/move_list.h"
#include "search/search_thread.h"

constexpr int32_t MATE_VALUE = 31998;  // the side to move is mated (and it is the opponent)

// ---- The search.  Plays `move` on a private copy of `parent` and returns the value of the
// position reached for `side` (the computer's side), searched to `max_depth` with the one-sided
// cut-off at `bound`, on the thread whose record is `thread` (begun with begin_search).  At
// level 1 it keeps the sorted replies in move.replies for the next iteration; the caller
// releases them.
int32_t search_node(Search_thread& thread, const Board& parent, Move_elem& move, int max_depth,
                    int level, int32_t bound, int8_t side);
