// The computer's move: the time allotment under both controls, the exact console transcript of a
// move without search, from the library and after a search, the stop rules of the deepening, the
// clocks, and a position without a legal move.
#include "console/computer_move.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <string>

#include "board/platform.h"
#include "console/game_end.h"
#include "eval/evaluate.h"
#include "game/clock.h"
#include "game/program.h"
#include "library/opening_library.h"
#include "movegen/fen.h"
#include "search/hash_table.h"
#include "search/search.h"
#include "tests/support/test_support.h"

namespace {

using test_support::output_of;
using test_support::sq;

// Every computer move starts from a new game with a fixed clock, the library off and no
// drawing; `fen` then replaces the position on the game Board.
class ComputerMove : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_game(program);
    set_test_clock(1000);
    seed_random(7);
    settings.use_library = false;
    settings.print_board_before_move = false;
    program.hash_table->clear_hash_table();
  }
  void TearDown() override {
    set_test_clock(-1);
    history.clear_position_history(game_board);
  }
  void set_position(const char* fen) { ASSERT_TRUE(read_fen(fen, game_board)) << fen; }

  // Runs computer_move on the game Board and returns everything it wrote to standard output.
  std::string play(int depth) {
    return output_of(std::cout, [&] { computer_move(program, depth, &game_over); });
  }

  int32_t game_over = 0;
  Program program;                          // the game of the test
  Board& game_board = program.game_board;   // its Board,
  Settings& settings = program.settings;    // its settings
  Game_history& history = program.history;  // and its history
};

}  // namespace

// ---- Time allotment.

TEST(TimeAllotment, BothControls) {
  struct Case {
    int32_t fischer, time, moves, increment, operator_seconds;
    int32_t limit, allotment, time_after;
  };
  const Case cases[] = {
      {0, 600, 30, 0, 0, 19, 17, 600},   // 600 seconds for 30 moves
      {0, 600, 0, 0, 0, 300, 270, 600},  // a period of 0 moves counts as one move
      {0, -5, 1, 0, 0, -3, -2, -5},      // an overdrawn clock gives a negative limit
      {1, 300, 0, 10, 0, 20, 20, 310},   // Fischer: the increment is credited first
      {1, 5, 0, 10, 0, 7, 7, 15},        // never more than half the clock
      {1, 300, 0, 10, 4, 16, 16, 306},   // the operator's time comes off the increment
  };
  Settings settings;
  for (const Case& c : cases) {
    settings.fischer_mode = c.fischer;
    settings.time_left[WHITE] = c.time;
    settings.moves_left[WHITE] = c.moves;
    settings.fischer_increment[WHITE] = c.increment;
    settings.operator_time = c.operator_seconds;
    const Time_allotment t = allot_time(settings, WHITE);
    EXPECT_EQ(t.limit, c.limit) << c.time << " " << c.moves << " " << c.increment;
    EXPECT_EQ(t.allotment, c.allotment) << c.time << " " << c.moves << " " << c.increment;
    EXPECT_EQ(settings.time_left[WHITE], c.time_after);
  }
}

// ---- Moves without a search.

TEST_F(ComputerMove, SingleLegalMoveIsPlayedAtOnceAndTheLastMoveOfAPeriodReloadsTheClock) {
  set_position("k7/8/8/8/8/8/1q6/K7 w - - 0 1");  // Ka1xb2 is the only move
  settings.moves_left[WHITE] = 1;
  settings.total_time[WHITE] = 161;
  EXPECT_EQ(play(5),
            "Please wait, I'm thinking...\n"
            "\n"
            "Pos: 0 Hash: 0 Depth: 0 Pos/sec: 0 Time: 0 Tot time: 2m 41s\n"
            "Move #: 1  My move is A1xB2 with a value of 0\n"
            "White Time: 0    Total time: 2 min 41 sec.\n"
            "\n");
  EXPECT_EQ(game_board.squares[sq("b2")], WHITE_KING);
  EXPECT_EQ(game_board.side_to_move, BLACK);
  EXPECT_EQ(settings.moves_left[WHITE], 30);
  EXPECT_EQ(settings.time_left[WHITE], 1200);
  EXPECT_EQ(game_over, 0);
}

TEST_F(ComputerMove, LibraryMoveHasNoThinkingMessageValueOrDepth) {
  set_position("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  program.opening_library.add_library_move(game_board, sq("e2"), sq("e4"), 5);
  settings.use_library = true;
  settings.fischer_mode = true;
  settings.time_left[WHITE] = 300;
  settings.fischer_increment[WHITE] = 10;
  EXPECT_EQ(play(5),
            "\n"
            "Pos: 0 Hash: 0 Depth: 0 Pos/sec: 0 Time: 0 Tot time: 0m 0s\n"
            "Move #: 1  My move is E2-E4 with a value of 0\n"
            "White Time: 0    Available: 310.\n"
            "\n");
  EXPECT_EQ(game_board.squares[sq("e4")], WHITE_PAWN);
  settings.fischer_increment[WHITE] = 0;
}

TEST_F(ComputerMove, NoLegalMoveEndsTheGameWithoutPlaying) {
  struct Case {
    const char* fen;
    const char* text;
  };
  const Case cases[] = {
      {"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", "Checkmate!\n"},
      {"k7/8/1Q6/8/8/8/8/7K b - - 0 1", "Stalemate.\n"},
  };
  for (const Case& c : cases) {
    set_position(c.fen);
    const Board before = game_board;
    game_over = 0;
    EXPECT_EQ(play(5), c.text);
    EXPECT_EQ(game_over, 1);
    EXPECT_EQ(settings.time_left[BLACK], 600);
    EXPECT_EQ(settings.moves_left[BLACK], 30);
    EXPECT_EQ(game_board.side_to_move, before.side_to_move);
    EXPECT_EQ(game_board.hash_board.hash_index(), before.hash_board.hash_index());
  }
}

// ---- Stop rules of the deepening.

TEST_F(ComputerMove, MateInOneStopsAfterTheFirstIteration) {
  set_position("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
  const std::string out = play(6);
  EXPECT_NE(out.find("Depth: 1 Pos/sec: "), std::string::npos) << out;
  EXPECT_NE(out.find("My move is A1-A8 with a value of 31998\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" Check!\nCheckmate!\n"), std::string::npos) << out;
  EXPECT_EQ(game_over, 1);
}

TEST_F(ComputerMove, SecondIterationCutShortByTimeShowsItsDepthNegated) {
  // One second for one move: limit 1, allotment 0.  The first iteration always completes; the
  // second stops after its first candidate, the best move of the first.
  set_position("r1bqkb1r/pppp1ppp/2n2n2/4p3/4P3/2N2N2/PPPP1PPP/R1BQKB1R w KQkq - 0 1");
  settings.time_left[WHITE] = 1;
  settings.moves_left[WHITE] = 1;
  settings.total_time[WHITE] = 161;
  const std::string out = play(6);
  const std::string statistics = "Pos: " + std::to_string(positions_evaluated) +
                                 " Hash: " + std::to_string(program.hash_table->hashed_boards) +
                                 " Depth: 2- Pos/sec: " + std::to_string(positions_evaluated) +
                                 " Time: 0 Tot time: 2m 41s\n";
  EXPECT_EQ(
      out.rfind("Please wait, I'm thinking...\n\n" + statistics + "Move #: 1  My move is ", 0), 0u)
      << out;
  EXPECT_GT(positions_evaluated, 0);
}

TEST_F(ComputerMove, OverdrawnClockSearchesOneIterationAndSaysSo) {
  set_position("r1bqkb1r/pppp1ppp/2n2n2/4p3/4P3/2N2N2/PPPP1PPP/R1BQKB1R w KQkq - 0 1");
  settings.time_left[WHITE] = -5;
  settings.moves_left[WHITE] = 1;
  const std::string out = play(6);
  EXPECT_EQ(out.rfind("Please wait, I'm thinking...\n\nWe ran out of time.  We currently have -5 "
                      "seconds.\nPos: ",
                      0),
            0u)
      << out;
  EXPECT_NE(out.find(" Depth: 1 Pos/sec: "), std::string::npos) << out;
  EXPECT_EQ(settings.moves_left[WHITE], 30);
  EXPECT_EQ(settings.time_left[WHITE], 595);  // the reload comes after the warning
}

TEST_F(ComputerMove, FischerControlReportsEachIterationFromTheThird) {
  set_position("4k3/8/8/3q4/8/8/8/3QK3 w - - 0 1");  // Qd1xd5 wins the queen
  settings.fischer_mode = true;
  settings.time_left[WHITE] = 100000;
  const std::string out = play(4);
  EXPECT_EQ(out.rfind("Please wait, I'm thinking...\n3: D1-D5\n4: D1-D5\n\nPos: ", 0), 0u) << out;
  EXPECT_NE(out.find("My move is D1xD5 with a value of "), std::string::npos) << out;
  EXPECT_NE(out.find(" Depth: 4 Pos/sec: "), std::string::npos) << out;
  EXPECT_EQ(game_board.squares[sq("d5")], WHITE_QUEEN);
}

// ---- The limit inside the search.

TEST(HardTimeLimit, SmallerOfFourIterationLimitsAndTheClockLessItsReserve) {
  struct Case {
    int32_t fischer, time, moves, limit;
    int64_t hard;
  };
  const Case cases[] = {
      {0, 60, 2, 22, 59},    // 2 moves in a minute: the clock less a second for the move after
      {0, 600, 30, 19, 76},  // four times the iteration limit
      {0, 120, 40, 2, 8},    // the same with a short limit
      {0, 10, 20, 0, -9},    // more moves left than seconds: at once
      {0, 5, 0, 3, 5},       // a 0-move period keeps no reserve
      {1, 300, 0, 20, 80},   // Fischer: four times the limit
      {1, 30, 0, 15, 29},    // Fischer: the clock less one second
  };
  Settings settings;
  for (const Case& c : cases) {
    settings.fischer_mode = c.fischer;
    settings.time_left[WHITE] = c.time;
    settings.moves_left[WHITE] = c.moves;
    EXPECT_EQ(hard_time_limit(settings, WHITE, Time_allotment{c.limit, c.limit}), c.hard)
        << c.fischer << " " << c.time << " " << c.moves;
  }
}

// A clock that runs with the work done: one second per 50000 positions evaluated.
int64_t work_clock() { return 5000 + positions_evaluated / 50000; }

TEST_F(ComputerMove, OneCandidateCannotRunTheClockDry) {
  // Two moves in a minute, in a position where one candidate of the eighth iteration takes far
  // longer than the whole clock (the move took 520 seconds of this clock without the limit
  // inside the search).  Now the move ends within the clock less the next move's second.
  set_position("2krb3/RR6/P1pr1p1P/1p3P2/4PN2/2pP1K2/P1P5/8 b - - 0 1");
  settings.moves_left[BLACK] = 2;
  settings.moves_per_control[BLACK] = 2;
  settings.time_left[BLACK] = 60;
  settings.seconds_per_control[BLACK] = 60;
  set_test_clock(-1);
  set_test_clock_source(work_clock);
  const std::string out = play(20);
  set_test_clock_source(nullptr);
  EXPECT_EQ(out.find("We ran out of time."), std::string::npos) << out;
  EXPECT_LE(settings.move_time, 59) << out;
  EXPECT_NE(out.find(" Depth: 8- "), std::string::npos) << out;
  EXPECT_EQ(game_board.side_to_move, WHITE);
  EXPECT_TRUE(board_is_consistent(game_board));
}

// ---- The choice among the best moves.

TEST_F(ComputerMove, EqualBestMovesAreEachChosen) {
  // Bare kings: every king move is worth the same, so each must turn up over a run of draws.
  std::map<std::string, int> chosen;
  for (unsigned seed = 1; seed <= 60; ++seed) {
    reset_game(program);
    seed_random(seed);
    settings.use_library = false;
    settings.print_board_before_move = false;
    set_position("7k/8/8/8/8/8/8/K7 w - - 0 1");
    const std::string out = play(2);
    const size_t at = out.find("My move is ");
    ASSERT_NE(at, std::string::npos) << out;
    ++chosen[out.substr(at + 11, std::string("A1-A2 with a value of 0\n").size())];
  }
  ASSERT_EQ(chosen.size(), 3u);
  for (const char* move : {"A1-A2", "A1-B1", "A1-B2"}) {
    EXPECT_GE(chosen[std::string(move) + " with a value of 0\n"], 8) << move;
  }
}
