// The engine's searches for a GUI: their tables, the strong search's turn with its weakening, and
// the classic search's on an empty table.
#include "game/engine_turn.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "board/platform.h"
#include "game/clock.h"
#include "library/opening_library.h"
#include "movegen/move_list.h"
#include "search/hash_table.h"
#include "search/transposition.h"

int32_t classic_table_entries(int64_t megabytes, int64_t threads) {
  return int32_t(std::max<int64_t>(
      1, int64_t(HASH_ENTRIES) * megabytes / CONSOLE_TABLE_MB / std::max<int64_t>(1, threads)));
}

bool resize_engine_tables(Program& program, bool strong, int64_t megabytes, int64_t threads) {
  if (strong) {
    if (program.strong_table.megabytes() == size_t(megabytes)) return true;
    return program.strong_table.resize(size_t(megabytes));
  }
  const int32_t entries = classic_table_entries(megabytes, threads);
  if (program.hash_table->entry_count == entries) return make_worker_tables(int(threads), entries);
  Hash_table* table = try_new_hash_table(entries);
  if (table == nullptr) return false;
  if (!make_worker_tables(int(threads), entries)) {
    delete table;
    return false;
  }
  program.hash_table.reset(table);
  return true;
}

void forget_game(Program& program) {
  program.strong_helpers.finish();
  program.strong_memory.clear();
  program.strong_table.clear();
  program.hash_table->clear_hash_table();
}

Weakening weakening_for(int64_t elo) {
  const int64_t level = (elo - MIN_ELO) * 8 / 5;  // 0 at MIN_ELO, 800 at MAX_ELO
  return {int64_t(1000.0 * std::pow(2.0, double(level) / 100.0)), int32_t((800 - level) / 4)};
}

// 1. the library; 2. the strong search's limits from the game's, narrowed at limited strength;
// 3. the search; 4. at limited strength, a draw among the lines near the best; 5. the best move
// and the reply it expects.
Strong_turn play_strong_turn(Program& program, const Strong_turn_request& request,
                             strong::Progress* progress) {
  Strong_turn turn;

  // 1. The library.
  Move_elem* chosen = nullptr;
  if (request.library != nullptr && lookup_library(*request.library, program.game_board, &chosen) &&
      chosen != nullptr) {
    turn.move = {chosen->from, chosen->to};
    turn.from_library = true;
    free_move(chosen);
    return turn;
  }

  // 2. The limits.
  const Search_limits& game = request.limits;
  strong::Limits limits;
  limits.max_depth = game.max_depth;
  limits.clock = game.clock;
  limits.start = game.start;
  const Strong_time move_time = strong_time(game, request.budget);  // the control's reserve kept
  limits.optimum = move_time.optimum;
  limits.hard_limit = move_time.hard_limit;
  limits.node_limit = game.node_limit;
  limits.stop = game.stop;
  limits.threads = game.threads;
  limits.game_keys = program.history.position_keys;
  limits.fifty_count = program.history.fifty_move_count;
  limits.multipv = request.multipv;
  limits.mate = request.mate;
  limits.leave_helpers = &program.strong_helpers;  // waited for once the move is out
  limits.memory = &program.strong_memory;          // the game's move statistics, kept
  limits.parameters = request.parameters;
  const Weakening weakening = weakening_for(request.elo);
  if (request.limit_strength) {
    limits.node_limit = std::min(limits.node_limit, weakening.nodes);
    limits.multipv = std::max(limits.multipv, WEAKENED_LINES);
  }
  limits.search_moves = request.search_moves;

  // 3. The search.
  const strong::Result result =
      strong::search(program.game_board, limits, program.strong_table, progress);
  turn.threads = result.threads;
  turn.threads_asked = limits.threads;
  turn.depth = result.depth;
  turn.nodes = result.nodes;
  turn.move = result.best;
  if (result.best.from == 0) return turn;

  // 4. One of the lines near the best, drawn at random.
  if (request.limit_strength && weakening.margin > 0 && result.lines.size() > 1) {
    size_t near = 1;
    while (near < result.lines.size() &&
           result.lines[near].second >= result.lines[0].second - weakening.margin &&
           std::abs(result.lines[near].second) < MATE_IN_MAX_PLY)
      ++near;
    const auto& [move, value] = result.lines[size_t(random_number()) % near];
    if (!(move == result.best)) {
      turn.move = move;
      turn.weakened = true;
      turn.value = value;
      return turn;
    }
  }

  // 5. The best move.
  turn.value = result.value;
  turn.ponder = result.ponder;
  return turn;
}

Turn_result play_classic_turn(Program& program, Move_elem* candidates, const Turn_request& request,
                              Search_progress* progress) {
  program.hash_table->clear_hash_table();
  Turn_request turn = request;
  turn.table = program.hash_table.get();
  return choose_computer_move(program.game_board, candidates, turn, progress);
}
