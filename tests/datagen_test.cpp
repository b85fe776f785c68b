// The tuning-data generator: the quiet-position test and the quiescence value behind it on
// positions made for them; the built program's data read back whole (every line a legal, quiet
// position past the opening's random moves, one result a game, the markers counting the games);
// a run resumed, after an unfinished game too, giving the very file of one run; a stop by SIGINT;
// and the bad arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/attacks.h"
#include "board/material.h"
#include "board/squares.h"
#include "movegen/fen.h"
#include "movegen/move_array.h"
#include "search/alpha_beta.h"
#include "search/transposition.h"
#include "tests/support/test_support.h"
#include "tools/datagen_game.h"

namespace {

using test_support::make_temp_dir;
using test_support::Program_run;
using test_support::read_file;
using test_support::run_tool;
using test_support::sq;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  if (!text.empty() && text.back() == separator) parts.push_back("");
  return parts;
}

// The quiet test on positions made for each of its conditions, with the best move given.
TEST(DatagenQuiet, EachCondition) {
  struct Case {
    const char* fen;
    const char* from;
    const char* to;
    bool quiet;
    const char* why;
  };
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1", "f3", true, "start"},
      {"4k3/8/8/8/8/8/4q3/R3K3 w - - 0 1", "e1", "e2", false, "in check"},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4", "d5", false, "best move a capture"},
      {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7", "b8", false, "best move a promotion"},
      // A queen to be taken for nothing: the quiescence value stands far above the static one.
      {"4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1", "e1", "f2", false, "a capture wins a queen"},
      {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", "e1", "d1", true, "pawns face to face"},
  };
  Transposition_table table;
  ASSERT_TRUE(table.resize(1));
  for (const Case& c : cases) {
    Board board;
    ASSERT_TRUE(read_fen(c.fen, board)) << c.fen;
    EXPECT_EQ(datagen_quiet(board, sq(c.from), sq(c.to), table), c.quiet) << c.why;
  }
}

// The quiescence value: the static value where nothing is to be taken, the winning capture's
// gain where it is, a mate where the side to move is mated; the same from a table that already
// holds other positions' entries.
TEST(DatagenQuiet, QuiescenceValue) {
  Transposition_table table;
  ASSERT_TRUE(table.resize(1));
  Board quiet, queen, mated;
  ASSERT_TRUE(read_fen("4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", quiet));
  ASSERT_TRUE(read_fen("4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1", queen));
  ASSERT_TRUE(read_fen("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", mated));
  EXPECT_EQ(strong::quiescence(quiet, table), strong::static_value(quiet));
  EXPECT_GE(strong::quiescence(queen, table), strong::static_value(queen) + 800);
  EXPECT_EQ(strong::quiescence(mated, table), -MATE);
  table.clear();
  EXPECT_EQ(strong::quiescence(queen, table), strong::quiescence(queen, table));
}

// Games played in the test's process, each ending checked against its final position from
// scratch; the same seed plays the same game; a stop set beforehand ends a game unfinished.
TEST(DatagenGame, EndingsMatchTheFinalPosition) {
  Datagen_settings settings;
  settings.nodes = 200;
  Datagen_player player;
  ASSERT_TRUE(player.init(settings));
  for (uint64_t index = 0; index < 24; ++index) {
    Datagen_game game;
    ASSERT_TRUE(player.play(datagen_game_seed(3, index), nullptr, &game));
    Board board;
    Fen_counters counters;
    ASSERT_TRUE(read_fen(game.final_fen.c_str(), board, &counters)) << game.final_fen;
    EXPECT_EQ(2 * (counters.move_number - 1) + board.side_to_move, game.plies);
    Move_array moves;
    generate_legal_moves(board, moves);
    const bool no_moves = moves.count == 0;
    const bool rule =
        game.ending == Datagen_ending::mate || game.ending == Datagen_ending::stalemate ||
        game.ending == Datagen_ending::fifty_moves || game.ending == Datagen_ending::repetition ||
        game.ending == Datagen_ending::dead_position;
    const std::string what = std::string(datagen_ending_name(game.ending)) + ": " + game.final_fen;
    if (!rule) {
      EXPECT_FALSE(no_moves) << what;
    }
    switch (game.ending) {
      case Datagen_ending::mate:
        EXPECT_TRUE(no_moves && in_check(board)) << what;
        EXPECT_EQ(game.result, board.side_to_move == WHITE ? 0 : 2) << what;
        break;
      case Datagen_ending::stalemate:
        EXPECT_TRUE(no_moves && !in_check(board)) << what;
        break;
      case Datagen_ending::fifty_moves:
        EXPECT_GE(counters.halfmove_clock, 100) << what;
        break;
      case Datagen_ending::dead_position:
        EXPECT_TRUE(dead_position(board)) << what;
        break;
      case Datagen_ending::won_score:
        EXPECT_NE(game.result, 1) << what;
        break;
      case Datagen_ending::drawn_score:
        EXPECT_GE(game.plies, DATAGEN_DRAW_FROM_PLY + DATAGEN_DRAW_PLIES) << what;
        break;
      case Datagen_ending::ply_limit:
        EXPECT_EQ(game.plies, DATAGEN_MAX_PLIES) << what;
        break;
      case Datagen_ending::repetition:
        break;
    }
    if (game.ending != Datagen_ending::mate && game.ending != Datagen_ending::won_score) {
      EXPECT_EQ(game.result, 1) << what;
    }
  }

  Datagen_game first, again, stopped;
  ASSERT_TRUE(player.play(datagen_game_seed(5, 0), nullptr, &first));
  ASSERT_TRUE(player.play(datagen_game_seed(5, 0), nullptr, &again));
  EXPECT_EQ(datagen_lines(first, 0), datagen_lines(again, 0));
  EXPECT_EQ(first.final_fen, again.final_fen);
  const std::atomic<bool> stop{true};
  EXPECT_FALSE(player.play(datagen_game_seed(5, 0), &stop, &stopped));
}

// One line of data read back.
struct Data_line {
  Board board;
  Fen_counters counters;
  std::string result;
  int score = 0;
};

// Reads the whole file: every line a position or a marker; the positions by game.
struct Data_file {
  std::vector<std::vector<Data_line>> games;
  std::vector<long long> indexes;  // of the markers, in order
};

Data_file read_data(const std::string& text) {
  Data_file data;
  std::vector<Data_line> game;
  EXPECT_TRUE(text.empty() || text.back() == '\n');
  for (const std::string& line : lines_of(text)) {
    if (line.rfind("# game ", 0) == 0) {
      data.indexes.push_back(std::stoll(line.substr(7)));
      data.games.push_back(game);
      game.clear();
      continue;
    }
    const std::vector<std::string> fields = split(line, ';');
    EXPECT_EQ(fields.size(), 3u) << line;
    if (fields.size() != 3) continue;
    Data_line d;
    std::string why;
    EXPECT_EQ(split(fields[0], ' ').size(), 6u) << line;
    EXPECT_TRUE(read_fen(fields[0].c_str(), d.board, &d.counters, &why)) << line << ": " << why;
    EXPECT_EQ(write_fen(d.board, d.counters.halfmove_clock, d.counters.move_number), fields[0]);
    d.result = fields[1];
    EXPECT_TRUE(d.result == "1" || d.result == "0.5" || d.result == "0") << line;
    size_t used = 0;
    d.score = std::stoi(fields[2], &used);
    EXPECT_EQ(used, fields[2].size()) << line;
    EXPECT_LE(std::abs(d.score), DATAGEN_SCORE_LIMIT) << line;
    game.push_back(d);
  }
  EXPECT_TRUE(game.empty()) << "positions after the last marker";
  return data;
}

class DatagenTool : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  void SetUp() override {
    dir = make_temp_dir("kestran_datagen_");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string path(const char* name) const { return (dir / name).string(); }
  Program_run datagen(const std::string& out, const std::vector<std::string>& more) {
    std::vector<std::string> arguments = {"--out", out, "--nodes", "300", "--seed", "11"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return run_tool(KESTRAN_DATAGEN_BINARY, arguments, dir.string(), 60);
  }
};

// Games on two threads, read back whole: every position legal, quiet and past the random plies,
// one result for each game's positions, one marker for each game with every index once.
TEST_F(DatagenTool, DataReadsBackWhole) {
  const std::string out = path("data.txt");
  const Program_run run = datagen(out, {"--games", "6", "--threads", "2", "--random-plies", "6"});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.errors.find("kestran-datagen: 6 games, "), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find(out + " holds 6 games\n"), std::string::npos) << run.errors;
  const Data_file data = read_data(read_file(out));
  ASSERT_EQ(data.games.size(), 6u);
  EXPECT_EQ(std::set<long long>(data.indexes.begin(), data.indexes.end()),
            (std::set<long long>{0, 1, 2, 3, 4, 5}));
  Transposition_table table;
  ASSERT_TRUE(table.resize(1));
  size_t positions = 0;
  for (const std::vector<Data_line>& game : data.games) {
    positions += game.size();
    for (const Data_line& d : game) {
      EXPECT_EQ(d.result, game.front().result) << write_fen(d.board);
      const int plies = 2 * (d.counters.move_number - 1) + d.board.side_to_move;
      EXPECT_GE(plies, 6) << write_fen(d.board);
      EXPECT_LE(plies, DATAGEN_MAX_PLIES);
      EXPECT_FALSE(in_check(d.board)) << write_fen(d.board);
      EXPECT_EQ(strong::static_value(d.board), strong::quiescence(d.board, table))
          << write_fen(d.board);
      table.clear();
      Move_array moves;
      Board board = d.board;
      generate_legal_moves(board, moves);
      EXPECT_GT(moves.count, 0) << write_fen(d.board);
    }
  }
  EXPECT_GT(positions, 6u * 10);
  EXPECT_NE(run.errors.find(", positions " + std::to_string(positions) + ","), std::string::npos)
      << run.errors;
}

// A run resumed gives the file of one run: the same games, then new ones with new openings; an
// unfinished game's lines (from a run that did not stop cleanly) are dropped first; a file that
// holds its games already gets none.
TEST_F(DatagenTool, ResumeAddsTheRest) {
  const std::string whole = path("whole.txt"), parts = path("parts.txt");
  ASSERT_EQ(datagen(whole, {"--games", "5", "--threads", "1"}).status, 0);
  ASSERT_EQ(datagen(parts, {"--games", "2", "--threads", "1"}).status, 0);
  const std::string unfinished = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1;";
  std::ofstream(parts, std::ios::app) << unfinished;
  const Program_run resumed = datagen(parts, {"--games", "5", "--threads", "1"});
  ASSERT_EQ(resumed.status, 0) << resumed.errors;
  EXPECT_NE(resumed.errors.find("dropped " + std::to_string(unfinished.size()) +
                                " bytes of an unfinished game"),
            std::string::npos)
      << resumed.errors;
  const std::string text = read_file(whole);
  EXPECT_EQ(read_file(parts), text);
  const Data_file data = read_data(text);
  EXPECT_EQ(data.indexes, (std::vector<long long>{0, 1, 2, 3, 4}));
  std::set<std::string> openings;
  for (const std::vector<Data_line>& game : data.games)
    if (!game.empty()) openings.insert(write_fen(game.front().board));
  EXPECT_EQ(openings.size(), data.games.size());

  const Program_run again = datagen(parts, {"--games", "5"});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.errors, "kestran-datagen: " + parts + " already holds 5 games\n");
  EXPECT_EQ(read_file(parts), text);
}

// Openings from the library: with no random plies the games still differ, each begun with
// library moves.
TEST_F(DatagenTool, BookOpenings) {
  const std::string out = path("data.txt");
  const Program_run run =
      datagen(out, {"--games", "3", "--threads", "1", "--random-plies", "0", "--book",
                    std::string(KESTRAN_SOURCE_DIR) + "/openlibr.bok"});
  ASSERT_EQ(run.status, 0) << run.errors;
  const Data_file data = read_data(read_file(out));
  ASSERT_EQ(data.games.size(), 3u);
  std::set<std::string> firsts;
  for (const std::vector<Data_line>& game : data.games) {
    ASSERT_FALSE(game.empty());
    const Data_line& first = game.front();
    EXPECT_GE(2 * (first.counters.move_number - 1) + first.board.side_to_move, 2);
    firsts.insert(write_fen(first.board));
  }
  EXPECT_GT(firsts.size(), 1u);
}

// SIGINT ends a long run with its finished games written whole and the summary.
TEST_F(DatagenTool, InterruptKeepsFinishedGames) {
  const std::string out = path("data.txt"), errors = path("errors.txt");
  const pid_t child = fork();
  if (child == 0) {
    const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    alarm(60);
    execl(KESTRAN_DATAGEN_BINARY, KESTRAN_DATAGEN_BINARY, "--out", out.c_str(), "--games",
          "1000000", "--nodes", "300", "--threads", "2", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(child, 0);
  // Until two games are written (a few tenths of a second).
  for (int i = 0; i < 300 && lines_of(read_file(out)).size() < 40; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  kill(child, SIGINT);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const Data_file data = read_data(read_file(out));
  EXPECT_GE(data.games.size(), 1u);
  const std::string said = read_file(errors);
  EXPECT_NE(
      said.find("kestran-datagen: stopped after " + std::to_string(data.games.size()) + " games, "),
      std::string::npos)
      << said;
}

// Bad arguments: one line on standard error, status 2, no file made.
TEST_F(DatagenTool, BadArguments) {
  const std::string out = path("data.txt");
  std::ofstream(path("other.txt")) << "not data\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--out", out, "--games", "2", "--depth", "3"}, "unknown option: --depth"},
      {{"--out", out, "--games", "2", "extra"}, "unexpected argument: extra"},
      {{"--out", out, "--games", "two"}, "bad games: two (1 to 1000000000000)"},
      {{"--out", out, "--games", "2", "--nodes", "-5"}, "bad nodes: -5 (1 to 1000000000)"},
      {{"--out", out, "--games", "2", "--nodes", "5k"}, "bad nodes: 5k (1 to 1000000000)"},
      {{"--out", out, "--games", "2", "--threads", "0"}, "bad threads: 0 (1 to "},
      {{"--out", out, "--games", "2", "--random-plies", "201"}, "bad random-plies: 201 (0 to 200)"},
      {{"--out", out, "--games", "2", "--seed", "18446744073709551616"}, "bad seed: "},
      {{"--out", out, "--games", "2", "--seed"}, "--seed needs a value"},
      {{"--out", out}, "missing --games N"},
      {{"--games", "2"}, "missing --out FILE"},
      {{"--out", path("none/data.txt"), "--games", "2"},
       "cannot write " + path("none/data.txt") + ": No such file or directory"},
      {{"--out", dir.string(), "--games", "2"},
       "cannot write " + dir.string() + ": Is a directory"},
      {{"--out", path("other.txt"), "--games", "2"},
       path("other.txt") + " holds no game of kestran-datagen (no '# game' line)"},
      {{"--out", out, "--games", "2", "--book", path("none.bok")},
       "cannot read " + path("none.bok") + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    const Program_run run = run_tool(KESTRAN_DATAGEN_BINARY, c.arguments, dir.string(), 30);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_EQ(run.errors.rfind("kestran-datagen: " + c.message, 0), 0u) << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    EXPECT_EQ(run.output, "");
  }
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_EQ(read_file(path("other.txt")), "not data\n");
}

}  // namespace
