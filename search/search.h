// The search tree: a recursive minimax with a one-sided cut-off over copied Boards, with the
// check extension, repetition draws near the root, the transposition table and killer moves.
#pragma once
#include <cstdint>
#include "board/board.h"
#include "movegen/move_list.h"

constexpr int32_t MATE_VALUE = 31998;  // the side to move is mated (and it is the opponent)

// Deepest level the search can reach: the maximum depth setting and a bounded chain of check
// extensions beyond it.  A horizon node past that is evaluated instead of extended.
constexpr int MAX_SEARCH_DEPTH = 20;
constexpr int MAX_EXTENSIONS = 12;
constexpr int MAX_LEVEL = MAX_SEARCH_DEPTH + MAX_EXTENSIONS;

// best_values[level] for levels -1..MAX_LEVEL (stored shifted by one).
extern int32_t best_values_store[MAX_LEVEL + 2];
inline int32_t& best_values(int level) { return best_values_store[level + 1]; }

int32_t search_node(const Board& parent, Move_elem& move, int max_depth, int level, int32_t bound,
                    int8_t side);
