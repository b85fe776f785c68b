// The computer's choice of a move: library, single move or search.
#include "game/computer_turn.h"

#include "eval/evaluate.h"
#include "library/opening_library.h"
#include "movegen/generator.h"
#include "movegen/killers.h"
#include "movegen/move_list.h"
#include "search/hash_table.h"
#include "search/search.h"

Move_elem* computer_candidates(Board& board) {
  generator_state.killer_ply = 0;
  return generate_moves(board);
}

// 1. fresh counters; 2. a library move if there is one; 3. otherwise a single legal move is
// played without a search, and 4. several are searched by iterative deepening and one of the
// best is drawn at random; 5. the lists go back to the pool.
Turn_result choose_computer_move(Board& board, Move_elem* root, const Turn_request& request,
                                 Search_progress* progress) {
  Turn_result result{};

  // 1. Start.
  positions_evaluated = 0;

  // 2. The library answers without a search.
  Move_elem* chosen = nullptr;
  if (request.library != nullptr && lookup_library(*request.library, board, &chosen) &&
      chosen != nullptr) {
    free_root_list(root);
    result.from = chosen->from;
    result.to = chosen->to;
    result.from_library = true;
    free_move(chosen);
    if (progress != nullptr) progress->library_move_chosen();
  } else {
    // 3. Candidates: a single legal move needs no search.
    if (progress != nullptr) progress->search_started();
    Move_elem* pick = root;
    if (root->next == nullptr) {
      root->value = 0;
    } else {
      // 4. Iterative deepening, then the draw among the best.
      Search_limits limits = request.limits;
      if (limits.max_depth < 1) limits.max_depth = 1;
      if (limits.max_depth > MAX_SEARCH_DEPTH) limits.max_depth = MAX_SEARCH_DEPTH;
      const Search_outcome outcome = deepen(board, root, limits, *request.table, progress);
      root = outcome.root;
      pick = choose_among_best(root);
      result.searched = true;
      result.depth = outcome.depth;
      result.cut_short = outcome.cut_short;
      result.positions_stored = outcome.positions_stored;
      result.workers_short = outcome.workers_short;
    }
    result.from = pick->from;
    result.to = pick->to;
    result.value = pick->value;
    if (pick->replies != nullptr) {
      result.reply_from = pick->replies->from;
      result.reply_to = pick->replies->to;
    }
    // 5. Release.
    free_root_list(root);
  }
  result.positions_evaluated = positions_evaluated;
  if (!result.searched) result.positions_stored = request.table->hashed_boards;
  if (request.limits.clock) result.elapsed = request.limits.clock() - request.limits.start;
  return result;
}
