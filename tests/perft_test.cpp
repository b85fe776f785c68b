// Perft: the number of move sequences from well-known positions, counted in-process and by the
// kestran-perft tool, against published counts (tests/data/perft.txt); and the tool's errors.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/make_move.h"
#include "board/squares.h"
#include "board/zobrist.h"
#include "movegen/fen.h"
#include "movegen/generator.h"
#include "movegen/move_array.h"
#include "movegen/move_list.h"
#include "tests/support/test_support.h"
#include "tools/perft_count.h"

namespace {

using test_support::read_file;

// One line of the table. The name becomes part of a googletest test name, so it may hold only
// letters, digits and underscores, and a name and depth together must not occur twice.
struct Perft_row {
  std::string name;
  std::string fen;
  int depth;
  uint64_t nodes;
};

// Names a row in test reports.
void PrintTo(const Perft_row& row, std::ostream* out) {
  *out << row.name << " depth " << row.depth;
}

// Rows "name|FEN|depth|nodes"; lines starting with '#' are comments.
std::vector<Perft_row> load_rows() {
  // A file that cannot be opened gives no rows rather than an error, because the first getline
  // fails at once.
  std::vector<Perft_row> rows;
  std::ifstream file(KESTRAN_SOURCE_DIR "/tests/data/perft.txt");
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Perft_row row;
    std::string depth, nodes;
    // The fields are split at '|' and not at blanks because a FEN contains blanks itself.
    std::getline(fields, row.name, '|');
    std::getline(fields, row.fen, '|');
    std::getline(fields, depth, '|');
    std::getline(fields, nodes, '|');
    // A depth or node count that does not begin with a number makes stoi or stoull throw, so a
    // malformed row is not passed over silently.
    row.depth = std::stoi(depth);
    row.nodes = std::stoull(nodes);
    rows.push_back(row);
  }
  return rows;
}

// With no rows the Perft suite below would be instantiated with no tests and could not fail, so
// this test reports a missing or empty table.
TEST(PerftData, FileIsReadable) {
  std::vector<Perft_row> rows = load_rows();
  ASSERT_FALSE(rows.empty()) << "tests/data/perft.txt is missing or empty";
  for (const Perft_row& row : rows) {
    Board board;
    EXPECT_TRUE(read_fen(row.fen.c_str(), board)) << row.name << ": " << row.fen;
  }
}

// The fixture has no state of its own. Every TEST_P on it runs once for each row of the table.
class Perft : public testing::TestWithParam<Perft_row> {};

TEST_P(Perft, CountMatchesThePublishedNumber) {
  const Perft_row& row = GetParam();
  Board board;
  ASSERT_TRUE(read_fen(row.fen.c_str(), board));
  // generator_state outlives a single test, so the ply is set to 0 here instead of being taken
  // over from whatever ran before.
  generator_state.killer_ply = 0;
  EXPECT_EQ(perft(board, row.depth), row.nodes) << row.name << " depth " << row.depth;
}

// The depth is appended to the name because one position may have rows at several depths, and
// googletest demands distinct names.
INSTANTIATE_TEST_SUITE_P(Positions, Perft, testing::ValuesIn(load_rows()),
                         [](const testing::TestParamInfo<Perft_row>& info) {
                           return info.param.name + "_depth" + std::to_string(info.param.depth);
                         });

// ---- The array generator of the strong search: the same counts, every generated child's key
// equal to its from-scratch value, and the tactical moves exactly the captures and promotions
// among the legal moves, in the same order (with the checks, also the quiet moves that give
// check directly), whichever way the generator found them; the quiet run, appended to them,
// exactly the other legal moves, in the same order.
std::string move_names(const Move_array& list, bool (*wanted)(const Board&, const Scored_move&),
                       const Board& board) {
  // Each move is written as "from-to " in list order, so comparing two such strings compares the
  // order of the moves as well as their set. A null `wanted` takes every move.
  std::string names;
  for (int i = 0; i < list.count; ++i)
    if (wanted == nullptr || wanted(board, list.moves[i]))
      names += std::to_string(list.moves[i].from) + "-" + std::to_string(list.moves[i].to) + " ";
  return names;
}

uint64_t array_perft(Board& board, int depth, std::string* fault) {
  Move_array all;
  generate_legal_moves(board, all);
  Move_array tactical;
  generate_tactical_moves(board, tactical);
  const auto capture_or_promotion = [](const Board& b, const Scored_move& m) {
    return is_tactical(b, m.from, m.to);
  };
  if (move_names(tactical, nullptr, board) != move_names(all, capture_or_promotion, board) &&
      fault->empty())
    *fault = "tactical moves: " + move_names(tactical, nullptr, board) + "instead of " +
             move_names(all, capture_or_promotion, board);
  // With the checks: the same and every quiet legal move that gives check directly.
  Move_array with_checks;
  generate_tactical_moves(board, with_checks, true);
  const auto or_check = [](const Board& b, const Scored_move& m) {
    return is_tactical(b, m.from, m.to) || gives_direct_check(b, m.from, m.to);
  };
  if (move_names(with_checks, nullptr, board) != move_names(all, or_check, board) && fault->empty())
    *fault = "tactical moves and checks: " + move_names(with_checks, nullptr, board) +
             "instead of " + move_names(all, or_check, board);
  // The quiet run, appended to the tactical one: the tactical moves kept as they were, then every
  // other legal move, in the full run's order.
  Move_array both = tactical;
  generate_quiet_moves(board, both);
  Move_array quiet;
  for (int i = tactical.count; i < both.count; ++i) quiet.moves[quiet.count++] = both.moves[i];
  both.count = tactical.count;
  const auto neither = [](const Board& b, const Scored_move& m) {
    return !is_tactical(b, m.from, m.to);
  };
  if ((move_names(both, nullptr, board) != move_names(tactical, nullptr, board) ||
       move_names(quiet, nullptr, board) != move_names(all, neither, board)) &&
      fault->empty())
    *fault = "quiet moves: " + move_names(quiet, nullptr, board) + "instead of " +
             move_names(all, neither, board);
  if (depth == 1) return uint64_t(all.count);
  uint64_t count = 0;
  for (int i = 0; i < all.count; ++i) {
    Board child = board;
    make_move(child, Move_elem{all.moves[i].from, all.moves[i].to, 0, nullptr, nullptr});
    if (child.key != piece_key(child) && fault->empty()) *fault = "key after a move";
    if (gives_direct_check(board, all.moves[i].from, all.moves[i].to) && !in_check(child) &&
        fault->empty())
      *fault = "a direct check that gives none";
    count += array_perft(child, depth - 1, fault);
  }
  return count;
}

TEST_P(Perft, ArrayGeneratorCountsAlikeAndKeepsTheKey) {
  const Perft_row& row = GetParam();
  // Every node here generates three lists and compares them as strings, which is much dearer than
  // counting.
  if (row.nodes > 5000000) GTEST_SKIP() << "the list generator's rows cover the deep counts";
  Board board;
  ASSERT_TRUE(read_fen(row.fen.c_str(), board));
  EXPECT_EQ(board.key, piece_key(board));
  std::string fault;
  EXPECT_EQ(array_perft(board, row.depth, &fault), row.nodes) << row.name;
  EXPECT_EQ(fault, "") << row.name;
}

// ---- The tool.

struct Run_result {
  // The tool's exit status, or -1 when it did not exit normally, for example when a signal ended
  // it.
  int status;
  std::string out;
  std::string err;
};

// Runs the tool with the given (already quoted) arguments, capturing both streams.
Run_result run_tool(const std::string& arguments) {
  // The process id keeps test processes that run at the same time from overwriting each other's
  // output.
  const std::string base = testing::TempDir() + "kestran_perft_" + std::to_string(::getpid());
  const std::string command = std::string("'") + KESTRAN_PERFT_BINARY + "' " + arguments + " >'" +
                              base + ".out' 2>'" + base + ".err'";
  int raw = std::system(command.c_str());
  Run_result result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(base + ".out"),
                    read_file(base + ".err")};
  std::remove((base + ".out").c_str());
  std::remove((base + ".err").c_str());
  return result;
}

// A final line break adds no empty line: "a\n" and "a" both give one line. A test that cares about
// the last line break has to look at the text itself.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// For each position, the deepest row of at most 100000 nodes: the tool's per-move lines are
// sorted, name exactly the legal moves, hold each move's own perft count, and end with the total.
TEST(PerftTool, DividedCountsAgreeWithTheTableAndWithEachMove) {
  // Keyed by FEN, so each position is run once. If a position had rows of 20, 400, 8902 and 197281
  // nodes for depths 1 to 4, depth 3 would be chosen. The count is tested first because operator[]
  // would insert an empty row.
  std::map<std::string, Perft_row> chosen;
  for (const Perft_row& row : load_rows())
    if (row.nodes <= 100000 && (chosen.count(row.fen) == 0 || chosen[row.fen].depth < row.depth))
      chosen[row.fen] = row;
  ASSERT_FALSE(chosen.empty());
  for (const auto& [fen, row] : chosen) {
    Run_result run = run_tool("'" + fen + "' " + std::to_string(row.depth));
    ASSERT_EQ(run.status, 0) << row.name << ": " << run.err;
    std::vector<std::string> lines = lines_of(run.out);
    ASSERT_FALSE(lines.empty()) << row.name;
    EXPECT_EQ(lines.back(), "Nodes searched: " + std::to_string(row.nodes)) << row.name;
    // The total is taken off before the order is checked, leaving only the lines of the moves.
    lines.pop_back();
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end())) << row.name;

    Board board;
    ASSERT_TRUE(read_fen(fen.c_str(), board));
    generator_state.killer_ply = 0;
    std::set<std::string> expected;
    Move_elem* moves = generate_moves(board);
    for (Move_elem* move = moves; move != nullptr; move = move->next) {
      Board child = board;
      make_move(child, *move);
      // At depth 1 each move is itself a leaf and counts 1, without calling perft for depth 0.
      uint64_t nodes = row.depth > 1 ? perft(child, row.depth - 1) : 1;
      expected.insert(square_name(move->from) + square_name(move->to) + ": " +
                      std::to_string(nodes));
    }
    free_move_list(moves);
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), expected) << row.name;
    // The set comparison above hides repeated lines, so the number of lines is compared too.
    EXPECT_EQ(lines.size(), expected.size()) << row.name << ": a move listed twice";
  }
}

// The reasons read as English whatever the count: one rank, one square, no kings, two kings.
TEST(PerftTool, ReasonsCountInWords) {
  const char* const cases[][2] = {
      {"'8 w - - 0 1' 1", "Bad FEN: the placement has one rank (a FEN has eight)\n"},
      {"'8/8 w - - 0 1' 1", "Bad FEN: the placement has two ranks (a FEN has eight)\n"},
      {"'8/8/8/8/8/8/8/1 w' 1", "Bad FEN: rank 1 has one square (a rank has eight)\n"},
      {"'8/8/8/8/8/8/8/3 w' 1", "Bad FEN: rank 1 has three squares (a rank has eight)\n"},
      {"'8/8/8/8/8/8/8/ w' 1", "Bad FEN: rank 1 has no squares (a rank has eight)\n"},
      {"'k7/8/8/8/8/8/8/8 w' 1", "Bad FEN: White has no kings (one is needed)\n"},
      {"'k7/8/8/8/8/8/8/K6K w' 1", "Bad FEN: White has two kings (one is needed)\n"},
  };
  for (const auto& c : cases) {
    const Run_result run = run_tool(c[0]);
    EXPECT_EQ(run.status, 2) << c[0];
    EXPECT_EQ(run.err, c[1]) << c[0];
  }
}

TEST(PerftTool, MalformedArgumentsGiveOneLineAndStatus2) {
  const std::string start = "'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1'";
  // Each pair is a label for the report and the arguments as shell text, with the quotes that keep
  // a FEN together as one argument.
  const char* const cases[][2] = {
      {"no arguments", ""},
      {"depth missing", "'8/8/8/8/8/8/8/K6k w - - 0 1'"},
      {"one argument too many", "'8/8/8/8/8/8/8/K6k w - - 0 1' 2 3"},
      {"not a FEN", "'xyz' 2"},
      {"nine squares in a rank", "'rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1' 2"},
      {"a rank short", "'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1' 2"},
      {"no kings", "'8/8/8/8/8/8/8/8 w - - 0 1' 2"},
      {"pawn on the last rank", "'P3k3/8/8/8/8/8/8/4K3 w - - 0 1' 2"},
      {"bad side to move", "'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1' 2"},
      {"bad castling letter", "'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkx - 0 1' 2"},
      {"bad en passant square", "'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e9 0 1' 2"},
      // Positions the console's set-up refuses, and en passant squares no pawn has just passed.
      {"side not to move in check", "'k7/8/8/8/8/8/8/RK6 w' 1"},
      {"a seventeenth piece", "'k7/8/8/8/8/N7/PPPPPPPP/RNBQKBNR w' 1"},
      {"own knight on the en passant square", "'4k3/8/3N4/3pP3/8/8/8/4K3 w - d6' 1"},
      {"enemy knight on the en passant square", "'7k/8/3n4/3pP3/8/8/8/4K3 w - d6' 1"},
      {"no pawn beyond the en passant square", "'7k/8/8/4P3/8/8/8/4K3 w - d6' 1"},
      {"en passant square on the wrong rank", "'7k/8/8/3pP3/8/8/8/4K3 w - d3' 1"},
  };
  for (const auto& c : cases) {
    Run_result run = run_tool(c[1]);
    EXPECT_EQ(run.status, 2) << c[0];
    EXPECT_EQ(run.out, "") << c[0];
    EXPECT_EQ(lines_of(run.err).size(), 1u) << c[0] << ": " << run.err;
    // back() on an empty string is undefined, so a blank stands in for it and fails the
    // comparison.
    EXPECT_EQ(run.err.empty() ? ' ' : run.err.back(), '\n') << c[0];
  }
  // The FEN is valid here, so only the depth can be the reason for refusal. "2x" checks that text
  // after a number is not ignored, and '' reaches the tool as an empty argument, not a missing
  // one.
  for (const char* depth : {"-1", "abc", "2x", "''"}) {
    Run_result run = run_tool(start + " " + depth);
    EXPECT_EQ(run.status, 2) << "depth " << depth;
    EXPECT_EQ(run.out, "") << "depth " << depth;
    EXPECT_EQ(lines_of(run.err).size(), 1u) << "depth " << depth << ": " << run.err;
  }
}

}  // namespace
