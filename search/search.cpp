// The search tree: one call plays one move on a private copy of its parent Board and returns the
// value of the position reached, from the computer's point of view.
#include "search/search.h"

#include <cstring>

#include "board/attacks.h"
#include "board/forsyth.h"
#include "board/make_move.h"
#include "eval/evaluate.h"
#include "movegen/generator.h"
#include "movegen/killers.h"
#include "search/hash_table.h"

// Values that open a node before any reply is searched.
static constexpr int32_t NO_VALUE = 32000;     // the "last reply" value: beyond every real value
static constexpr int32_t NO_BEST = ROOT_BEST;  // the opening running best: beyond every mate value

// True when the position has already occurred twice in the game, so that entering it again
// would be the third occurrence: a draw.
static bool is_repeated_twice(const Board& position) {
  char code[FORSYTH_SIZE];
  forsyth_code(position, code);
  for (const Two_rep_elem* seen = position.two_rep_list; seen != nullptr; seen = seen->next)
    if (std::strcmp(seen->code, code) == 0) return true;
  return false;
}

// Value of a position whose side to move has no legal move.
static int32_t no_move_value(const Board& position, int8_t side) {
  if (!in_check(position)) return 0;                                // stalemate
  return position.side_to_move == side ? -MATE_VALUE : MATE_VALUE;  // who is mated
}

// Keeps the replies of a root move for the next iteration: the searched part sorted by value,
// smallest (the opponent's best) first, then the replies a cut-off left unsearched, in their old
// order.
static Move_elem* keep_sorted_replies(Move_elem* replies, Move_elem* last_searched) {
  Move_elem* unsearched = last_searched->next;
  last_searched->next = nullptr;
  Move_elem* sorted = sort_moves_ascending(replies);
  Move_elem* tail = sorted;
  while (tail->next != nullptr) tail = tail->next;
  tail->next = unsearched;
  return sorted;
}

// Searches one move: the value of the position after `move` on `parent`.
//   max_depth: depth of the current iteration (the level of the horizon);
//   level:     1 for the computer's candidate moves, 2 for the replies, ...;
//   bound:     the caller's running best; a reply that crosses it ends this node (a candidate
//              of a parallel search raises it as better root values come in);
// and the computer's side, whose values are maximised, is the record's (six arguments, so that
// all of them are passed in registers).
static int32_t node(Search_thread& thread, const Board& parent, Move_elem& move, int max_depth,
                    int level, int32_t bound) {
  const int8_t side = thread.side;
  const int L = level;
  int D = max_depth < MAX_LEVEL ? max_depth : MAX_LEVEL;  // no setting can reach past the array
  bool extended = false;

  // 0. A search told to stop unwinds at once; the test is asked only now and then.
  if (--thread.stop.countdown <= 0) thread.poll_stop();
  if (thread.stop.stopped) return 0;
  if (L > thread.deepest_level) thread.deepest_level = L;

  // 1. Copy and make: a private Board from the pool, so nothing is ever unmade.
  Board* position = new_board();
  *position = parent;
  make_move(*position, move);

  // 2. Near the root, a move into a position already seen twice is a draw by repetition.
  if (L <= 2 && position->two_rep_list != nullptr && is_repeated_twice(*position)) {
    free_board(position);
    return 0;
  }

  // 3. Horizon: a quiet position is evaluated; a check is searched one level deeper so that the
  //    horizon never hides a mate.  At MAX_LEVEL the chain of extensions ends and the position is
  //    evaluated, which keeps every level inside best_values.
  if (L >= D) {
    if (L < MAX_LEVEL && in_check(*position)) {
      ++D;
      extended = true;
    } else {
      const int32_t value = evaluate_position(*position, side);
      free_board(position);
      return value;
    }
  }

  // 4. Away from the root, a stored value for this position and an acceptable bound saves the
  //    whole subtree.
  if (L >= 3) {
    int32_t stored = 0;
    if (thread.table->hash_probe(position->hash_board, &stored, int16_t(L), bound, side)) {
      free_board(position);
      return stored;
    }
  }

  // 5. Replies: a candidate move reuses the replies its previous iteration sorted; every other
  //    node generates them in priority order, with the killer row of its level (none on the level
  //    just above the horizon, nor on levels the table has no row for).
  Move_elem* replies = nullptr;
  if (L == 1 && D > 2 && move.replies != nullptr) {
    replies = move.replies;
    move.replies = nullptr;
  } else {
    if (L == 1 && move.replies != nullptr) {  // a stale list from a repeated iteration
      free_move_list(move.replies);
      move.replies = nullptr;
    }
    generator_state.killer_ply = (L == D - 1 || L >= KILLER_ROWS) ? 0 : L;
    replies = generate_moves(*position);
  }

  // 6. No reply: stalemate or mate.
  if (replies == nullptr) {
    const int32_t value = no_move_value(*position, side);
    if (L >= 3) thread.table->hash_store(position->hash_board, int16_t(value), int8_t(L), bound);
    free_board(position);
    return value;
  }

  // 7. Search the replies in order until one crosses the bound.  The running best s starts
  //    from the node two levels up, so the children are cut against the better of the two.
  int32_t s = thread.best_values(L - 2);
  int32_t& level_best = thread.best_values(L);
  Move_elem* best_reply = replies;
  Move_elem* last_searched = replies;
  Move_elem* reply = replies;
  const bool killers_here = L >= 3 && L < D - 1;
  if (position->side_to_move == side) {
    // Maximising: the computer's side chooses; a value above the bound is a refutation.
    level_best = -NO_BEST;
    int32_t v = -NO_VALUE;
    while (reply != nullptr && v <= bound && !thread.stop.stopped) {
      v = node(thread, *position, *reply, D, L + 1, s);
      if (v > bound && killers_here) thread.killers.update(L, *reply);
      reply->value = v;
      if (v > s) {
        s = v;
        level_best = v;
      } else if (v > level_best) {
        level_best = v;
      }
      if (best_reply->value <= v) best_reply = reply;  // a later reply wins a tie
      last_searched = reply;
      reply = reply->next;
    }
  } else {
    // Minimising: the mirror image for the opponent.
    level_best = NO_BEST;
    int32_t v = NO_VALUE;
    while (reply != nullptr && v >= bound && !thread.stop.stopped) {
      v = node(thread, *position, *reply, D, L + 1, s);
      if (v < bound && killers_here) thread.killers.update(L, *reply);
      reply->value = v;
      if (v < s) {
        s = v;
        level_best = v;
      } else if (v < level_best) {
        level_best = v;
      }
      if (best_reply->value >= v) best_reply = reply;
      last_searched = reply;
      reply = reply->next;
      // A candidate of a parallel search takes up a better root value found meanwhile by
      // another worker: the replies still to come are cut against it, and a candidate already
      // refuted by it ends here.
      if (L == 1 && thread.shared_root_bound != nullptr) {
        const int32_t raised = thread.shared_root_bound->load(std::memory_order_relaxed);
        if (raised > bound) {
          bound = raised;
          thread.best_values(0) = raised;
          if (s < bound) break;
        }
      }
    }
  }

  // 8. The node's value is its best reply's, not limited by the bound.
  const int32_t value = best_reply->value;

  // 9. A candidate move keeps its replies for the next, deeper iteration; other lists go back
  //    to the pool.  An extended candidate (depth 1) keeps nothing: the next iteration generates.
  if (L == 1 && !extended) {
    move.replies = keep_sorted_replies(replies, last_searched);
  } else {
    free_move_list(replies);
  }

  // 10. Store the value with the bound it was searched with (a stopped search's is no value).
  if (L >= 3 && !thread.stop.stopped)
    thread.table->hash_store(position->hash_board, int16_t(value), int8_t(L), bound);

  // 11. The Board goes back to the pool on every path.
  free_board(position);
  return value;
}

int32_t search_node(Search_thread& thread, const Board& parent, Move_elem& move, int max_depth,
                    int level, int32_t bound, int8_t side) {
  thread.side = side;
  return node(thread, parent, move, max_depth, level, bound);
}
