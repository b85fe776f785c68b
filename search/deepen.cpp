// Iterative deepening: every iteration searches the candidates in the order the previous one
// left them, handing on the running best as the bound, and the time rules decide between
// candidates and between iterations whether to go on.
#include "search/deepen.h"

#include "board/platform.h"
#include "eval/evaluate.h"
#include "movegen/killers.h"
#include "movegen/move_list.h"
#include "search/hash_table.h"
#include "search/search.h"

// A root value this close to a mate means the outcome is forced: deepening further changes
// nothing.
static constexpr int32_t FORCED_VALUE = 31966;

void free_root_list(Move_elem* root) {
  for (Move_elem* move = root; move != nullptr; move = move->next) {
    free_move_list(move->replies);
    move->replies = nullptr;
  }
  free_move_list(root);
}

// The stop test inside the search: the stop flag, the node limit or the hard time limit.
static bool limits_passed(void* context) {
  const Search_limits& limits = *static_cast<const Search_limits*>(context);
  if (limits.stop != nullptr && limits.stop->load(std::memory_order_relaxed)) return true;
  if (positions_evaluated >= limits.node_limit) return true;
  return limits.hard_limit != NO_TIME_LIMIT && limits.clock() - limits.start >= limits.hard_limit;
}

// Each iteration: 1. fresh killers (and from the third on a fresh table), fresh best values;
// 2. every candidate searched in order, the running best handed on as the bound; a forced mate
// ends the iteration at once; out of time after any candidate of a later iteration, the rest of
// the list is dropped so that only searched moves can be chosen; a candidate abandoned by the
// stop inside the search is dropped with the rest (the first one keeps the previous iteration's
// list as it was); 3. the list sorted; 4. deepening stops on a forced result, on a stop, or when
// another iteration would likely not finish in time.
Search_outcome deepen(Board& board, Move_elem* root, const Search_limits& limits,
                      Search_progress* progress) {
  const int8_t side = board.side_to_move;
  Search_outcome outcome{root, 0, false, false};
  bool stop = false;
  bool armed = false;   // the stop inside the search waits for the first searched candidate
  int64_t elapsed = 0;  // time used, measured after every candidate
  arm_search_stop(nullptr, nullptr);
  for (int i = 1; i <= limits.max_depth; ++i) {
    // 1. Nothing of a shallower iteration's killers survives; the table from the second
    //    iteration holds only values of check extensions, which stay valid for the third.
    clear_killers();
    if (i > 2) hash_table->clear_hash_table();
    outcome.depth = i;
    int32_t running_best = -31999;
    best_values(-1) = 31999;
    best_values(0) = -31999;

    // 2. The candidates, in the order the previous iteration left them.
    Move_elem* previous = nullptr;
    for (Move_elem* move = root; move != nullptr; previous = move, move = move->next) {
      const int32_t value = search_node(board, *move, i, 1, running_best, side);
      if (search_stop.stopped) {
        stop = outcome.stopped = outcome.cut_short = true;
        if (previous != nullptr) {
          free_root_list(move);
          previous->next = nullptr;
        }
        break;
      }
      move->value = value;
      if (!armed) {
        arm_search_stop(limits_passed, const_cast<Search_limits*>(&limits));
        armed = true;
      }
      if (value == MATE_VALUE) {
        stop = true;
        break;
      }
      if (value > running_best) {
        running_best = value;
        best_values(0) = value;
      }
      elapsed = limits.clock() - limits.start;
      if (elapsed >= limits.allotment && i > 1) {
        stop = outcome.cut_short = true;
        free_root_list(move->next);
        move->next = nullptr;
        break;
      }
    }

    // 3. Best first; equal values keep their order.
    root = sort_moves_descending(root);
    outcome.root = root;

    // 4. When to stop.
    if (root->value >= FORCED_VALUE || root->value <= -FORCED_VALUE) stop = true;
    if (progress != nullptr)
      progress->iteration_finished({i, root, outcome.cut_short, elapsed, positions_evaluated});
    if (3 * elapsed > limits.limit) break;
    if (stop) break;
  }
  disarm_search_stop();
  return outcome;
}

Move_elem* choose_among_best(Move_elem* root) {
  int count = 1;
  for (Move_elem* move = root->next; move != nullptr && move->value == root->value;
       move = move->next)
    ++count;
  int pick = random_number() % count;
  Move_elem* chosen = root;
  while (pick-- > 0) chosen = chosen->next;
  return chosen;
}
