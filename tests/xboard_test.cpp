// Sessions of the built engine speaking the xboard protocol: the choice of protocol by the first
// command, the features and options, a game on the clock with its moves replayed here, undo and
// remove, set-up positions with the engine's claims of the game's end, results, analysis with its
// thinking output and its end, every kind of bad input, and the end of the input.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "board/make_move.h"
#include "movegen/san.h"
#include "search/parameters.h"
#include "tests/support/test_support.h"

namespace {

using test_support::make_temp_dir;
using test_support::Program_session;

constexpr int64_t ANSWER_MS = 10000;  // generous bound for an answer that should come at once
constexpr int64_t MOVE_MS = 60000;    // bound for a move of the engine

// A line of thinking output: ply, score, time in centiseconds, nodes, then the line's moves.
const std::regex THINKING(R"(^(\d+) (-?\d+) (\d+) (\d+) (\S.*)$)");

// The engine in a fresh empty folder, past the `xboard` and `protover 2` lines.
class Xboard : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir("kestran_xboard_");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    engine_.reset();
    EXPECT_EQ(test_support::read_file(dir_ + "/errors.txt"), "");
    std::filesystem::remove_all(dir_);
  }
  Program_session& engine() {
    if (!engine_) {
      engine_ = std::make_unique<Program_session>(KESTRAN_UCI_BINARY, dir_);
      engine_->send("xboard");
      engine_->send("protover 2");
      features_ = engine_->read_until("feature done=1", ANSWER_MS);
    }
    return *engine_;
  }
  // Sends the lines and then a ping; returns what came before its pong.
  std::vector<std::string> ask(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) engine().send(line);
    const std::string pong = "pong " + std::to_string(++pings_);
    engine().send("ping " + std::to_string(pings_));
    std::vector<std::string> answer = engine().read_until(pong, ANSWER_MS);
    if (!answer.empty() && answer.back() == pong) answer.pop_back();
    return answer;
  }
  // The engine's next move: the lines up to and including "move ...".
  std::vector<std::string> move_lines() { return engine().read_until("move ", MOVE_MS); }

  std::string dir_;
  std::unique_ptr<Program_session> engine_;
  std::vector<std::string> features_;  // the answer to protover
  int pings_ = 0;
};

// The move of a "move M" line, played on `board` when it is legal there; empty when it is not.
std::string play_reply(Board& board, const std::vector<std::string>& lines) {
  if (lines.empty() || lines.back().rfind("move ", 0) != 0) return "";
  const std::string move = lines.back().substr(5);
  int16_t from = 0, to = 0;
  if (!read_san(board, move.c_str(), &from, &to)) return "";
  make_move(board, Move_elem{from, to, 0, nullptr, nullptr});
  return move;
}

// ---- The choice of protocol, the features.

TEST_F(Xboard, FeaturesListTheProtocolAndTheEngineOptions) {
  engine();
  std::vector<std::string> expected = {
      "feature setboard=1 usermove=1 ping=1 sigint=0 sigterm=0 myname=\"Kestran " KESTRAN_VERSION
      "\" analyze=1 colors=0 memory=1 smp=1 nps=1 debug=1 done=0",
      "feature option=\"OwnBook -check 1\"",
      "feature option=\"BookFile -string openlibr.bok\"",
      "feature option=\"Move Overhead -spin 50 0 5000\"",
      "feature option=\"Seed -spin 0 0 2147483647\"",
      "feature option=\"Search -combo *Strong /// Classic\"",
      "feature option=\"MultiPV -spin 1 1 16\"",
      "feature option=\"Clear Hash -button\"",
      "feature option=\"UCI_LimitStrength -check 0\"",
      "feature option=\"UCI_Elo -spin 1900 1400 1900\"",
      "feature done=1"};
#ifdef KESTRAN_TUNE
  // Built for tuning, the engine offers the search's parameters after its own options.
  for (const strong::Parameter_row& row : strong::PARAMETER_ROWS)
    expected.insert(expected.end() - 1, "feature option=\"" + std::string(row.name) + " -spin " +
                                            std::to_string(row.default_value) + " " +
                                            std::to_string(row.minimum) + " " +
                                            std::to_string(row.maximum) + "\"");
#endif
  EXPECT_EQ(features_, expected);
  // The options reach the engine's own: its refusal comes back as a note for the user, and the
  // commands for memory and cores are held to the option's range without a word.
  EXPECT_EQ(ask({"option Search=Classic", "option MultiPV=3"}),
            std::vector<std::string>{"telluser setoption: MultiPV above 1 needs the strong "
                                     "search; the classic search gives one line"});
  EXPECT_TRUE(
      ask({"option Search=Strong", "option MultiPV=2", "option OwnBook=0", "option Clear Hash",
           "memory 0", "memory 16", "cores 64", "cores 1", "accepted setboard", "rejected nps",
           "computer", "name Opponent", "random", "variant normal", "easy", "nopost"})
          .empty());
  engine().send("quit");
  EXPECT_EQ(engine().wait_exit(ANSWER_MS), 0);
}

// A first command other than `xboard` keeps the UCI protocol, blank lines before it read past.
TEST_F(Xboard, AnyOtherFirstCommandSpeaksUci) {
  Program_session uci(KESTRAN_UCI_BINARY, dir_);
  uci.send("");
  uci.send("isready");
  EXPECT_EQ(uci.read_until("readyok", ANSWER_MS), std::vector<std::string>{"readyok"});
  uci.send("xboard");
  EXPECT_EQ(uci.read_until("info string", ANSWER_MS),
            std::vector<std::string>{"info string unknown command: xboard"});
}

// ---- Bad input.

TEST_F(Xboard, BadInputGetsTheProtocolsErrorAndChangesNothing) {
  struct Case {
    const char* input;
    const char* answer;
  };
  const Case cases[] = {
      {"hello", "Error (unknown command): hello"},
      {"usermove e2e5", "Illegal move: e2e5"},
      {"usermove e7e5", "Illegal move: e7e5"},  // White is to move
      {"usermove e2", "Illegal move: e2"},
      {"e2e5", "Illegal move: e2e5"},  // a move without usermove
      {"usermove", "Error (bad arguments): usermove"},
      {"level 40 five 0", "Error (bad arguments): level 40 five 0"},
      {"level 40 5", "Error (bad arguments): level 40 5"},
      {"time soon", "Error (bad arguments): time soon"},
      {"st -3", "Error (bad arguments): st -3"},
      {"sd 0", "Error (bad arguments): sd 0"},
      {"undo", "Error (no move to take back): undo"},
      {"remove", "Error (no move to take back): remove"},
      {"option Nonsense=1", "Error (no such option): option Nonsense=1"},
      {"variant crazyhouse", "Error (unsupported variant): variant crazyhouse"},
      {"\x01\xff", "Error (unknown command): ??"},
  };
  ask({"new", "force"});
  for (const Case& c : cases) EXPECT_EQ(ask({c.input}), std::vector<std::string>{c.answer});
  // A position the FEN reader refuses: the user is told, with the reason as a comment.
  const std::vector<std::string> refused = ask({"setboard 4k3/8/8/8/8/8/8/4KK2 w - - 0 1"});
  ASSERT_EQ(refused.size(), 2u);
  EXPECT_EQ(refused[0], "tellusererror Illegal position");
  EXPECT_EQ(refused[1].rfind("# ", 0), 0u);
  // The game is still at its start: White's first move is legal.
  EXPECT_TRUE(ask({"usermove e2e4"}).empty());
}

// ---- A game.

// The engine plays Black on a clock with an increment, pondering, and each of its moves is legal
// in the game as this test replays it; thinking output comes as "ply score time nodes line".
TEST_F(Xboard, PlaysEveryReplyOnTheClockWithThinkingOutput) {
  Board board;
  set_initial_position(board);
  EXPECT_TRUE(ask({"new", "option OwnBook=0", "level 0 0:20 1", "post", "hard"}).empty());
  const char* white[] = {"e2e4", "g1f3", "f1c4", "b1c3", "d2d3", "c1g5"};
  for (const char* move : white) {
    int16_t from = 0, to = 0;
    if (!read_san(board, move, &from, &to)) break;  // the engine's reply took the square
    make_move(board, Move_elem{from, to, 0, nullptr, nullptr});
    engine().send("time 1500");
    engine().send("otim 1500");
    engine().send(std::string("usermove ") + move);
    const std::vector<std::string> lines = move_lines();
    ASSERT_FALSE(play_reply(board, lines).empty()) << move << ": " << lines.back();
    int thinking = 0;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
      std::smatch parts;
      if (std::regex_match(lines[i], parts, THINKING)) ++thinking;
    }
    EXPECT_GT(thinking, 0) << move;
  }
  // `?` plays at once what the search has so far (the pondering search's last lines, written
  // before `nopost` and `easy` were read, are past once the pong is).
  ask({"nopost", "easy", "level 0 60 0", "time 600000", "otim 600000"});
  int16_t from = 0, to = 0;
  engine().send(std::string("usermove ") + (read_san(board, "a2a3", &from, &to) ? "a2a3" : "h2h3"));
  usleep(300000);
  engine().send("?");
  EXPECT_EQ(move_lines().size(), 1u);
}

// `undo` takes back one half-move and `remove` two; the moves that follow are judged against the
// position then, and in force mode the engine does not move.
TEST_F(Xboard, UndoAndRemoveTakeBackHalfMoves) {
  EXPECT_TRUE(ask({"new", "force", "usermove e2e4", "usermove e7e5", "undo"}).empty());
  EXPECT_EQ(ask({"usermove e2e4"}), std::vector<std::string>{"Illegal move: e2e4"});
  EXPECT_TRUE(ask({"usermove c7c5", "usermove g1f3", "remove"}).empty());
  EXPECT_EQ(ask({"usermove g1f3"}),
            std::vector<std::string>{"Illegal move: g1f3"});  // Black's turn
  EXPECT_TRUE(ask({"usermove d7d5", "remove", "usermove e2e4", "undo", "usermove d2d4"}).empty());
  // After an undo the engine, told to go, plays the side to move.
  engine().send("sd 2");
  engine().send("go");
  Board board;
  set_initial_position(board);
  int16_t from = 0, to = 0;
  ASSERT_TRUE(read_san(board, "d2d4", &from, &to));
  make_move(board, Move_elem{from, to, 0, nullptr, nullptr});
  EXPECT_FALSE(play_reply(board, move_lines()).empty());
}

// A search stopped because the game changed under it never has its move played: the engine,
// thinking for Black after 1. e4, is told to stop, the move is taken back and it plays White.
TEST_F(Xboard, AStoppedSearchsMoveIsNeverPlayed) {
  EXPECT_TRUE(ask({"new", "option OwnBook=0", "level 0 10 0", "force", "usermove e2e4"}).empty());
  engine().send("go");
  usleep(200000);
  engine().send("force");
  engine().send("undo");
  engine().send("go");
  usleep(200000);
  engine().send("?");
  Board board;
  set_initial_position(board);
  EXPECT_FALSE(play_reply(board, move_lines()).empty());
  EXPECT_TRUE(ask({}).empty());
}

// Set-up positions: the engine's mating move with its claim, and the claims after a move of the
// opponent or at `go` (stalemate, repetition, fifty moves, insufficient material), exactly.
TEST_F(Xboard, SetUpPositionsAndClaimsOfTheGamesEnd) {
  struct Case {
    std::vector<std::string> commands;  // after `new` and `sd 3`
    std::vector<std::string> answer;    // up to the pong
  };
  const Case cases[] = {
      {{"setboard 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "go"}, {"move a1a8", "1-0 {White mates}"}},
      {{"setboard r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", "go"}, {"move a8a1", "0-1 {Black mates}"}},
      // The engine plays Black: White's move leaves it no move, not in check.
      {{"setboard k7/8/3Q4/8/8/8/8/6K1 w - - 0 1", "usermove d6c7"}, {"1/2-1/2 {Stalemate}"}},
      // Knights out and back twice: the start occurs for the third time.
      {{"force", "usermove g1f3", "usermove g8f6", "usermove f3g1", "usermove f6g8",
        "usermove g1f3", "usermove g8f6", "usermove f3g1", "usermove f6g8", "go"},
       {"1/2-1/2 {Draw by repetition}"}},
      {{"setboard 4k3/8/8/8/8/8/3R4/4K3 b - - 99 80", "force", "usermove e8f7", "go"},
       {"1/2-1/2 {Draw by fifty move rule}"}},
      {{"setboard 4k3/8/8/8/8/8/8/3NK3 w - - 0 1", "go"}, {"1/2-1/2 {Insufficient material}"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> commands = {"new", "sd 3"};
    commands.insert(commands.end(), c.commands.begin(), c.commands.end());
    // A move of the engine comes after the pong of `go` when the search takes longer: wait for it.
    std::vector<std::string> lines = ask(commands);
    if (c.answer[0].rfind("move ", 0) == 0 && lines.empty()) {
      lines = engine().read_until("move ", MOVE_MS);
      const std::vector<std::string> rest = ask({});
      lines.insert(lines.end(), rest.begin(), rest.end());
    }
    EXPECT_EQ(lines, c.answer) << c.commands[0];
  }
  // After the game's end the engine does not move, and a draw offer is taken only when the rules
  // make the position a draw.
  EXPECT_TRUE(ask({"new", "result 0-1 {White resigns}", "usermove e2e4", "draw"}).empty());
  EXPECT_EQ(ask({"new", "setboard 4k3/8/8/8/8/8/8/3NK3 w - - 0 1", "force", "draw"}),
            std::vector<std::string>{"offer draw"});
}

// ---- Analysis.

// Analyze mode searches until told otherwise, with thinking output whose line is legal in the
// position; `.` gives the search's figures; a move restarts it on the new position; `exit` ends it
// and nothing of it comes after.
TEST_F(Xboard, AnalysisShowsItsLinesAndEndsAtExit) {
  for (const char* line : {"new", "post", "analyze"}) engine().send(line);
  std::vector<std::string> lines = engine().read_until("4 ", ANSWER_MS);
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(lines.back(), parts, THINKING)) << lines.back();
  EXPECT_EQ(parts[1], "4");
  engine().send(".");
  lines = engine().read_until("stat01: ", ANSWER_MS);
  EXPECT_TRUE(std::regex_match(lines.back(), std::regex(R"(^stat01: \d+ \d+ \d+ \d+ 20( \S+)?$)")))
      << lines.back();

  // After White's e4 the lines are Black's: each first move is a legal move of Black there.  The
  // first line of depth 1 is the new search's (the old one was deeper by then).
  engine().send("usermove e2e4");
  Board board;
  set_initial_position(board);
  int16_t from = 0, to = 0;
  ASSERT_TRUE(read_san(board, "e2e4", &from, &to));
  make_move(board, Move_elem{from, to, 0, nullptr, nullptr});
  engine().read_until("1 ", ANSWER_MS);
  lines = engine().read_until("5 ", ANSWER_MS);
  ASSERT_TRUE(std::regex_match(lines.back(), parts, THINKING)) << lines.back();
  const std::string first = parts[5].str().substr(0, parts[5].str().find(' '));
  EXPECT_TRUE(read_san(board, first.c_str(), &from, &to)) << lines.back();

  // `undo` goes back to the start, `exit` ends the analysis: once it is read, nothing more of it.
  engine().send("undo");
  engine().read_until("1 ", ANSWER_MS);
  lines = engine().read_until("3 ", ANSWER_MS);
  ASSERT_TRUE(std::regex_match(lines.back(), parts, THINKING)) << lines.back();
  ask({"exit"});
  usleep(300000);
  const std::vector<std::string> after = ask({});
  EXPECT_TRUE(after.empty()) << after.front();
}

// The end of the input and `quit` end the engine at once, also in the middle of a search.
TEST_F(Xboard, QuitAndEndOfInputDuringASearch) {
  for (const char* end : {"quit", ""}) {
    engine_.reset();
    ask({"new", "analyze"});
    usleep(200000);
    if (*end != 0)
      engine().send(end);
    else
      engine().close_input();
    EXPECT_EQ(engine().wait_exit(ANSWER_MS), 0) << (*end ? end : "end of input");
  }
}

}  // namespace
