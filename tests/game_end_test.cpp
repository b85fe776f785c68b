// End of game and repetition: what the test after every half-move prints, writes to the move-list
// stream and remembers, on positions set up for each ending.
#include "console/game_end.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "board/forsyth.h"
#include "board/make_move.h"
#include "console/move_list_file.h"
#include "game/game_end.h"
#include "game/program.h"
#include "movegen/fen.h"
#include "movegen/generator.h"
#include "tests/support/test_support.h"

namespace {

using test_support::drawing;
using test_support::output_of;
using test_support::sq;
using test_support::start_game_from_fen;

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The end of `text` as long as `expected`, so that a mismatch shows both.
std::string tail(const std::string& text, const std::string& expected) {
  return text.size() < expected.size() ? text : text.substr(text.size() - expected.size());
}

struct Outcome {
  std::string console;  // what the test wrote to standard output
  int32_t game_over;    // the flag after the call, starting from 0
};

// The game Board set up from a FEN with its code as the only stored position, as at the start of
// a game; the move-list stream goes to a string.
class GameEnd : public ::testing::Test {
 protected:
  Program program;                          // the game of the test
  Board& game_board = program.game_board;   // its Board,
  Settings& settings = program.settings;    // its settings
  Game_history& history = program.history;  // and its history
  std::ostringstream file;                  // the move-list stream's text

  void start(const char* fen) {
    file.str("");
    ASSERT_NO_FATAL_FAILURE(start_game_from_fen(program, fen));
    settings.move_depth = 0;
    settings.move_time = 0;
    settings.print_board_before_move = true;
    move_list_stream = &file;
  }

  void TearDown() override {
    move_list_stream = nullptr;
    history.clear_position_history(game_board);
  }

  // Plays a legal move on the game Board as the movers do and runs the test after it.
  Outcome play(const char* text) {
    const int16_t from = sq(text), to = sq(text + 2);
    EXPECT_TRUE(is_legal_move(game_board, from, to)) << text;
    const int16_t opponent = game_board.side_to_move == WHITE ? BLACK_MASK : WHITE_MASK;
    const int captured = (game_board.squares[to] & opponent) ? 1 : 0;
    Move_elem move{from, to, 0, nullptr, nullptr};
    make_move(game_board, move);
    int32_t over = 0;
    const std::string console =
        output_of(std::cout, [&] { check_game_end(program, move, captured, &over); });
    if (game_board.side_to_move == WHITE) ++history.move_number;
    return {console, over};
  }

  std::vector<int32_t> repetition_slots() const {
    std::vector<int32_t> slots;
    for (const Two_rep_elem* e = game_board.two_rep_list; e; e = e->next) slots.push_back(e->slot);
    return slots;
  }
};

TEST_F(GameEnd, ThirdOccurrenceCountsTheStartAndTheSecondOnlyMarksTheSlot) {
  start(START);
  const char* shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  for (const char* m : shuffle) EXPECT_EQ(play(m).game_over, 0);
  // The start position stands for the second time in slot 5; nothing else has repeated.
  EXPECT_EQ(history.history_top(), 5);
  EXPECT_EQ(history.position_history[5], history.position_history[1]);
  EXPECT_EQ(repetition_slots(), (std::vector<int32_t>{5}));

  for (int i = 0; i < 3; ++i) EXPECT_EQ(play(shuffle[i]).game_over, 0) << shuffle[i];
  EXPECT_EQ(repetition_slots(), (std::vector<int32_t>{8, 7, 6, 5}));

  // Its third occurrence ends the game and is not stored; no board is drawn.
  const Outcome last = play("f6g8");
  EXPECT_EQ(last.game_over, 1);
  EXPECT_EQ(last.console, "\nDraw by repetition.\n");
  EXPECT_EQ(history.history_top(), 8);
  EXPECT_EQ(repetition_slots(), (std::vector<int32_t>{8, 7, 6, 5}));
  const std::string ending = "f6-g8      0      0       0 Draw by repetition.\n";
  EXPECT_EQ(tail(file.str(), ending), ending);
}

TEST_F(GameEnd, ClearingTheHistoryLeavesOnlyTheUnusedSlotAndEmptiesTheList) {
  start(START);
  for (const char* m : {"g1f3", "g8f6", "f3g1", "f6g8"}) play(m);
  ASSERT_NE(game_board.two_rep_list, nullptr);
  history.clear_position_history(game_board);
  EXPECT_EQ(history.history_top(), 0);
  EXPECT_EQ(game_board.two_rep_list, nullptr);
  history.position_history.emplace_back("W4K55k");
  EXPECT_EQ(history.history_top(), 1);
}

TEST_F(GameEnd, HistoryHasNoFixedRoom) {
  start(START);
  for (int i = 0; i < 700; ++i) history.position_history.emplace_back(std::to_string(i));
  play("e2e4");
  EXPECT_EQ(history.history_top(), 702);
  char code[FORSYTH_SIZE];
  forsyth_code(game_board, code);
  EXPECT_EQ(history.position_history[702], code);
}

TEST_F(GameEnd, CapturesAndPawnMovesRestartTheFiftyMoveCount) {
  struct Case {
    const char* name;
    const char* fen;
    const char* move;
    int32_t count_after;  // from 57 before the move
  };
  const Case cases[] = {
      {"knight move", "4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", "g1f3", 58},
      {"castling", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", 58},
      {"pawn push", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e4", 0},
      {"capture by a knight", "4k3/8/8/8/8/5p2/8/4K1N1 w - - 0 1", "g1f3", 0},
      {"en passant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 0},
      {"promotion", "4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8", 0},
      {"promotion with capture", "1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8", 0},
      {"queen to the last rank", "4k3/Q7/8/8/8/8/8/4K3 w - - 0 1", "a7a8", 58},
      {"rook to the last rank", "4k3/R7/8/8/8/8/8/4K3 w - - 0 1", "a7a8", 58},
      {"black promotion", "4k3/8/8/8/8/8/p7/7K b - - 0 1", "a2a1", 0},
      {"black queen to the first rank", "4k3/8/8/8/8/8/q7/7K b - - 0 1", "a2a1", 58},
  };
  for (const Case& c : cases) {
    start(c.fen);
    history.fifty_move_count = 57;
    play(c.move);
    EXPECT_EQ(history.fifty_move_count, c.count_after) << c.name;
  }
}

// A pawn that became a knight or a rook (as a UCI opponent may choose) is told from the history
// like one that became a queen.
TEST_F(GameEnd, UnderPromotionRestartsTheFiftyMoveCount) {
  for (const int16_t piece : {WHITE_KNIGHT, WHITE_BISHOP, WHITE_ROOK}) {
    start("4k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    history.fifty_move_count = 57;
    const Move_elem move{sq("a7"), sq("a8"), 0, nullptr, nullptr};
    make_move(game_board, move);
    game_board.squares[move.to] = piece;
    game_board.hash_board.set_hash_square(move.to, piece);
    rebuild_board_state(game_board);
    ASSERT_TRUE(board_is_consistent(game_board));
    judge_move(history, game_board, move, 0);
    EXPECT_EQ(history.fifty_move_count, 0) << piece;
  }
}

TEST_F(GameEnd, FiftyMoveDrawComesAtExactlyOneHundred) {
  struct Case {
    int32_t before;
    int32_t game_over;
    const char* console;
  };
  const Case cases[] = {
      {98, 0, "\n"},
      {99, 1, "\nDraw by 50 move rule.\n"},  // no board after this draw
      {100, 0, "\n"},                        // a game played on past the draw is not ended again
  };
  for (const Case& c : cases) {
    start("4k3/8/8/8/8/8/8/4K1N1 w - - 0 1");
    history.fifty_move_count = c.before;
    const Outcome out = play("g1f3");
    EXPECT_EQ(out.game_over, c.game_over) << c.before;
    EXPECT_EQ(out.console, c.console) << c.before;
    EXPECT_EQ(file.str().find("Draw") != std::string::npos, c.game_over == 1) << c.before;
  }
}

TEST_F(GameEnd, CheckIsAnnouncedAndMarked) {
  start("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
  const Outcome out = play("a1a8");
  EXPECT_EQ(out.game_over, 0);
  EXPECT_EQ(out.console, " Check!\n");
  EXPECT_EQ(file.str(), "\n  1.   a1-a8+     0      0       0       ");
}

TEST_F(GameEnd, CheckmateIsAnnouncedAfterTheCheckAndTheBoardIsDrawn) {
  const std::string final_position = drawing({"rnb-kbnr", "pppp-ppp", "--------", "----p---",
                                              "------Pq", "-----P--", "PPPPP--P", "RNBQKBNR"});
  for (int32_t printed : {1, 0}) {
    start(START);
    for (const char* m : {"f2f3", "e7e5", "g2g4"}) EXPECT_EQ(play(m).game_over, 0);
    settings.print_board_before_move = printed;
    const Outcome out = play("d8h4");
    EXPECT_EQ(out.game_over, 1);
    EXPECT_EQ(out.console, " Check!\nCheckmate!\n" + (printed ? final_position : ""));
    const std::string ending = "       d8-h4+     0      0       0 Mate\n";
    EXPECT_EQ(tail(file.str(), ending), ending);
  }
}

TEST_F(GameEnd, StalemateIsAnnouncedAndTheBoardIsDrawn) {
  start("k7/8/1K6/8/8/8/8/2Q5 w - - 0 1");
  const Outcome out = play("c1c7");
  EXPECT_EQ(out.game_over, 1);
  EXPECT_EQ(out.console,
            "\nStalemate.\n" + drawing({"k-------", "--Q-----", "-K------", "--------", "--------",
                                        "--------", "--------", "--------"}));
  EXPECT_EQ(file.str(), "\n  1.   c1-c7      0      0       0 Stalemate\n       ");
}

TEST_F(GameEnd, MateOnTheHundredthHalfMoveWritesBothEndings) {
  start("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
  history.fifty_move_count = 99;
  const Outcome out = play("a1a8");
  EXPECT_EQ(out.game_over, 1);
  EXPECT_EQ(out.console, " Check!\nCheckmate!\n" +
                             drawing({"R-----k-", "-----ppp", "--------", "--------", "--------",
                                      "--------", "--------", "------K-"}) +
                             "Draw by 50 move rule.\n");
  EXPECT_EQ(file.str(),
            "\n  1.   a1-a8+     0      0       0 Mate\n Draw by 50 move rule.\n       ");
}

}  // namespace
