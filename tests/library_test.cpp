// The opening library: loading library files into positions and list orders, the exact error
// reports and exit status, the progress dots, the weighted choice, and the shipped openlibr.bok.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/forsyth.h"
#include "board/make_move.h"
#include "board/platform.h"
#include "console/library_loading.h"
#include "library/opening_library.h"
#include "movegen/fen.h"
#include "movegen/move_list.h"
#include "tests/support/test_support.h"

namespace {

using test_support::make_temp_dir;
using test_support::Program_run;
using test_support::run_game_in;

// ---- Fixtures and helpers.

// The example library: a comment line and nine entries with alternatives at several depths.
const char* const kExampleLibrary =
    "#A small opening library\n"
    "1 w e2e4 6\n"
    "1 b e7e5 5\n"
    "2 w g1f3 10\n"
    "2 b b8c6 10\n"
    "1 b c7c5 3\n"
    "2 w g1f3 10\n"
    "1 w d2d4 4\n"
    "1 b d7d5 8\n"
    "1 b g8f6 2\n";

// Writes `text` to a fresh file in the test's temporary directory and returns its path.
std::string write_library_file(const std::string& text) {
  static int serial = 0;
  const std::string path = ::testing::TempDir() + "kestran_library_" + std::to_string(getpid()) +
                           "_" + std::to_string(++serial) + ".bok";
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

int16_t square_of(const std::string& text, size_t at) {
  return int16_t(26 + 12 * (text[at] - 'a') + (text[at + 1] - '1'));
}

// The Forsyth code of the position reached from the initial one by the moves, as "e2e4 e7e5".
std::string code_after(const std::string& moves) {
  Board board;
  set_initial_position(board);
  std::istringstream words(moves);
  std::string move;
  while (words >> move) {
    const Move_elem elem{square_of(move, 0), square_of(move, 2), 0, nullptr, nullptr};
    make_move(board, elem);
  }
  char code[FORSYTH_SIZE];
  forsyth_code(board, code);
  return code;
}

std::string move_text(int16_t from, int16_t to) {
  auto square = [](int16_t s) {
    const int file = (s - 26) / 12;
    const int rank = (s - 26) % 12;
    return std::string{char('a' + file), char('1' + rank)};
  };
  return square(from) + square(to);
}

// The library moves of the position after `moves`, in list order, as "d2d4:4 e2e4:6"; empty
// when the library does not hold the position.
std::string library_moves(const Opening_library& library, const std::string& moves) {
  const Library_position* position = library.find_position(code_after(moves).c_str());
  if (position == nullptr) return "";
  std::string text;
  for (const Library_move* m = position->moves; m != nullptr; m = m->next) {
    if (!text.empty()) text += ' ';
    text += move_text(m->from, m->to) + ":" + std::to_string(m->probability);
  }
  return text;
}

int count_positions(const Library_position* node) {
  return node == nullptr ? 0 : 1 + count_positions(node->left) + count_positions(node->right);
}

// Every key in the tree is ordered against its ancestors as a search tree requires.
bool tree_is_ordered(const Library_position* node, const char* low, const char* high) {
  if (node == nullptr) return true;
  if (low != nullptr && std::strcmp(node->key, low) <= 0) return false;
  if (high != nullptr && std::strcmp(node->key, high) >= 0) return false;
  return tree_is_ordered(node->left, low, node->key) &&
         tree_is_ordered(node->right, node->key, high);
}

std::string start_capturing_stdout() {
  ::testing::internal::CaptureStdout();
  return "";
}

// A library read from a file as the console reads it, with what the reading wrote to standard
// output.
struct Loaded_library {
  std::string output;       // standard output while the file was read
  Opening_library library;  // the library read from it

  explicit Loaded_library(const std::string& path) : output(start_capturing_stdout()) {
    load_library_on_console(library, path.c_str());
    output = ::testing::internal::GetCapturedStdout();
  }
};

// The library read from a fresh file holding `text`.
Loaded_library load(const std::string& text) { return Loaded_library(write_library_file(text)); }

// Entries of one line from its half-move `first` (0 is White's first move) on: knights out and
// back, legal for as long as the line runs.
std::string knight_line(int first, int count) {
  const char* const shuffle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  std::string text;
  for (int i = first; i < first + count; ++i) {
    text += std::to_string(i / 2 + 1) + (i % 2 == 0 ? " w " : " b ") + shuffle[i % 4] + " 5\n";
  }
  return text;
}

// A regular expression matching exactly `text` (used for the whole standard error of a child).
std::string exactly(const std::string& text) {
  std::string pattern = "^";
  for (char c : text) {
    if (std::strchr(".[]()*+?{}|^$\\", c) != nullptr) pattern += '\\';
    pattern += c;
  }
  return pattern + "$";
}

// ---- Loading: positions and list orders.

TEST(LibraryLoading, ExampleFileGivesItsSixPositionsInListOrder) {
  const Loaded_library loaded = load(kExampleLibrary);
  EXPECT_EQ(loaded.output, "Reading opening library\n");  // nine entries: no dot

  const std::vector<std::pair<std::string, std::string>> expected = {
      {"", "d2d4:4 e2e4:6"},          // the start: d2d4 came second, so it is first
      {"e2e4", "c7c5:3 e7e5:5"},      // c7c5 is an alternative to e7e5
      {"e2e4 e7e5", "g1f3:10"},       // the first line goes on
      {"e2e4 e7e5 g1f3", "b8c6:10"},  // and ends here
      {"e2e4 c7c5", "g1f3:10"},       // the same move filed under another position
      {"d2d4", "g8f6:2 d7d5:8"},      // g8f6 is an alternative to d7d5
  };
  for (const auto& [moves, list] : expected) {
    EXPECT_EQ(library_moves(loaded.library, moves), list) << "after: " << moves;
  }
  EXPECT_EQ(count_positions(loaded.library.root), 6);
  EXPECT_TRUE(tree_is_ordered(loaded.library.root, nullptr, nullptr));
  // Lines end where the file stops them.
  EXPECT_EQ(library_moves(loaded.library, "e2e4 e7e5 g1f3 b8c6"), "");
  EXPECT_EQ(library_moves(loaded.library, "d2d4 d7d5"), "");
}

TEST(LibraryLoading, EntryLayoutsReadAlike) {
  // Each file holds White's 1 e2e4 (weight 6) and Black's 1 e7e5 (weight 5).
  const std::vector<std::string> layouts = {
      "1 w e2e4 6\n1 b e7e5 5\n",
      "1W E2E4 6\n1B E7E5 5\n",                       // capitals, no space after the number
      "1w e2e4 6 1b e7e5 5",                          // one line, no final line break
      "\t1 \t w\te2e4\t6\r\n\r\n  1 b\n e7e5\n 5\n",  // white space of every kind between fields
      "# opening\n#\n\n1 w e2e4 6 # king's pawn\n   # reply\n1 b e7e5 5\n# end",
      "1 w e2e4 +6\n1 b e7e5 05\n",  // a sign and a leading zero in the weight
  };
  for (const std::string& text : layouts) {
    const Loaded_library loaded = load(text);
    EXPECT_EQ(loaded.output, "Reading opening library\n") << text;
    EXPECT_EQ(library_moves(loaded.library, ""), "e2e4:6") << text;
    EXPECT_EQ(library_moves(loaded.library, "e2e4"), "e7e5:5") << text;
    EXPECT_EQ(count_positions(loaded.library.root), 2) << text;
  }
}

TEST(LibraryLoading, RepeatedMoveKeepsFirstWeightAndStillReadsItsContinuations) {
  const Loaded_library loaded = load(
      "1 w e2e4 6\n1 b e7e5 5\n2 w g1f3 7\n"
      "1 w e2e4 9\n1 b e7e5 1\n2 w f1c4 3\n"  // a second full line through the same moves
      "1 w e2e4 2\n1 b c7c5 4\n");
  EXPECT_EQ(library_moves(loaded.library, ""), "e2e4:6");
  EXPECT_EQ(library_moves(loaded.library, "e2e4"), "c7c5:4 e7e5:5");
  EXPECT_EQ(library_moves(loaded.library, "e2e4 e7e5"), "f1c4:3 g1f3:7");
}

TEST(LibraryLoading, TranspositionsShareOnePosition) {
  const Loaded_library loaded = load(
      "1 w g1f3 5\n1 b g8f6 5\n2 w c2c4 5\n2 b e7e6 4\n"
      "1 w c2c4 3\n1 b g8f6 5\n2 w g1f3 5\n2 b g7g6 2\n");
  EXPECT_EQ(library_moves(loaded.library, "g1f3 g8f6 c2c4"), "g7g6:2 e7e6:4");
  EXPECT_EQ(library_moves(loaded.library, "c2c4 g8f6 g1f3"), "g7g6:2 e7e6:4");
  EXPECT_EQ(count_positions(loaded.library.root), 6);  // the two move orders meet after three moves
}

TEST(LibraryLoading, NewStartsAndAlternativesFollowNumberAndSide) {
  // A line may start at any number; White's 2 again is an alternative to d2d4, played from the
  // start; Black's 1 matches no move of the line e2e4 e7e5, so it starts afresh from the initial
  // position, where White moves whatever the side letter says.
  const Loaded_library loaded = load(
      "2 w d2d4 5\n2 b d7d5 6\n3 w c2c4 7\n"
      "2 w e2e4 3\n2 b e7e5 2\n"
      "1 b g1f3 1\n");
  EXPECT_EQ(library_moves(loaded.library, ""), "g1f3:1 e2e4:3 d2d4:5");
  EXPECT_EQ(library_moves(loaded.library, "d2d4"), "d7d5:6");
  EXPECT_EQ(library_moves(loaded.library, "d2d4 d7d5"), "c2c4:7");
  EXPECT_EQ(library_moves(loaded.library, "e2e4"), "e7e5:2");
}

TEST(LibraryLoading, ProgressDotAfterEveryTenthLegalEntry) {
  // Knights out and back: any number of legal half-moves in one line.
  const char* const shuffle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  const std::map<int, std::string> dots = {{0, ""},    {9, ""},    {10, "."},  {19, "."},
                                           {20, ".."}, {25, ".."}, {30, "..."}};
  for (const auto& [entries, expected] : dots) {
    std::string text;
    for (int i = 0; i < entries; ++i) {
      text += std::to_string(i / 2 + 1) + (i % 2 == 0 ? " w " : " b ") + shuffle[i % 4] + " 5\n";
    }
    const Loaded_library loaded = load(text);
    EXPECT_EQ(loaded.output, "Reading opening library" + expected + "\n") << entries << " entries";
    EXPECT_EQ(loaded.library.entries_read, entries);
  }
}

// A line far longer than any call stack could follow move by move.
TEST(LibraryLoading, LineOfSeventyThousandHalfMovesLoads) {
  const std::string text = knight_line(0, 70000);
  const Loaded_library loaded = load(text);
  EXPECT_EQ(loaded.output, "Reading opening library" + std::string(7000, '.') + "\n");
  EXPECT_EQ(loaded.library.entries_read, 70000);
  EXPECT_EQ(count_positions(loaded.library.root), 4);  // the knights' round trip
  EXPECT_EQ(library_moves(loaded.library, "g1f3 g8f6 f3g1"), "f6g8:5");

  Opening_library from_memory;
  EXPECT_EQ(from_memory.load_text(text.data(), text.size(), nullptr).outcome,
            Library_outcome::loaded);
  EXPECT_EQ(from_memory.entries_read, 70000);
  EXPECT_EQ(count_positions(from_memory.root), 4);
}

// Alternatives deep in a long line are played from positions rebuilt from earlier ones.
TEST(LibraryLoading, AlternativesDeepInALongLine) {
  const Loaded_library loaded =
      load(knight_line(0, 100) +
           "36 w f3g5 3\n36 b f6g4 4\n"  // half-move 70, with knights on f3 and f6
           "17 b b8c6 2\n18 w f3g1 1\n"  // half-move 33, after the knight went to f3
           "1 w e2e4 7\n");              // a new start
  EXPECT_EQ(loaded.library.entries_read, 105);
  EXPECT_EQ(library_moves(loaded.library, ""), "e2e4:7 g1f3:5");
  EXPECT_EQ(library_moves(loaded.library, "g1f3"), "b8c6:2 g8f6:5");
  EXPECT_EQ(library_moves(loaded.library, "g1f3 g8f6"), "f3g5:3 f3g1:5");
  EXPECT_EQ(library_moves(loaded.library, "g1f3 g8f6 f3g5"), "f6g4:4");
  EXPECT_EQ(library_moves(loaded.library, "g1f3 b8c6"), "f3g1:1");
  EXPECT_EQ(count_positions(loaded.library.root), 6);
}

TEST(LibraryLoading, CommentsOnlyGiveAnEmptyLibraryAndTheProgressLine) {
  const Loaded_library loaded = load("# nothing here\n\n   \n# nor here");
  EXPECT_EQ(loaded.output, "Reading opening library\n");
  EXPECT_EQ(loaded.library.root, nullptr);
}

TEST(LibraryLoading, MissingFileGivesAnEmptyLibraryAndWritesNothing) {
  const Loaded_library loaded(::testing::TempDir() + "no_such_library.bok");
  EXPECT_EQ(loaded.output, "");
  EXPECT_EQ(loaded.library.root, nullptr);
}

// ---- Loading: errors end the program with status 1 and an exact report.

struct Error_case {
  const char* name;
  bool illegal_move;  // reported as an illegal move (else as a malformed entry)
  const char* file;
  const char* citation;  // the report after its fixed first part
};

const char* const kIllegal = "An illegal move was found in the openings file.\n";
const char* const kEntry =
    "There has been an error in the openings file.\nThe problem occurred at the following entry: ";

TEST(LibraryErrors, ReportExactTextAndExitWithStatusOne) {
  const Error_case cases[] = {
      // Illegal moves, and structure errors blamed on the entry before the one that broke it.
      {"illegal first move", true, "1 w e2e5 5\n",
       "Move number was: 1, probability was: 5.\nMove was: E2-E5\n"},
      {"illegal deep in a line", true, "1 w e2e4 6\n1 b e7e5 5\n2 w e1e3 4\n",
       "Move number was: 2, probability was: 4.\nMove was: E1-E3\n"},
      {"black's move while white is to move", true, "1 b e7e5 5\n",
       "Move number was: 1, probability was: 5.\nMove was: E7-E5\n"},
      {"castling through an attacked square", true,
       "1 w e2e4 5 1 b b7b6 5 2 w g1f3 5 2 b c8a6 5 3 w f1c4 5 3 b a6c4 5 4 w b1c3 5 "
       "4 b e7e6 5 5 w e1g1 5\n",
       "Move number was: 5, probability was: 5.\nMove was: E1-G1\n"},
      {"white 2 where black 1 is due", true, "1 w e2e4 6\n2 w d2d4 5\n",
       "Move number was: 1, probability was: 6.\nMove was: E2-E4\n"},
      {"black 2 where white 2 is due", true, "1 w e2e4 6\n1 b e7e5 5\n2 b d7d6 4\n",
       "Move number was: 1, probability was: 5.\nMove was: E7-E5\n"},
      {"a skipped full move", true, "1 w d2d4 3\n1 b d7d5 2\n3 w c2c4 1\n",
       "Move number was: 1, probability was: 2.\nMove was: D7-D5\n"},
      {"a move number past 32 bits is no continuation", true, "1 w e2e4 6\n4294967297 b e7e5 5\n",
       "Move number was: 1, probability was: 6.\nMove was: E2-E4\n"},
      // Entries that break the format, cited by their move field as far as it was read.
      {"weight 11", false, "1 w e2e4 11\n", "e2e4\n"},
      {"negative weight", false, "1 w e2e4 -1\n", "e2e4\n"},
      {"weight past 32 bits", false, "1 w e2e4 4294967301\n", "e2e4\n"},
      {"move number 0", false, "0 w e2e4 5\n", "e2e4\n"},
      {"no move number", false, "w e2e4 5\n", "e2e4\n"},
      {"bad side letter", false, "1 x e2e4 5\n", "e2e4\n"},
      {"bad file letter", false, "1 w i2e4 5\n", "i2e4\n"},
      {"bad rank digit", false, "1 w e2e9 5\n", "e2e9\n"},
      {"weight with no digits", false, "1 w e2e4 6\n1 b e7e5 x\n2 w g1f3 4\n", "e7e5\n"},
      {"weight missing before a comment", false, "1 w e2e4 6\n1 b e7e5\n# more\n", "e7e5\n"},
      {"weight missing at the end", false, "1 w e2e4 6\n1 b e7e5", "e7e5\n"},
      {"file ends in the move field", false, "1 w e2e4 6\n1 b e7", "e7\n"},
      {"file ends after the side", false, "1 w e2e4 6\n1 b ", "\n"},
      {"file ends after the number", false, "1 w e2e4 6\n2", "\n"},
  };
  for (const Error_case& error : cases) {
    const std::string path = write_library_file(error.file);
    const std::string report =
        (error.illegal_move ? kIllegal : kEntry) + std::string(error.citation);
    // The progress text of the dying child is not wanted on the test's output.
    EXPECT_EXIT(
        {
          if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
          Opening_library library;
          load_library_on_console(library, path.c_str());
        },
        ::testing::ExitedWithCode(1), exactly(report))
        << error.name;
    // The library itself only returns the report, from a file as from memory.
    Opening_library from_file;
    const Library_result by_file = from_file.load_file(path.c_str(), nullptr);
    EXPECT_EQ(by_file.outcome, Library_outcome::bad_file) << error.name;
    EXPECT_EQ(by_file.report, report) << error.name;
    Opening_library from_memory;
    const std::string text = error.file;
    const Library_result by_text = from_memory.load_text(text.data(), text.size(), nullptr);
    EXPECT_EQ(by_text.outcome, Library_outcome::bad_file) << error.name;
    EXPECT_EQ(by_text.report, report) << error.name;
  }
}

// ---- Lookup.

struct Seeded_draws {
  std::map<std::string, int> counts;  // chosen move -> times
  int misses = 0;                     // lookups that returned 0
};

Seeded_draws draw_many(const Opening_library& library, const Board& board, int draws) {
  Seeded_draws result;
  seed_random(12345);
  for (int i = 0; i < draws; ++i) {
    Move_elem* move = nullptr;
    if (lookup_library(library, board, &move) == 0) {
      EXPECT_EQ(move, nullptr);
      ++result.misses;
      continue;
    }
    EXPECT_EQ(move->value, 0);
    EXPECT_EQ(move->next, nullptr);
    ++result.counts[move_text(move->from, move->to)];
    free_move(move);
  }
  return result;
}

TEST(LibraryLookup, DrawsFollowTheListOrderOfTheWeights) {
  // Start position of the example: draws 1..4 give d2d4 (the head), 5..10 give e2e4.
  const Loaded_library loaded = load(kExampleLibrary);
  Board board;
  set_initial_position(board);
  for (unsigned seed = 1; seed <= 300; ++seed) {
    seed_random(seed);
    const int r = random_number() % 10 + 1;
    seed_random(seed);
    Move_elem* move = nullptr;
    ASSERT_EQ(lookup_library(loaded.library, board, &move), 1);
    EXPECT_EQ(move_text(move->from, move->to), r <= 4 ? "d2d4" : "e2e4") << "r = " << r;
    free_move(move);
  }
}

TEST(LibraryLookup, ChoicesAreInProportionToWeightsAndWeightZeroIsNeverChosen) {
  const Loaded_library loaded = load("1 w e2e4 6\n1 w d2d4 0\n1 w c2c4 3\n1 w g1f3 1\n");
  Board board;
  set_initial_position(board);
  const int draws = 20000;
  const Seeded_draws result = draw_many(loaded.library, board, draws);
  EXPECT_EQ(result.misses, 0);
  EXPECT_EQ(result.counts.count("d2d4"), 0u);
  const std::map<std::string, int> weights = {{"e2e4", 6}, {"c2c4", 3}, {"g1f3", 1}};
  for (const auto& [move, weight] : weights) {
    const auto found = result.counts.find(move);
    const int count = found == result.counts.end() ? 0 : found->second;
    EXPECT_NEAR(count, draws * weight / 10, draws / 50) << move;
  }
}

TEST(LibraryLookup, SingleMoveIsAlwaysChosen) {
  const Loaded_library loaded = load("1 w e2e4 0\n1 b c7c6 7\n");
  Board board;
  set_initial_position(board);
  const Move_elem e4{square_of("e2e4", 0), square_of("e2e4", 2), 0, nullptr, nullptr};
  make_move(board, e4);
  const Seeded_draws result = draw_many(loaded.library, board, 200);
  EXPECT_EQ(result.misses, 0);
  EXPECT_EQ(result.counts.at("c7c6"), 200);
}

TEST(LibraryLookup, UnknownOrAllZeroPositionsReturnNothing) {
  const Loaded_library loaded = load("1 w e2e4 0\n1 w d2d4 0\n1 b d7d5 4\n");
  const Loaded_library empty = load("");
  Board start;
  set_initial_position(start);
  Board black_to_move;  // the initial placement, but with Black to move: another position
  ASSERT_TRUE(read_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", black_to_move));
  Board outside;  // a position no line reaches
  ASSERT_TRUE(read_fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1", outside));

  const std::vector<std::pair<const Opening_library*, const Board*>> misses = {
      {&loaded.library, &start},
      {&loaded.library, &black_to_move},
      {&loaded.library, &outside},
      {&empty.library, &start}};
  for (const auto& [lib, board] : misses) {
    EXPECT_EQ(draw_many(*lib, *board, 20).misses, 20);
  }
}

// The library's key holds neither castling rights nor en passant: a move filed under the same
// placement is drawn only where it is legal on the Board itself.
TEST(LibraryLookup, MovesIllegalOnTheBoardAreNeverDrawn) {
  Opening_library library;
  Board filed;
  ASSERT_TRUE(read_fen("r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", filed));
  library.add_library_move(filed, test_support::sq("e8"), test_support::sq("g8"), 5);
  library.add_library_move(filed, test_support::sq("e8"), test_support::sq("c8"), 3);
  library.add_library_move(filed, test_support::sq("e8"), test_support::sq("d8"), 2);
  Board castles_only_filed;
  ASSERT_TRUE(read_fen("r3k2r/8/8/8/8/8/8/3K4 b kq - 0 1", castles_only_filed));
  library.add_library_move(castles_only_filed, test_support::sq("e8"), test_support::sq("g8"), 5);

  struct Case {
    const char* fen;                    // the placement of a filed position
    std::map<std::string, int> counts;  // draws of each move out of 1000
  };
  const Case cases[] = {
      {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", {{"e8g8", 500}, {"e8c8", 300}, {"e8d8", 200}}},
      {"r3k2r/8/8/8/8/8/8/4K3 b k - 0 1", {{"e8g8", 714}, {"e8d8", 286}}},
      {"r3k2r/8/8/8/8/8/8/4K3 b - - 0 1", {{"e8d8", 1000}}},
      {"r3k2r/8/8/8/8/8/8/3K4 b kq - 0 1", {{"e8g8", 1000}}},
      {"r3k2r/8/8/8/8/8/8/3K4 b q - 0 1", {}},  // nothing legal left: the search decides
  };
  for (const Case& c : cases) {
    Board board;
    ASSERT_TRUE(read_fen(c.fen, board));
    const Seeded_draws result = draw_many(library, board, 1000);
    EXPECT_EQ(result.misses, c.counts.empty() ? 1000 : 0) << c.fen;
    EXPECT_EQ(result.counts.size(), c.counts.size()) << c.fen;
    for (const auto& [move, count] : c.counts) {
      const auto found = result.counts.find(move);
      EXPECT_NEAR(found == result.counts.end() ? 0 : found->second, count, 50) << c.fen << move;
    }
  }
}

// ---- The shipped library.

const char* const kShippedLibrary = KESTRAN_SOURCE_DIR "/openlibr.bok";

TEST(ShippedLibrary, LoadsWithoutErrorIntoManyPositions) {
  const Loaded_library loaded(kShippedLibrary);
  EXPECT_EQ(loaded.output,
            "Reading opening library" + std::string(loaded.library.entries_read / 10, '.') + "\n");
  EXPECT_GT(loaded.library.entries_read, 500);
  EXPECT_GT(count_positions(loaded.library.root), 1000);
  EXPECT_TRUE(tree_is_ordered(loaded.library.root, nullptr, nullptr));

  // The main first moves of both sides are there, the main lines weighted highest.
  const std::string start = library_moves(loaded.library, "");
  for (const char* move : {"e2e4:10", "d2d4:9", "c2c4:", "g1f3:"}) {
    EXPECT_NE(start.find(move), std::string::npos) << start;
  }
  for (const char* reply : {"c7c5:10", "e7e5:", "e7e6:", "c7c6:"}) {
    EXPECT_NE(library_moves(loaded.library, "e2e4").find(reply), std::string::npos);
  }
  for (const char* reply : {"g8f6:10", "d7d5:"}) {
    EXPECT_NE(library_moves(loaded.library, "d2d4").find(reply), std::string::npos);
  }
}

TEST(ShippedLibrary, EveryDrawStaysInTheLibraryForTwelveHalfMoves) {
  const Loaded_library loaded(kShippedLibrary);
  for (unsigned seed = 1; seed <= 100; ++seed) {
    seed_random(seed);
    Board board;
    set_initial_position(board);
    std::string line;
    int half_moves = 0;
    Move_elem* move = nullptr;
    while (lookup_library(loaded.library, board, &move) == 1) {
      line += move_text(move->from, move->to) + " ";
      make_move(board, *move);
      free_move(move);
      ++half_moves;
      const char* why = nullptr;
      ASSERT_TRUE(board_is_consistent(board, &why)) << why << " after " << line;
    }
    EXPECT_GE(half_moves, 12) << "the library ends after: " << line;
  }
}

// ---- The built program reads openlibr.bok from its working directory while it starts.

// Runs the game with no input in a fresh directory holding `library` as openlibr.bok (none when
// null).
Program_run run_program(const char* library) {
  const std::string dir = make_temp_dir("kestran_library_");
  EXPECT_FALSE(dir.empty());
  if (dir.empty()) return {"", "", -1};
  if (library != nullptr) std::ofstream(dir + "/openlibr.bok") << library;
  const Program_run run = run_game_in(dir, "", 30);
  std::filesystem::remove_all(dir);
  return run;
}

TEST(ProgramStartUp, LibraryIsTheFirstOutputAndItsErrorsEndTheProgram) {
  const Program_run loaded = run_program(kExampleLibrary);
  EXPECT_EQ(loaded.status, 0);
  EXPECT_EQ(loaded.output.rfind("Reading opening library\n", 0), 0u) << loaded.output;
  EXPECT_EQ(loaded.errors, "");

  const Program_run absent = run_program(nullptr);
  EXPECT_EQ(absent.status, 0);
  EXPECT_EQ(absent.output.find("Reading opening library"), std::string::npos);
  EXPECT_EQ(absent.errors, test_support::NO_LIBRARY);

  const Program_run broken = run_program("1 w e2e4 6\n1 b e7e5 5\n2 w g1f3 10\n3 w f1c4 5\n");
  EXPECT_EQ(broken.status, 1);
  EXPECT_EQ(broken.output, "Reading opening library");  // no line break, no menu
  EXPECT_EQ(broken.errors,
            std::string(kIllegal) + "Move number was: 2, probability was: 10.\nMove was: G1-F3\n");
}

// A line of 70,000 half-moves is read at start-up like any other library.
TEST(ProgramStartUp, LongLineLoads) {
  const std::string text = knight_line(0, 70000);
  const Program_run run = run_program(text.c_str());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output.rfind("Reading opening library" + std::string(7000, '.') + "\n\n", 0), 0u);
  EXPECT_EQ(run.errors, "");
}

// The closed Ruy Lopez before Black castles, set up without Black's castling rights: the shipped
// library holds E8-G8 for this placement, but the computer must search instead.
TEST(ProgramStartUp, LibraryCastlingWithoutTheRightIsNotPlayed) {
  std::ifstream shipped(kShippedLibrary, std::ios::binary);
  std::stringstream library;
  library << shipped.rdbuf();
  const std::string dir = make_temp_dir("kestran_library_");
  ASSERT_FALSE(dir.empty());
  std::ofstream(dir + "/openlibr.bok", std::ios::binary) << library.str();
  const std::string set_up = "5\nb\nRNBQR1K1PP1P1PPP1BP2N6P4p2p3p1np1n4p1bpppr1bqk2r\ny\n";
  // Depth 2, the set-up with both of Black's rights refused (and granted), one move, quit.
  const Program_run refused =
      run_game_in(dir, "2\n2\n" + set_up + "n\nn\n0\nm.txt\nquit\n\n9\n", 60);
  const Program_run granted =
      run_game_in(dir, "2\n2\n" + set_up + "y\ny\n0\nm.txt\nquit\n\n9\n", 60);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(refused.status, 0);
  EXPECT_EQ(refused.output.find("My move is E8-G8"), std::string::npos);
  EXPECT_NE(refused.output.find("Please wait, I'm thinking..."), std::string::npos);
  EXPECT_NE(refused.output.find("My move is "), std::string::npos);
  EXPECT_NE(granted.output.find("My move is E8-G8 with a value of 0"), std::string::npos);
}

}  // namespace
