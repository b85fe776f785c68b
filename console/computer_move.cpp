// The computer's turn on the console: the time rules from the game's clocks, the choice of the
// move, the clocks charged, the statistics and the announcement, and the move played.
#include "console/computer_move.h"

#include <iostream>

#include "board/attacks.h"
#include "board/make_move.h"
#include "board/platform.h"
#include "board/squares.h"
#include "console/game_end.h"
#include "game/computer_turn.h"
#include "game/program.h"

// A square as the user sees it: capital file letter and rank digit, as in E2.
static void print_square(int16_t square) {
  std::cout << file_letter(file_table[square]) << int(rank_table[square]);
}

// The console's view of the search: the wait notice and, under Fischer control, the best move
// of every iteration from the third on.
class Console_progress final : public Search_progress {
 public:
  explicit Console_progress(bool fischer_mode) : fischer_mode_(fischer_mode) {}
  void search_started() override { std::cout << "Please wait, I'm thinking...\n" << std::flush; }
  void iteration_finished(const Iteration_report& report) override {
    if (!fischer_mode_ || report.depth <= 2) return;
    std::cout << report.depth << ": ";
    print_square(report.root->from);
    std::cout << '-';
    print_square(report.root->to);
    std::cout << '\n' << std::flush;
  }

 private:
  bool fischer_mode_;  // the game is under Fischer control
};

// The console's clock: whole seconds of the wall clock, in the search's milliseconds.
static int64_t console_clock() { return wall_clock_seconds() * 1000; }

// Charges the move's time to the side's clock and reloads the clock at the end of a period.
static void charge_and_report_clocks(Settings& settings, int side) {
  std::cout << '\n' << std::flush;
  const int32_t charged = charge_clocks(settings, side);
  if (charged < 0)
    std::cout << "We ran out of time.  We currently have " << charged << " seconds.\n";
}

// "Pos: .. Hash: .. Depth: .. Pos/sec: .. Time: .. Tot time: ..m ..s"
static void print_statistics(const Settings& settings, int side, const Turn_result& result) {
  const int32_t move_depth = settings.move_depth;
  const int32_t move_time = settings.move_time;
  const int32_t* const total_time = settings.total_time;
  const int32_t depth = move_depth < 0 ? -move_depth : move_depth;
  const int32_t seconds = move_time > 1 ? move_time : 1;
  std::cout << "Pos: " << result.positions_evaluated << " "
            << "Hash: " << result.positions_stored << " "
            << "Depth: " << depth << (move_depth >= 0 ? " " : "- ")
            << "Pos/sec: " << result.positions_evaluated / seconds << " "
            << "Time: " << move_time << " "
            << "Tot time: " << total_time[side] / 60 << "m " << total_time[side] % 60 << "s\n";
}

void announce_move(const Program& program, int16_t from, int16_t to, int captured, int32_t value) {
  std::cout << "Move #: " << program.history.move_number << "  My move is ";
  print_square(from);
  std::cout << (captured ? "x" : "-");
  print_square(to);
  std::cout << " with a value of " << value << std::flush;
}

void report_move_time(const Program& program) {
  const Settings& settings = program.settings;
  const int side = program.game_board.side_to_move;
  std::cout << (side == WHITE ? "\nWhite " : "\nBlack ");
  if (settings.fischer_mode) {
    std::cout << "Time: " << settings.move_time << "    Available: " << settings.time_left[side]
              << ".\n";
  } else {
    std::cout << "Time: " << settings.move_time << "    "
              << "Total time: " << settings.total_time[side] / 60 << " min "
              << settings.total_time[side] % 60 << " sec.\n";
  }
  std::cout << std::flush;
}

// One move for the side to move:
//   0. a position without a legal move (only possible after a set-up) ends the game at once,
//      with nothing played and no clock touched;
//   1. the time allotment, then the clock starts; 2. the choice (library, single move or
//   search), with the limit inside the search that keeps the clock from running dry;
//   3. the clocks; 4. the statistics; 5. the announcement, the move and the end-of-game test.
void computer_move(Program& program, int max_depth_setting, int32_t* game_over) {
  Board& board = program.game_board;
  Settings& settings = program.settings;
  const int side = board.side_to_move;

  // 0. The candidate moves.  None at all: mate or stalemate.
  Move_elem* root = computer_candidates(board);
  if (root == nullptr) {
    std::cout << (in_check(board) ? "Checkmate!\n" : "Stalemate.\n") << std::flush;
    *game_over = 1;
    return;
  }
  settings.move_depth = 0;

  // 1. Time allotment, then the clock starts.
  const Time_allotment time = allot_time(settings, side);
  settings.move_start = wall_clock_seconds();
  settings.move_time = 0;

  // 2. The choice.
  Turn_request request{};
  request.library = settings.use_library ? &program.opening_library : nullptr;
  request.limits.max_depth = max_depth_setting;
  request.limits.clock = console_clock;
  request.limits.start = settings.move_start * 1000;
  request.limits.allotment = int64_t(time.allotment) * 1000;
  request.limits.limit = int64_t(time.limit) * 1000;
  request.limits.hard_limit = hard_time_limit(settings, side, time) * 1000;
  request.limits.node_limit = INT64_MAX;
  request.limits.stop = nullptr;
  request.table = program.hash_table.get();
  Console_progress progress(settings.fischer_mode);
  const Turn_result result = choose_computer_move(board, root, request, &progress);
  if (result.searched) settings.move_depth = result.cut_short ? -result.depth : result.depth;

  // 3. Clocks.  4. Statistics.
  charge_and_report_clocks(settings, side);
  print_statistics(settings, side, result);

  // 5. Announce and play.
  Move_elem chosen{result.from, result.to, result.value, nullptr, nullptr};
  const int captured = board.squares[chosen.to] != EMPTY ? 1 : 0;
  announce_move(program, chosen.from, chosen.to, captured, chosen.value);
  report_move_time(program);
  make_move(board, chosen);
  check_game_end(program, chosen, captured, game_over);
}
