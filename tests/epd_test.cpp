// The test-suite runner on a few records: a mate in two and a quiet best move of the Win At Chess
// suite, an en passant mate, a promotion, a move to avoid, and records it cannot read, which are
// reported by line on standard error and counted apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using test_support::make_temp_dir;
using test_support::Program_run;
using test_support::run_tool;

const char* const SUITE =
    "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - bm Qg6; id \"WAC.001\";\n"
    "5rk1/1ppb3p/p1pb4/6q1/3P1p1r/2P1R2P/PP1BQ1P1/5RKN w - - bm Rg3; id \"WAC.003\";\n"
    "3rkr2/5p2/8/2NpP3/8/8/8/4R1K1 w - d6 bm exd6; id \"en passant mate\";\n"
    "8/4P1k1/8/8/8/8/8/4K3 w - - bm e8=Q; id \"promotion\";\n"
    "4k3/8/4p3/3p4/8/8/8/3QK3 w - - am Qxd5; id \"defended pawn\";\n"
    "\n"
    "k7/8/8/8/8/8/8/RK6 w - - bm Ra2; id \"side not to move in check\";\n"
    "4k3/8/8/8/8/8/8/4K3 w - - bm Qh5; id \"illegal best move\";\n"
    "4k3/8/8/8/8/8/8/4K3 w - - bm Kd2 id \"no semicolon\"\n"
    "4k3/8/8/8/8/8/8/4K3 w - - id \"nothing to solve\";\n"
    "4k3/8/8/8/8/8/8/4K3 w - - bm Kd2; id \"no end quote;\n"
    "4k3/8/8/8/8/8/8/4K3 w - bm Kd2;\n";

// What the runner must say about each record it searched, in order, by the start and the end of
// its line (value, depth and positions vary with the search); a mate's value is in moves.
const std::vector<std::pair<std::string, std::string>> EXPECTED = {
    {"WAC.001: Qg6, value ", ": solved (bm Qg6)"},
    {"WAC.003: Rg3, value ", ": solved (bm Rg3)"},
    {"en passant mate: exd6#, value #1, depth 1, ", ": solved (bm exd6)"},
    {"promotion: e8=Q, value ", ": solved (bm e8=Q)"},
    {"defended pawn: ", ": solved (am Qxd5)"},
};

// And on standard error, in full, about each record it could not read.
const std::vector<std::string> UNREADABLE = {
    "kestran-epd: line 7: unreadable record: bad position: the side not to move (Black) is in "
    "check",
    "kestran-epd: line 8: unreadable record: bm illegal move 'Qh5'",
    "kestran-epd: line 9: unreadable record: an operation without its ';'",
    "kestran-epd: line 10: unreadable record: neither bm nor am",
    "kestran-epd: line 11: unreadable record: a string without its closing quote",
    "kestran-epd: line 12: unreadable record: bad position: en passant field 'bm' is not '-' or a "
    "square",
};

// The figures of a searched record's line: ", value +3.49, depth 5, 72792 positions: ", the value
// "#N" or "#-N" for a mate.
struct Figures {
  // Set only once the whole line has parsed; while it is false, the other two fields mean nothing,
  // even if one was already filled.
  bool read = false;
  int depth = 0;
  long long positions = 0;
};
Figures figures_of(const std::string& line) {
  Figures f;
  const size_t value = line.find(", value ");
  const size_t depth = line.find(", depth ");
  const size_t positions = line.find(" positions: ");
  if (value == std::string::npos || depth == std::string::npos || positions == std::string::npos)
    return f;
  const std::string v = line.substr(value + 8, depth - value - 8);  // "+3.49", "#2" or "#-1"
  const bool mate = v.size() >= 2 && v[0] == '#';
  if (!mate && (v.size() < 5 || (v[0] != '+' && v[0] != '-') || v[v.size() - 3] != '.')) return f;
  std::istringstream rest(
      line.substr(depth + 8, positions - depth - 8));  // "5, 72792" or "5-, ..."
  char comma = 0;
  rest >> f.depth >> comma;
  if (comma == '-') rest >> comma;
  rest >> f.positions;
  f.read = comma == ',' && !rest.fail() && rest.peek() == EOF;
  return f;
}

// A final newline adds no empty last line, but blank lines in between are kept, so the size of the
// result can be compared with the number of lines expected.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class EpdTool : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  void SetUp() override {
    dir = make_temp_dir("kestran_epd_");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string write(const std::string& contents, const std::string& name = "suite.epd") {
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << contents;
    return path;
  }
};

TEST_F(EpdTool, FixedDepthSuite) {
  const Program_run run =
      run_tool(KESTRAN_EPD_BINARY, {write(SUITE), "--depth", "5", "--search", "classic"}, dir);
  EXPECT_EQ(run.status, 1) << "unreadable records give status 1";
  const std::vector<std::string> lines = lines_of(run.output);
  ASSERT_EQ(lines.size(), EXPECTED.size() + 1) << run.output;
  long long positions = 0;
  for (size_t i = 0; i < EXPECTED.size(); ++i) {
    const std::string& line = lines[i];
    const auto& [start, end] = EXPECTED[i];
    EXPECT_EQ(line.rfind(start, 0), 0u) << line;
    EXPECT_TRUE(line.size() >= end.size() &&
                line.compare(line.size() - end.size(), end.size(), end) == 0)
        << line;
    // ", value +3.49, depth 5, 72792 positions: "
    const Figures figures = figures_of(line);
    ASSERT_TRUE(figures.read) << line;
    EXPECT_GE(figures.depth, 1) << line;
    EXPECT_LE(figures.depth, 5) << line;
    positions += figures.positions;
  }
  // The summary counts the searched records and adds up their positions.
  const std::string head = "Solved: 5 of 5 (6 unreadable records not counted), ";
  const std::string& summary = lines.back();
  ASSERT_EQ(summary.rfind(head, 0), 0u) << summary;
  const size_t words = summary.find(" positions evaluated, ");
  ASSERT_NE(words, std::string::npos) << summary;
  EXPECT_EQ(summary.substr(head.size(), words - head.size()), std::to_string(positions));
  EXPECT_EQ(summary.substr(summary.size() - 8), " seconds") << summary;
  // The records it could not read, on standard error, each line once the progress is wiped.
  std::vector<std::string> reported;
  std::istringstream errors(run.errors);
  for (std::string line; std::getline(errors, line);) {
    const size_t at = line.rfind('\r');
    if (at + 1 < line.size()) reported.push_back(line.substr(at == std::string::npos ? 0 : at + 1));
  }
  EXPECT_EQ(reported, UNREADABLE) << run.errors;
}

// A time per position: the same lines, status 0 when every record could be read.
TEST_F(EpdTool, SecondsPerPosition) {
  const std::string suite = std::string(SUITE).substr(0, std::string(SUITE).find("\n\n") + 1);
  const Program_run run = run_tool(KESTRAN_EPD_BINARY, {write(suite), "--seconds", "0.3"}, dir);
  EXPECT_EQ(run.status, 0) << run.errors;
  const std::vector<std::string> lines = lines_of(run.output);
  ASSERT_EQ(lines.size(), 6u) << run.output;
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(lines[i].rfind(EXPECTED[i].first.substr(0, 6), 0), 0u);
  EXPECT_EQ(lines[2].rfind(EXPECTED[2].first.substr(0, 33), 0), 0u) << lines[2];  // value #1
  EXPECT_EQ(lines.back().rfind("Solved: ", 0), 0u) << lines.back();
  EXPECT_NE(lines.back().find(" of 5, "), std::string::npos) << lines.back();
  // The progress line went to standard error.
  EXPECT_NE(run.errors.find("5 of 5: defended pawn"), std::string::npos) << run.errors;
}

TEST_F(EpdTool, BadArguments) {
  const std::string suite = write(SUITE);
  // In turn: no arguments, no limit, an option without its value, an unknown option, and one
  // argument too many.
  const std::vector<std::vector<std::string>> usage = {
      {}, {suite}, {suite, "--depth"}, {suite, "--nodes", "5"}, {suite, "--depth", "5", "x"}};
  for (const auto& arguments : usage) {
    const Program_run run = run_tool(KESTRAN_EPD_BINARY, arguments, dir);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_NE(
        run.errors.find(
            "usage: kestran-epd SUITE.epd (--depth N | --seconds S) [--search strong|classic]\n"),
        std::string::npos)
        << run.errors;
  }
  // 21 is just past the classic search's limit of 20, and "5x" shows that the whole argument must
  // be a number.
  for (const char* depth : {"0", "21", "x", "5x"}) {
    const Program_run run =
        run_tool(KESTRAN_EPD_BINARY, {suite, "--depth", depth, "--search", "classic"}, dir);
    EXPECT_EQ(run.status, 2) << depth;
    EXPECT_NE(run.errors.find("kestran-epd: bad depth: "), std::string::npos) << run.errors;
  }
  // NaN compares false with every number, so a check for values of zero or below would not catch
  // it.
  for (const char* seconds : {"0", "-1", "x", "nan"}) {
    const Program_run run = run_tool(KESTRAN_EPD_BINARY, {suite, "--seconds", seconds}, dir);
    EXPECT_EQ(run.status, 2) << seconds;
    EXPECT_NE(run.errors.find("kestran-epd: bad seconds: "), std::string::npos) << run.errors;
  }
  const Program_run run =
      run_tool(KESTRAN_EPD_BINARY, {(dir / "none.epd").string(), "--depth", "3"}, dir);
  // The arguments are well formed here, so a missing file gives status 1, not the 2 of a usage
  // error.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find("cannot read"), std::string::npos) << run.errors;
}

// Standard error holds the tool's own line and nothing else (no word of a library the tool does
// not use), a folder is refused as one, and so is a suite without a record.
TEST_F(EpdTool, ErrorsAreTheToolsOwnLines) {
  const std::string suite = write(SUITE);
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string errors;
  };
  const Case cases[] = {
      {{suite},
       2,
       "usage: kestran-epd SUITE.epd (--depth N | --seconds S) [--search strong|classic]\n"},
      {{suite, "--depth", "0", "--search", "classic"}, 2, "kestran-epd: bad depth: 0 (1 to 20)\n"},
      {{suite, "--depth", "101"}, 2, "kestran-epd: bad depth: 101 (1 to 100)\n"},
      {{suite, "--depth", "5", "--search", "fast"},
       2,
       "kestran-epd: bad search: fast (strong or classic)\n"},
      {{dir.string(), "--depth", "1"},
       1,
       "kestran-epd: cannot read " + dir.string() + ": Is a directory\n"},
      {{write("", "empty.epd"), "--depth", "1"},
       1,
       "kestran-epd: " + (dir / "empty.epd").string() + " holds no records\n"},
      {{write("\n \t\n\r\n", "blank.epd"), "--depth", "1"},
       1,
       "kestran-epd: " + (dir / "blank.epd").string() + " holds no records\n"},
  };
  for (const Case& c : cases) {
    const Program_run run = run_tool(KESTRAN_EPD_BINARY, c.arguments, dir);
    EXPECT_EQ(run.status, c.status) << c.errors;
    EXPECT_EQ(run.output, "") << c.errors;
    EXPECT_EQ(run.errors, c.errors);
  }
}

}  // namespace
