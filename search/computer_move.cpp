// The computer's move: how long it may think, the opening library, the iterative deepening over
// the candidate moves, the choice among equally good moves, the clocks and the reports, and the
// move itself played on the game Board.
#include "search/computer_move.h"

#include <cstdlib>
#include <iostream>

#include "board/attacks.h"
#include "board/make_move.h"
#include "console/display.h"
#include "console/game_end.h"
#include "board/platform.h"
#include "console/settings.h"
#include "eval/evaluate.h"
#include "library/opening_library.h"
#include "movegen/generator.h"
#include "search/hash_table.h"
#include "movegen/killers.h"
#include "search/search.h"

// A root value this close to a mate means the outcome is forced: deepening further changes
// nothing.
static constexpr int32_t FORCED_VALUE = 31966;

// Seconds elapsed since the move began.
static int32_t seconds_since_move_start() {
  return clamp_seconds(wall_clock_seconds() - move_start);
}

// A square as the user sees it: capital file letter and rank digit, as in E2.
static void print_square(int16_t square) {
  std::cout << file_letter(file_table[square]) << int(rank_table[square]);
}

// Returns a root list to the move pool with every reply list it still holds.
static void free_root_list(Move_elem* root) {
  for (Move_elem* move = root; move != nullptr; move = move->next) {
    free_move_list(move->replies);
    move->replies = nullptr;
  }
  free_move_list(root);
}

// Under Fischer control the increment is credited first and about a thirtieth of the clock is
// spent, never more than half of it; under the conventional control the clock is shared among
// the moves left in the period, keeping back a reserve of half a move's share, and a running
// iteration may use nine tenths of that.
Time_allotment allot_time(int side) {
  Time_allotment result{};
  if (fischer_mode) {
    const int64_t credit = int64_t(fischer_increment[side]) - operator_time;
    time_left[side] = clamp_seconds(time_left[side] + credit);
    int64_t limit = (credit * 29 + time_left[side]) / 30;
    if (2 * limit > time_left[side]) limit = time_left[side] / 2;
    result.limit = clamp_seconds(limit);
    result.allotment = result.limit;
  } else {
    const int64_t t = time_left[side];
    const int64_t m = moves_left[side] < 1 ? 1 : moves_left[side];  // a 0-move period counts as 1
    const int64_t limit = (t - t / (2 * m)) / m;
    result.limit = clamp_seconds(limit);
    result.allotment = clamp_seconds(limit * 9 / 10);
  }
  return result;
}

// Deepens the search over the root list from depth 1 to `depth`, cutting the root list short
// when the allotment runs out.  Returns the root list sorted by value, best first.
//   Each iteration: 1. fresh killers (and from the third on a fresh table), fresh best values;
//   2. every candidate searched in order, the running best handed on as the bound; a forced mate
//   ends the iteration at once; out of time after any candidate of a later iteration, the rest
//   of the list is dropped so that only searched moves can be chosen; 3. the list sorted; 4.
//   deepening stops on a forced result, on the stop flag, or when another iteration would
//   likely not finish in time.
static Move_elem* deepen(Board& board, Move_elem* root, int depth, const Time_allotment& time) {
  const int8_t side = board.side_to_move;
  bool stop = false;
  for (int i = 1; i <= depth; ++i) {
    // 1. Nothing of a shallower iteration's killers survives; the table from the second
    //    iteration holds only values of check extensions, which stay valid for the third.
    clear_killers();
    if (i > 2) hash_table->clear_hash_table();
    move_depth = i;
    int32_t running_best = -31999;
    best_values(-1) = 31999;
    best_values(0) = -31999;

    // 2. The candidates, in the order the previous iteration left them.
    for (Move_elem* move = root; move != nullptr; move = move->next) {
      const int32_t value = search_node(board, *move, i, 1, running_best, side);
      move->value = value;
      if (value == MATE_VALUE) {
        stop = true;
        break;
      }
      if (value > running_best) {
        running_best = value;
        best_values(0) = value;
      }
      move_time = seconds_since_move_start();
      if (move_time >= time.allotment && i > 1) {
        stop = true;
        free_root_list(move->next);
        move->next = nullptr;
        move_depth = -i;
        break;
      }
    }

    // 3. Best first; equal values keep their order.
    root = sort_moves_descending(root);

    // 4. When to stop.
    if (root->value >= FORCED_VALUE || root->value <= -FORCED_VALUE) stop = true;
    if (fischer_mode && i > 2) {
      std::cout << i << ": ";
      print_square(root->from);
      std::cout << '-';
      print_square(root->to);
      std::cout << '\n' << std::flush;
    }
    if (3 * int64_t(move_time) > time.limit) break;
    if (stop) break;
  }
  return root;
}

// Chooses uniformly among the leading moves that share the best value.
static Move_elem* choose_among_best(Move_elem* root) {
  int count = 1;
  for (Move_elem* move = root->next; move != nullptr && move->value == root->value;
       move = move->next)
    ++count;
  int pick = random_number() % count;
  Move_elem* chosen = root;
  while (pick-- > 0) chosen = chosen->next;
  return chosen;
}

// Charges the move's time to the side's clock and reloads the clock at the end of a period.
static void charge_clocks(int side) {
  std::cout << '\n' << std::flush;
  move_time = seconds_since_move_start();
  total_time[side] = clamp_seconds(int64_t(total_time[side]) + move_time);
  time_left[side] = clamp_seconds(int64_t(time_left[side]) - move_time);
  if (time_left[side] < 0)
    std::cout << "We ran out of time.  We currently have " << time_left[side] << " seconds.\n";
  if (!fischer_mode) {
    moves_left[side] -= 1;
    if (moves_left[side] <= 0) {  // a period of 0 moves reloads after every move
      moves_left[side] = moves_per_control[side];
      time_left[side] = clamp_seconds(int64_t(time_left[side]) + seconds_per_control[side]);
    }
  }
}

// "Pos: .. Hash: .. Depth: .. Pos/sec: .. Time: .. Tot time: ..m ..s"
static void print_statistics(int side) {
  const int32_t depth = move_depth < 0 ? -move_depth : move_depth;
  const int32_t seconds = move_time > 1 ? move_time : 1;
  std::cout << "Pos: " << positions_evaluated << " " << "Hash: " << hashed_boards << " "
            << "Depth: " << depth << (move_depth >= 0 ? " " : "- ") << "Pos/sec: "
            << positions_evaluated / seconds << " " << "Time: " << move_time << " "
            << "Tot time: " << total_time[side] / 60 << "m " << total_time[side] % 60 << "s\n";
}

void announce_move(int16_t from, int16_t to, int captured, int32_t value) {
  std::cout << "Move #: " << move_number << "  My move is ";
  print_square(from);
  std::cout << (captured ? "x" : "-");
  print_square(to);
  std::cout << " with a value of " << value << std::flush;
}

void report_move_time(const Board& board) {
  const int side = board.side_to_move;
  std::cout << (side == WHITE ? "\nWhite " : "\nBlack ");
  if (fischer_mode) {
    std::cout << "Time: " << move_time << "    Available: " << time_left[side] << ".\n";
  } else {
    std::cout << "Time: " << move_time << "    " << "Total time: " << total_time[side] / 60
              << " min " << total_time[side] % 60 << " sec.\n";
  }
  std::cout << std::flush;
}

// One move for the side to move:
//   0. a position without a legal move (only possible after a set-up) ends the game at once,
//      with nothing played and no clock touched;
//   1. fresh counters; 2. the time allotment; 3. a library move if there is one; 4. otherwise a
//   single legal move is played without a search, and 5./6. several are searched by iterative
//   deepening and one of the best is drawn at random; 7. the lists go back to the pool;
//   8. the clocks; 9. the statistics; 10. the announcement, the move and the end-of-game test.
void computer_move(Board& board, int max_depth_setting, int32_t* game_over) {
  const int side = board.side_to_move;

  // 0. The candidate moves, generated without killers.  None at all: mate or stalemate.
  killer_ply = 0;
  Move_elem* root = generate_moves(board);
  if (root == nullptr) {
    std::cout << (in_check(board) ? "Checkmate!\n" : "Stalemate.\n") << std::flush;
    *game_over = 1;
    return;
  }

  // 1. Start.
  positions_evaluated = 0;
  move_depth = 0;

  // 2. Time allotment, then the clock starts.
  const Time_allotment time = allot_time(side);
  move_start = wall_clock_seconds();
  move_time = 0;

  // 3. The library answers without a search.
  Move_elem* chosen = nullptr;
  if (use_library && lookup_library(opening_library, board, &chosen) && chosen != nullptr) {
    free_root_list(root);
    chosen->value = 0;
  } else {
    chosen = nullptr;
    // 4. Candidates: a single legal move needs no search.
    std::cout << "Please wait, I'm thinking...\n" << std::flush;
    Move_elem* pick = root;
    if (root->next == nullptr) {
      root->value = 0;
    } else {
      // 5. and 6. Iterative deepening, then the draw among the best.
      int depth = max_depth_setting;
      if (depth < 1) depth = 1;
      if (depth > MAX_SEARCH_DEPTH) depth = MAX_SEARCH_DEPTH;
      root = deepen(board, root, depth, time);
      pick = choose_among_best(root);
    }

    // 7. Release: the chosen move is copied out, then every list goes back to the pool.
    chosen = new_move();
    chosen->from = pick->from;
    chosen->to = pick->to;
    chosen->value = pick->value;
    chosen->next = nullptr;
    free_root_list(root);
  }

  // 8. Clocks.  9. Statistics.
  charge_clocks(side);
  print_statistics(side);

  // 10. Announce and play.
  const int captured = board.squares[chosen->to] != EMPTY ? 1 : 0;
  announce_move(chosen->from, chosen->to, captured, chosen->value);
  report_move_time(board);
  make_move(board, *chosen);
  check_game_end(board, *chosen, captured, game_over);
  free_move(chosen);
}
