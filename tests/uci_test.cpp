// Sessions of the built UCI engine: the handshake and options, positions from FEN and from moves
// (castling rights, en passant, under-promotion, repetition), every form of `go`, the answers
// while a search runs, the end of the input, every kind of bad input, and agreement with the
// console's computer at a fixed depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "board/attacks.h"
#include "board/make_move.h"
#include "eval/strong_eval.h"
#include "movegen/fen.h"
#include "movegen/move_array.h"
#include "search/parameters.h"
#include "tests/support/test_support.h"

namespace {

using test_support::make_temp_dir;
using test_support::now_ms;
using test_support::Program_run;
using test_support::Program_session;
using test_support::run_game_in;

constexpr int64_t ANSWER_MS = 10000;  // generous bound for an answer that should come at once

// The engine under test is built with a sanitizer: it runs several times slower, needs far more
// address space than any limit allows, and several times the memory of its tables.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

// The words of a line.
std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

// The value of `key` in an info line ("nodes" -> "5786"), empty when absent.
std::string field(const std::string& line, const std::string& key) {
  const std::vector<std::string> words = words_of(line);
  for (size_t i = 0; i + 1 < words.size(); ++i)
    if (words[i] == key) return words[i + 1];
  return "";
}

// The engine in a fresh empty folder (no library there unless a test puts one).
class Uci : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir("kestran_uci_");
    ASSERT_FALSE(dir_.empty());
  }
  // The engine writes nothing on standard error (no sanitizer report either).
  void TearDown() override {
    engine_.reset();
    EXPECT_EQ(test_support::read_file(dir_ + "/errors.txt"), "");
    std::filesystem::remove_all(dir_);
  }
  Program_session& engine() {
    if (!engine_) engine_ = std::make_unique<Program_session>(binary_, dir_);
    return *engine_;
  }
  // Sends the line and then `isready`; returns what came before `readyok`.
  std::vector<std::string> ask(const std::string& line) {
    engine().send(line);
    engine().send("isready");
    std::vector<std::string> lines = engine().read_until("readyok", ANSWER_MS);
    if (!lines.empty()) lines.pop_back();
    return lines;
  }
  // Sends the position and the go line; returns everything up to and including bestmove.
  std::vector<std::string> search(const std::string& position, const std::string& go) {
    engine().send(position);
    engine().send(go);
    return engine().read_until("bestmove", 60000);
  }
  // The engine without its library.
  void without_book() { EXPECT_TRUE(ask("setoption name OwnBook value false").empty()); }
  // The console's search, whose node counts are the positions it evaluated.
  void classic() { EXPECT_TRUE(ask("setoption name Search value Classic").empty()); }

  std::string binary_ = KESTRAN_UCI_BINARY;  // the program under test
  std::string dir_;
  std::unique_ptr<Program_session> engine_;
};

// The last info line with a depth among the lines, empty when none.
std::string last_depth_line(const std::vector<std::string>& lines) {
  for (size_t i = lines.size(); i-- > 0;)
    if (lines[i].rfind("info depth ", 0) == 0) return lines[i];
  return "";
}

// The move of the bestmove line that ends the lines.
std::string best_move(const std::vector<std::string>& lines) {
  if (lines.empty() || lines.back().rfind("bestmove ", 0) != 0) return "";
  return words_of(lines.back())[1];
}

// ---- Handshake and options.

TEST_F(Uci, HandshakeListsTheOptionsAndAnswersReady) {
  engine().send("uci");
  const std::vector<std::string> lines = engine().read_until("uciok", ANSWER_MS);
  std::vector<std::string> expected = {
      "id name Kestran " KESTRAN_VERSION,
      "id author the Kestran developers",
      "option name OwnBook type check default true",
      "option name BookFile type string default openlibr.bok",
      "option name Move Overhead type spin default 50 min 0 max 5000",
      "option name Seed type spin default 0 min 0 max 2147483647",
      "option name Hash type spin default 6 min 1 max 1024",
      "option name Threads type spin default 1 min 1 max " +
          std::to_string(std::max(1u, std::thread::hardware_concurrency())),
      "option name Search type combo default Strong var Strong var Classic",
      "option name Ponder type check default false",
      "option name MultiPV type spin default 1 min 1 max 16",
      "option name Clear Hash type button",
      "option name UCI_LimitStrength type check default false",
      "option name UCI_Elo type spin default 1900 min 1400 max 1900",
      "uciok"};
#ifdef KESTRAN_TUNE
  // Built for tuning, the engine lists the search's parameters after its own options.
  for (const strong::Parameter_row& row : strong::PARAMETER_ROWS)
    expected.insert(expected.end() - 1,
                    "option name " + std::string(row.name) + " type spin default " +
                        std::to_string(row.default_value) + " min " + std::to_string(row.minimum) +
                        " max " + std::to_string(row.maximum));
#endif
  EXPECT_EQ(lines, expected);
  // No library in the folder, but the build tree's beside the program: nothing to say.
  EXPECT_TRUE(ask("ucinewgame").empty());
  engine().send("quit");
  EXPECT_EQ(engine().wait_exit(ANSWER_MS), 0);
}

TEST_F(Uci, GoodOptionsAreTakenSilently) {
  for (const char* line :
       {"setoption name BookFile value <empty>", "setoption name OwnBook value false",
        "setoption name ownbook value true", "setoption name Move Overhead value 0",
        "setoption name Move Overhead value 5000", "setoption name Seed value 0",
        "setoption name Seed value 2147483647", "setoption name Hash value 1",
        "setoption name Hash value 12", "setoption name OWNBOOK value FALSE",
        "setoption name OwnBook value True"})
    EXPECT_TRUE(ask(line).empty()) << line;
  // The bigger table still searches.
  without_book();
  const std::vector<std::string> lines = search("position startpos", "go depth 4");
  EXPECT_EQ(field(last_depth_line(lines), "depth"), "4");
}

// Every kind of bad input gives one info string line, and the position stays the last good one:
// White's king on a1 in check from the queen on b2 has the single move a1b2.
TEST_F(Uci, BadInputGivesOneInfoLineAndKeepsThePosition) {
  without_book();
  const std::string good = "position fen k7/8/8/8/8/8/2q5/K7 b - - 0 1 moves c2b2";
  EXPECT_TRUE(ask(good).empty());
  const std::vector<std::string> bad = {
      // unknown commands
      "hello",
      "gooo depth 3",
      // options
      "setoption",
      "setoption OwnBook value true",
      "setoption name NoSuchOption value 1",
      "setoption name OwnBook value maybe",
      "setoption name Move Overhead value -1",
      "setoption name Move Overhead value 5001",
      "setoption name Seed value 2147483648",
      "setoption name Hash value 0",
      "setoption name Hash value 1025",
      "setoption name Hash value lots",
      "setoption name BookFile",
      // garbled position lines
      "position",
      "position start",
      "position startpos e2e4",
      "position fen",
      "position fen moves e2e4",
      // FENs that are not playable or break the field syntax
      "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
      "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQxq - 0 1",
      "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e9 0 1",
      "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - -3 1",
      "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 zero",
      "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq - 0 1",
      "position fen rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "position fen 4k3/8/8/8/8/8/8/4KK2 w - - 0 1",   // two white kings
      "position fen 4k3/8/8/8/8/8/8/8 w - - 0 1",      // no white king
      "position fen 4k3/4Q3/8/8/8/8/8/4K3 w - - 0 1",  // the side not to move in check
      "position fen 4k3/8/8/8/8/8/8/P3K3 w - - 0 1",   // a pawn on the first rank
      // unparsable or illegal moves (the position before the bad move stays)
      "position fen k7/8/8/8/8/8/2q5/K7 b - - 0 1 moves c2b2 a1a2",
      "position fen k7/8/8/8/8/8/2q5/K7 b - - 0 1 moves c2b2 a1",
      "position fen k7/8/8/8/8/8/2q5/K7 b - - 0 1 moves c2b2 a1b2k",
      "position fen k7/8/8/8/8/8/2q5/K7 b - - 0 1 moves c2b2 a1b2q",
      "position fen k7/8/8/8/8/8/2q5/K7 b - - 0 1 moves c2b2 b2b1",
  };
  for (const std::string& line : bad) {
    const std::vector<std::string> lines = ask(line);
    ASSERT_EQ(lines.size(), 1u) << line;
    EXPECT_EQ(lines[0].rfind("info string ", 0), 0u) << line << " -> " << lines[0];
  }
  const std::vector<std::string> lines = search("isready", "go depth 3");
  EXPECT_EQ(best_move(lines), "a1b2");
}

// A go line that cannot be read is refused with one line that names the word, and no search
// starts (stop then brings no bestmove); a number too long for its field stands for the largest
// value, and such a line searches without a word about it.
TEST_F(Uci, GoThatCannotBeReadIsRefused) {
  without_book();
  EXPECT_TRUE(ask("position startpos").empty());
  struct Case {
    const char* go;
    const char* answer;
  };
  const Case cases[] = {
      {"go wtime", "go refused: wtime needs a number"},
      {"go wtime 1000 btime", "go refused: btime needs a number"},
      {"go depth x", "go refused: depth needs a number"},
      {"go movetime 12ms", "go refused: movetime needs a number"},
      {"go nodes depth 3", "go refused: nodes needs a number"},
      {"go mate 0", "go refused: mate takes at least 1, not 0"},
      {"go mate -1", "go refused: mate takes at least 1, not -1"},
      {"go depth -1", "go refused: depth takes at least 0, not -1"},
      {"go movestogo 0 wtime 1000", "go refused: movestogo takes at least 1, not 0"},
      {"go perft 3", "go refused: unknown word perft"},
      {"go depth 2 sideways wtime", "go refused: unknown word sideways"},
      {"go infinite forever", "go refused: unknown word forever"},
      {"go searchmoves", "go refused: searchmoves without moves"},
      {"go searchmoves depth 3", "go refused: searchmoves without moves"},
      {"go searchmoves e2e9", "go refused: searchmoves without moves"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ask(c.go), std::vector<std::string>{std::string("info string ") + c.answer}) << c.go;
  EXPECT_TRUE(ask("stop").empty());
  for (const char* go : {"go movetime 100 depth 99999999999999999999999",
                         "go nodes 123456789012345678901234567890 movetime 100",
                         "go wtime 99999999999999999999 btime 99999999999999999999 movetime 100",
                         "go movetime 100 mate 000000000000000000000000000001"}) {
    const std::vector<std::string> lines = search("position startpos", go);
    for (const std::string& line : lines) EXPECT_NE(line.rfind("info string", 0), 0u) << line;
    EXPECT_TRUE(ask("position startpos moves " + best_move(lines)).empty()) << go;
  }
}

TEST_F(Uci, LinesOfAnyLengthAreHandled) {
  without_book();
  std::string moves = "position startpos moves";
  for (int i = 0; i < 200; ++i) moves += " g1f3 g8f6 f3g1 f6g8";
  EXPECT_TRUE(ask(moves).empty());
  const std::vector<std::string> long_word = ask(std::string(1 << 20, 'x'));
  ASSERT_EQ(long_word.size(), 1u);
  EXPECT_LT(long_word[0].size(), 300u);
  EXPECT_EQ(best_move(search("isready", "go depth 2")).size(), 4u);
}

// Input that is not text is echoed as text: every control byte and every byte outside ASCII
// shows as '?', so that the info line is one plain line.
TEST_F(Uci, EchoesOfBinaryInputArePlainText) {
  struct Case {
    std::string input;
    const char* answer;
  };
  const Case cases[] = {
      {std::string("a\0b", 3), "info string unknown command: a?b"},
      {"\x01\x7f\xff\x1b[2J", "info string unknown command: ????[2J"},
      {"\xc3\xa9"
       "checs",
       "info string unknown command: ??checs"},
      {"setoption name OwnBook value \x07",
       "info string setoption: OwnBook takes true or false, not '?'"},
      {"position startpos moves e2e4\x08", "info string position: bad move text e2e4?"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = ask(c.input);
    ASSERT_EQ(lines.size(), 1u) << c.answer;
    EXPECT_EQ(lines[0], c.answer);
  }
}

// ---- Positions.

// A search of depth 1 evaluates each legal move once (none of these gives check, which would be
// searched deeper), so its node count is the number of moves: castling rights and en passant
// squares show in it, from a FEN and from moves.
TEST_F(Uci, CastlingRightsAndEnPassantCountAsMoves) {
  without_book();
  classic();
  struct Case {
    const char* position;
    const char* moves;  // legal moves of the side to move
  };
  const Case cases[] = {
      {"position fen r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", "25"},
      {"position fen r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w Kq - 0 1", "24"},
      {"position fen r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w - - 0 1", "23"},
      {"position fen r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq - 0 1", "25"},
      {"position fen r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQk - 0 1", "24"},
      {"position fen r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1 moves h1g1 h8g8 g1h1 g8h8",
       "24"},
      {"position fen r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1 moves e1f1 e8f8 f1e1 f8e8",
       "23"},
      {"position fen 4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "7"},
      {"position fen 4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", "6"},
      {"position fen 4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1 moves d7d5", "7"},
      {"position fen 4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1 moves d7d5 e1d1 e8d8", "6"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = search(c.position, "go depth 1");
    EXPECT_EQ(field(last_depth_line(lines), "nodes"), c.moves) << c.position;
  }
  // The same position from moves and from its FEN searches alike, and differently without the
  // en passant square; the capture itself, played as a move, takes the pawn.
  const std::string from_moves =
      last_depth_line(search("position startpos moves e2e4 d7d5 e4e5 f7f5", "go depth 3"));
  const std::string from_fen = last_depth_line(search(
      "position fen rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "go depth 3"));
  const std::string without = last_depth_line(search(
      "position fen rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3", "go depth 3"));
  EXPECT_EQ(field(from_moves, "nodes"), field(from_fen, "nodes"));
  EXPECT_EQ(field(from_moves, "cp"), field(from_fen, "cp"));
  EXPECT_NE(field(from_moves, "nodes"), field(without, "nodes"));
  const std::vector<std::string> after =
      search("position startpos moves e2e4 d7d5 e4e5 f7f5 e5f6", "go depth 1");
  EXPECT_EQ(field(last_depth_line(after), "nodes"), "29") << "Black after exf6 e.p.";
}

// What the strong search learns (its table and its move statistics) is kept from one go to the
// next, and forgotten by ucinewgame and by Clear Hash: the same search then repeats a fresh
// engine's node count.
TEST_F(Uci, UcinewgameAndClearHashForgetWhatTheSearchLearnt) {
  without_book();
  const std::string position =
      "position fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1";
  const std::string fresh = field(last_depth_line(search(position, "go depth 9")), "nodes");
  ASSERT_FALSE(fresh.empty());
  EXPECT_NE(field(last_depth_line(search(position, "go depth 9")), "nodes"), fresh);
  for (const char* forget : {"ucinewgame", "setoption name Clear Hash"}) {
    search(position, "go depth 9");
    EXPECT_TRUE(ask(forget).empty()) << forget;
    EXPECT_EQ(field(last_depth_line(search(position, "go depth 9")), "nodes"), fresh) << forget;
  }
}

// An opponent's under-promotion holds the chosen piece: the search sees the same as from a FEN
// with that piece on the square.
TEST_F(Uci, UnderPromotionHoldsTheChosenPiece) {
  without_book();
  classic();
  struct Case {
    const char* moves;
    const char* fen;
  };
  const Case cases[] = {
      {"position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1 moves a7a8n", "N7/7k/8/8/8/8/8/K7 b - - 0 1"},
      {"position fen 1r6/P6k/8/8/8/8/8/K7 w - - 0 1 moves a7b8b", "1B6/7k/8/8/8/8/8/K7 b - - 0 1"},
      {"position fen k7/8/8/8/8/8/p6K/8 b - - 0 1 moves a2a1r", "k7/8/8/8/8/8/7K/r7 w - - 0 1"},
      {"position fen k7/8/8/8/8/8/p6K/8 b - - 0 1 moves a2a1q", "k7/8/8/8/8/8/7K/q7 w - - 0 1"},
  };
  for (const Case& c : cases) {
    const std::string played = last_depth_line(search(c.moves, "go depth 4"));
    const std::string set_up =
        last_depth_line(search(std::string("position fen ") + c.fen, "go depth 4"));
    EXPECT_EQ(field(played, "score"), field(set_up, "score")) << c.moves;
    EXPECT_EQ(words_of(played)[4], words_of(set_up)[4]) << c.moves;
    EXPECT_EQ(field(played, "nodes"), field(set_up, "nodes")) << c.moves;
  }
}

// A position seen twice through the moves list is a draw to enter again: Black, a queen down,
// takes the repetition at once.
TEST_F(Uci, RepetitionThroughTheMovesListIsADraw) {
  without_book();
  classic();
  const std::string fen = "position fen 6nk/8/8/8/8/8/8/K2Q4 w - - 0 1";
  const std::string repeated = fen + " moves d1d2 g8f6 d2d1 f6g8 d1d2 g8f6 d2d1";
  const std::vector<std::string> lines = search(repeated, "go depth 1");
  EXPECT_EQ(field(last_depth_line(lines), "cp"), "0");
  EXPECT_EQ(best_move(lines), "f6g8");
  const std::vector<std::string> fresh =
      search("position fen 7k/8/5n2/8/8/8/8/K2Q4 b - - 0 1", "go depth 1");
  EXPECT_LT(std::stoi(field(last_depth_line(fresh), "cp")), -500);
}

// ---- Searching.

TEST_F(Uci, NoLegalMoveGivesTheNullMove) {
  without_book();
  EXPECT_EQ(best_move(search("position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "go depth 3")),
            "0000");  // mated
  EXPECT_EQ(best_move(search("position fen 7k/8/6QK/8/8/8/8/8 b - - 0 1", "go movetime 100")),
            "0000");  // stalemate
}

TEST_F(Uci, MateIsReportedInMoves) {
  without_book();
  const std::vector<std::string> lines =
      search("position fen 7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", "go depth 5");
  EXPECT_EQ(field(last_depth_line(lines), "mate"), "1");
  EXPECT_EQ(best_move(lines), "f1f8");
}

// Every form of go ends with a legal bestmove in time; the move is checked by playing it.
TEST_F(Uci, EveryGoFormEndsWithALegalMove) {
  without_book();
  const std::string position = "position startpos moves e2e4 c7c5 g1f3 d7d6";
  struct Case {
    const char* go;
    int64_t most_ms;  // the bestmove comes within this: the clock given, or the move time with
                      // room for a loaded machine
  };
  const Case cases[] = {
      {"go depth 3", 20000},
      {"go nodes 20000", 20000},
      {"go movetime 300", 600},
      {"go wtime 2000 btime 2000", 2000},
      {"go wtime 100 btime 100", 100},
      {"go wtime 0 btime 0", 200},
      {"go wtime 3000 btime 3000 winc 100 binc 100", 3000},
      {"go wtime 5000 btime 5000 movestogo 2", 5000},
      {"go wtime 60000 btime 60000 movestogo 40 depth 2", 5000},
      {"go btime 100 wtime 100000 winc 0 binc 0 movetime 200", 500},
  };
  for (const Case& c : cases) {
    engine().send(position);
    const int64_t start = now_ms();
    engine().send(c.go);
    const std::vector<std::string> lines = engine().read_until("bestmove", 60000);
    const int64_t took = now_ms() - start;
    EXPECT_LE(took, c.most_ms) << c.go;
    const std::string move = best_move(lines);
    ASSERT_EQ(move.size(), 4u) << c.go;
    for (const std::string& line : lines)
      EXPECT_EQ(line.rfind("info ", 0) == 0 || line.rfind("bestmove ", 0) == 0, true) << line;
    EXPECT_TRUE(ask(position + " " + move).empty()) << c.go << ": " << move;
  }
  // The node limit holds to within one interval of the stop test.
  const std::vector<std::string> lines = search(position, "go nodes 20000");
  for (const std::string& line : lines)
    if (line.rfind("info depth", 0) == 0) {
      EXPECT_LE(std::stoll(field(line, "nodes")), 20000 + 4096);
    }
}

// A clock already run out, a move time of nothing or less, depth 0 and nodes 0 ask for the least
// search, never for one without end: a legal bestmove comes at once, the line taken silently.
TEST_F(Uci, ExhaustedLimitsAnswerAtOnce) {
  without_book();
  const std::string position = "position startpos moves e2e4 c7c5 g1f3 d7d6";
  for (const char* go :
       {"go wtime -100 btime -100", "go wtime -1 btime 60000 winc 1000", "go movetime -5",
        "go movetime 0", "go depth 0", "go nodes 0", "go depth 0 nodes 0 wtime 60000"}) {
    engine().send(position);
    const int64_t start = now_ms();
    engine().send(go);
    const std::vector<std::string> lines = engine().read_until("bestmove", ANSWER_MS);
    EXPECT_LE(now_ms() - start, 2000) << go;
    const std::string move = best_move(lines);
    ASSERT_EQ(move.size(), 4u) << go;
    for (const std::string& line : lines)
      EXPECT_NE(line.rfind("info string", 0), 0u) << go << ": " << line;
    EXPECT_TRUE(ask(position + " " + move).empty()) << go << ": " << move;
  }
}

// While a search runs: isready at once, a second go refused, stop answered within 100 ms.
TEST_F(Uci, StopAndIsreadyDuringAnInfiniteSearch) {
  without_book();
  engine().send("position startpos moves d2d4 d7d5");
  engine().send("go infinite");
  usleep(300000);
  int64_t start = now_ms();
  engine().send("isready");
  std::vector<std::string> lines = engine().read_until("readyok", ANSWER_MS);
  EXPECT_LE(now_ms() - start, 100);
  lines.pop_back();
  for (const std::string& line : lines) EXPECT_EQ(line.rfind("info", 0), 0u) << line;
  EXPECT_EQ(ask("go depth 1").back(), "info string go refused: a search is running");
  EXPECT_EQ(ask("position startpos").back(), "info string position refused: a search is running");
  start = now_ms();
  engine().send("stop");
  lines = engine().read_until("bestmove", ANSWER_MS);
  EXPECT_LE(now_ms() - start, 100);
  // The position of the search stayed: its move is legal there.
  EXPECT_TRUE(ask("position startpos moves d2d4 d7d5 " + best_move(lines)).empty());
}

// An infinite search that runs out of moves to think about still waits for stop.
TEST_F(Uci, InfiniteWaitsForStop) {
  without_book();
  engine().send("position fen 7k/8/6K1/8/8/8/8/5Q2 w - - 0 1");
  engine().send("go infinite");
  std::string line;
  std::vector<std::string> seen;
  while (engine().read_line(&line, 500)) seen.push_back(line);
  for (const std::string& l : seen) EXPECT_NE(l.rfind("bestmove", 0), 0u) << l;
  engine().send("stop");
  EXPECT_EQ(best_move(engine().read_until("bestmove", ANSWER_MS)), "f1f8");
}

// quit and the end of the input end the program with status 0, also in the middle of a search,
// and while a search that has reached its depth waits for ponderhit or stop.
TEST_F(Uci, QuitAndEndOfInputDuringASearch) {
  for (const char* go : {"go infinite", "go ponder depth 2"})
    for (const char* end : {"quit", ""}) {
      engine_.reset();
      EXPECT_EQ(test_support::read_file(dir_ + "/errors.txt"), "");
      engine().send("setoption name OwnBook value false");
      engine().send("position startpos");
      engine().send(go);
      usleep(200000);
      const int64_t start = now_ms();
      if (*end != 0)
        engine().send(end);
      else
        engine().close_input();
      EXPECT_EQ(engine().wait_exit(ANSWER_MS), 0) << go << ", " << (*end ? end : "end of input");
      EXPECT_LE(now_ms() - start, 1000) << go << ", " << (*end ? end : "end of input");
    }
}

// ---- The library.

TEST_F(Uci, LibraryMovesAndBookFiles) {
  // 1. The shipped library in the working directory gives book moves.
  std::filesystem::copy_file(std::string(KESTRAN_SOURCE_DIR) + "/openlibr.bok",
                             dir_ + "/openlibr.bok");
  std::vector<std::string> lines = search("position startpos", "go wtime 60000 btime 60000");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "info string book move");
  // 2. A file that cannot be read: one line when the engine gets ready, then searches.
  EXPECT_EQ(ask("setoption name BookFile value missing book.bok"),
            std::vector<std::string>{"info string no book: cannot open missing book.bok"});
  lines = search("position startpos", "go depth 2");
  EXPECT_EQ(field(last_depth_line(lines), "depth"), "2");
  // A name is taken as typed, two blanks in a row and all, with the line's end (CR LF too) cut.
  std::filesystem::copy_file(std::string(KESTRAN_SOURCE_DIR) + "/openlibr.bok",
                             dir_ + "/my  book.bok");
  EXPECT_TRUE(ask("setoption name BookFile value my  book.bok \r").empty());
  lines = search("position startpos", "go wtime 60000 btime 60000");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "info string book move");
  // 3. A broken file: one line, and the engine plays on.
  std::ofstream(dir_ + "/broken.bok") << "1 w e2e4 5\n1 b zzzz 5\n";
  const std::vector<std::string> broken = ask("setoption name BookFile value broken.bok");
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_EQ(broken[0],
            "info string no book: There has been an error in the openings file. "
            "The problem occurred at the following entry: zzzz");
  lines = search("position startpos", "go depth 2");
  EXPECT_EQ(field(last_depth_line(lines), "depth"), "2");
}

// The library from the working folder first, else from the build tree's data folder beside the
// program; a program with neither says so once and plays on.
TEST_F(Uci, DefaultLibraryIsFoundBesideTheProgramOrSaidMissing) {
  EXPECT_EQ(search("position startpos", "go depth 3")[0], "info string book move");
  engine_.reset();
  binary_ = dir_ + "/kestran-uci";
  std::filesystem::copy_file(KESTRAN_UCI_BINARY, binary_);
  EXPECT_EQ(ask("isready"),
            std::vector<std::string>{"info string no book: openlibr.bok is "
                                     "neither in the working folder nor installed"});
  EXPECT_TRUE(ask("isready").empty());
  const std::vector<std::string> lines = search("position startpos", "go depth 2");
  EXPECT_EQ(field(last_depth_line(lines), "depth"), "2");
}

// A folder by the library's name is no library: the default looks further, a folder named by
// BookFile is reported.
TEST_F(Uci, AFolderIsNoLibrary) {
  std::filesystem::create_directory(dir_ + "/openlibr.bok");
  std::filesystem::create_directory(dir_ + "/books");
  EXPECT_EQ(search("position startpos", "go depth 3")[0], "info string book move");
  EXPECT_EQ(ask("setoption name BookFile value books"),
            std::vector<std::string>{"info string no book: cannot open books"});
  const std::vector<std::string> lines = search("position startpos", "go depth 2");
  EXPECT_EQ(field(last_depth_line(lines), "depth"), "2");
}

// The same seed gives the same book choices in another session.
TEST_F(Uci, SeedMakesChoicesReproducible) {
  std::filesystem::copy_file(std::string(KESTRAN_SOURCE_DIR) + "/openlibr.bok",
                             dir_ + "/openlibr.bok");
  std::vector<std::string> runs[2];
  for (std::vector<std::string>& moves : runs) {
    engine_.reset();
    EXPECT_TRUE(ask("setoption name Seed value 12345").empty());
    for (int game = 0; game < 6; ++game) {
      EXPECT_TRUE(ask("ucinewgame").empty());
      moves.push_back(best_move(search("position startpos", "go depth 3")));
      moves.push_back(best_move(search("position startpos moves e2e4", "go depth 3")));
    }
  }
  EXPECT_EQ(runs[0], runs[1]);
}

// ---- Agreement with the console's computer.

// The console's computer at the given depth on a position set up through its dialogue, in an
// empty folder (no library): the value and the positions evaluated of its move.
struct Console_move {
  std::string value;
  std::string positions;
};
Console_move console_move(const std::string& side, const std::string& code,
                          const std::string& castling, int depth, bool computer_white) {
  const std::string dir = make_temp_dir("kestran_uci_console_");
  const std::string input = "5\n" + side + "\n" + code + "\ny\n" + castling + "2\n" +
                            std::to_string(depth) + "\n" + (computer_white ? "3\n" : "") +
                            "0\ngame.txt\nquit\n9\n";
  const Program_run run = run_game_in(dir, input, 120);
  std::filesystem::remove_all(dir);
  Console_move result;
  const size_t pos = run.output.find("Pos: ");
  const size_t value = run.output.find("with a value of ");
  if (pos == std::string::npos || value == std::string::npos) {
    ADD_FAILURE() << run.output;
    return result;
  }
  result.positions = words_of(run.output.substr(pos + 5, 20))[0];
  result.value = words_of(run.output.substr(value + 16, 20))[0];
  return result;
}

TEST_F(Uci, DepthSearchAgreesWithTheConsole) {
  without_book();
  classic();
  struct Case {
    const char* fen;
    const char* side;      // the console's side letter
    const char* code;      // the console's Forsyth code of the squares
    const char* castling;  // the answers to its castling questions
    int depth;
  };
  const Case cases[] = {
      {"r3k2r/ppp2ppp/2n1bn2/3pp3/3PP3/2N1BN2/PPP2PPP/R3K2R w KQkq - 0 8", "W",
       "R3K2RPPP2PPP2N1BN5PP6pp5n1bn2ppp2pppr3k2r", "y\ny\ny\ny\n", 4},
      {"r3k2r/ppp2ppp/2n1bn2/3pp3/3PP3/2N1BN2/PPP2PPP/R3K2R b Qk - 0 8", "B",
       "R3K2RPPP2PPP2N1BN5PP6pp5n1bn2ppp2pppr3k2r", "y\nn\nn\ny\n", 4},
      {"8/5pk1/6p1/8/3R4/6P1/5PK1/3r4 w - - 0 1", "W", "3r9PK7P4R18p6pk", "", 6},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", "B",
       "RNBQKBNRPPPP1PPP12P19pppppppprnbqkbnr", "y\ny\ny\ny\n", 5},
  };
  for (const Case& c : cases) {
    const Console_move console =
        console_move(c.side, c.code, c.castling, c.depth, std::string(c.side) == "W");
    const std::vector<std::string> lines =
        search(std::string("position fen ") + c.fen, "go depth " + std::to_string(c.depth));
    const std::string line = last_depth_line(lines);
    EXPECT_EQ(field(line, "depth"), std::to_string(c.depth)) << c.fen;
    EXPECT_EQ(field(line, "cp"), console.value) << c.fen;
    EXPECT_EQ(field(line, "nodes"), console.positions) << c.fen;
  }
}

}  // namespace

// Four workers keep every rule of one: a legal move within the clock for each go form, stop at
// once during an infinite search, the same value as one worker where the best value is unique,
// and a Threads value out of range refused.
TEST_F(Uci, FourThreadsKeepTheRulesOfOne) {
  without_book();
  struct Unique {
    const char* position;  // the best value is unique here
    const char* go;
  };
  const Unique unique[] = {
      {"position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "go depth 4"},  // mate in one
      {"position fen r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 0 1",
       "go depth 4"},                                                           // Qxf7 mate
      {"position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6", "go depth 5"},  // quiet
  };
  std::vector<std::string> one_thread;
  for (const Unique& u : unique)
    one_thread.push_back(field(last_depth_line(search(u.position, u.go)), "score"));
  EXPECT_TRUE(ask("setoption name Threads value 4").empty());
  for (size_t i = 0; i < std::size(unique); ++i) {
    const std::vector<std::string> lines = search(unique[i].position, unique[i].go);
    EXPECT_EQ(field(last_depth_line(lines), "score"), one_thread[i]) << unique[i].position;
    const std::string played = std::string(unique[i].position) +
                               (std::strstr(unique[i].position, " moves ") ? " " : " moves ") +
                               best_move(lines);
    EXPECT_TRUE(ask(played).empty()) << played;
  }
  const std::string position = "position startpos moves e2e4 c7c5 g1f3 d7d6";
  for (const char* go : {"go movetime 300", "go wtime 2000 btime 2000", "go nodes 50000"}) {
    engine().send(position);
    const int64_t start = now_ms();
    engine().send(go);
    const std::string move = best_move(engine().read_until("bestmove", 60000));
    EXPECT_LE(now_ms() - start, 2000) << go;
    EXPECT_TRUE(ask(position + " " + move).empty()) << go << ": " << move;
  }
  engine().send(position);
  engine().send("go infinite");
  usleep(300000);
  const int64_t start = now_ms();
  engine().send("stop");
  const std::string move = best_move(engine().read_until("bestmove", ANSWER_MS));
  EXPECT_LE(now_ms() - start, 100);
  EXPECT_TRUE(ask(position + " " + move).empty()) << move;
  EXPECT_EQ(ask("setoption name Threads value 0").size(), 1u);
}

namespace {

// The pv of the last info line before bestmove (empty when that line has none).
std::vector<std::string> last_pv(const std::vector<std::string>& lines) {
  for (size_t i = lines.size(); i-- > 0;) {
    if (lines[i].rfind("info ", 0) != 0 || lines[i].rfind("info string", 0) == 0) continue;
    const std::vector<std::string> words = words_of(lines[i]);
    const auto pv = std::find(words.begin(), words.end(), "pv");
    return pv == words.end() ? std::vector<std::string>{}
                             : std::vector<std::string>(pv + 1, words.end());
  }
  return {};
}

// The ponder move of the bestmove line that ends the lines, empty when there is none.
std::string ponder_move(const std::vector<std::string>& lines) {
  if (lines.empty()) return "";
  const std::vector<std::string> words = words_of(lines.back());
  return words.size() == 4 && words[2] == "ponder" ? words[3] : "";
}

// The position line with moves appended.
std::string with_moves(const std::string& position, const std::string& moves) {
  return position + (position.find(" moves") == std::string::npos ? " moves " : " ") + moves;
}

}  // namespace

// ---- Whole lines, ponder moves and the figures of the info lines.

// Under both searches, over positions where many moves share the best value and several seeds,
// so that the classic search's draw picks another than the first: the last info line before
// bestmove begins with the move played, its second move is the ponder move, and the ponder move is
// legal after the move played.  Every depth line carries seldepth (never below the depth) and
// hashfull (per mille).
TEST_F(Uci, LastLineBeginsWithTheMovePlayedAndItsReplyIsThePonderMove) {
  without_book();
  const char* const positions[] = {
      "position fen 8/8/8/4k3/8/8/8/R3K3 w - - 0 1",  // the rook wins wherever it goes
      "position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1",   // bare kings: every move draws
      "position fen 7k/8/8/8/8/8/8/KQ6 w - - 0 1",
      "position startpos moves e2e4 e7e5 g1f3 b8c6",
  };
  int redrawn = 0;  // searches whose draw picked another move than the first line's
  for (const char* search_kind : {"Classic", "Strong"})
    for (const char* threads : {"1", "3"}) {
      EXPECT_TRUE(ask(std::string("setoption name Search value ") + search_kind).empty());
      EXPECT_TRUE(ask(std::string("setoption name Threads value ") + threads).empty());
      for (const char* position : positions) {
        for (const char* seed : {"1", "3", "4"}) {
          EXPECT_TRUE(ask(std::string("setoption name Seed value ") + seed).empty());
          for (const char* go : {"go depth 1", "go depth 3", "go movetime 150"}) {
            const std::vector<std::string> lines = search(position, go);
            const std::string context = std::string(position) + " " + go + " seed " + seed;
            const std::vector<std::string> pv = last_pv(lines);
            ASSERT_FALSE(pv.empty()) << context;
            EXPECT_EQ(pv[0], best_move(lines)) << context;
            if (pv.size() > 1) {
              EXPECT_EQ(pv[1], ponder_move(lines)) << context;
            }
            if (!ponder_move(lines).empty()) {
              const std::string both = best_move(lines) + " " + ponder_move(lines);
              EXPECT_TRUE(ask(with_moves(position, both)).empty()) << context;
            }
            int depth_lines = 0;
            for (const std::string& line : lines) {
              if (line.rfind("info depth", 0) != 0 || field(line, "pv").empty()) continue;
              ++depth_lines;
              EXPECT_GE(std::stoi(field(line, "seldepth")), std::stoi(field(line, "depth")))
                  << line;
              const int hashfull = std::stoi(field(line, "hashfull"));
              EXPECT_TRUE(hashfull >= 0 && hashfull <= 1000) << line;
            }
            const std::string last = last_depth_line(lines);
            if (depth_lines >= 2 &&
                field(lines[lines.size() - 3], "depth") == field(last, "depth") &&
                field(lines[lines.size() - 3], "pv") != field(last, "pv"))
              ++redrawn;
          }
        }
      }
    }
  EXPECT_GT(redrawn, 0) << "no search drew another move than its line's";
}

// A search that runs past a second reports the root move under search and its number.
TEST_F(Uci, LongSearchesReportTheRootMoveUnderSearch) {
  without_book();
  const std::string position = "position startpos moves e2e4 c7c5 g1f3 d7d6";
  const std::vector<std::string> lines = search(position, "go movetime 2500");
  int reported = 0;
  for (const std::string& line : lines) {
    if (field(line, "currmove").empty()) continue;
    ++reported;
    const int number = std::stoi(field(line, "currmovenumber"));
    EXPECT_TRUE(number >= 1 && number <= 40) << line;
    EXPECT_TRUE(ask(with_moves(position, field(line, "currmove"))).empty()) << line;
  }
  EXPECT_GT(reported, 0);
  // A short search says nothing of the kind.
  for (const std::string& line : search(position, "go depth 3"))
    EXPECT_TRUE(field(line, "currmove").empty()) << line;
}

// A fixed move time is spent but for a few milliseconds whatever Move Overhead says (it is kept
// back from the clocks alone), by one worker or several: with 250 ms of overhead, movetime 300 is
// not answered after 50 ms.  On a clock the overhead still counts: 300 ms less 250 leave a search
// of well under the overhead.
TEST_F(Uci, MoveTimeIsSpentWithoutTheOverhead) {
  without_book();
  EXPECT_TRUE(ask("setoption name Move Overhead value 250").empty());
  const std::string position = "position startpos moves e2e4 c7c5 g1f3 d7d6";
  const unsigned most = std::min(4u, std::max(1u, std::thread::hardware_concurrency()));
  for (const char* search_kind : {"Strong", "Classic"})
    for (const unsigned threads : {1u, most}) {
      EXPECT_TRUE(ask(std::string("setoption name Search value ") + search_kind).empty());
      EXPECT_TRUE(ask("setoption name Threads value " + std::to_string(threads)).empty());
      const std::string context = std::string(search_kind) + " " + std::to_string(threads);
      for (const char* go : {"go movetime 300", "go wtime 300 btime 300"}) {
        engine().send(position);
        const int64_t start = now_ms();
        engine().send(go);
        const std::vector<std::string> lines = engine().read_until("bestmove", ANSWER_MS);
        const int64_t took = now_ms() - start;
        if (std::string(go) == "go movetime 300") {
          EXPECT_GE(took, 290) << context;
          EXPECT_LE(took, 300 + 400) << context;
        } else {
          EXPECT_LT(took, 250) << context;
        }
        EXPECT_TRUE(ask(with_moves(position, best_move(lines))).empty()) << context << go;
      }
    }
}

// ---- Pondering.

// go ponder searches without end and holds its clock back; ponderhit starts the clock, and the
// go line's limits count from then: a move time of 600 ms (less the overhead) is spent after the
// ponderhit however long the pondering ran.  stop while pondering gives bestmove at once, and a
// pondering search that has reached its depth waits for ponderhit.
TEST_F(Uci, PonderhitStartsTheClockAndStopEndsPondering) {
  without_book();
  EXPECT_TRUE(ask("setoption name Ponder value true").empty());
  const std::string position = "position startpos moves e2e4 c7c5 g1f3 d7d6";
  struct Case {
    const char* go;
    int64_t least_ms, most_ms;  // when bestmove comes, counted from ponderhit
  };
  const Case cases[] = {
      {"go ponder movetime 600", 400, 600 + 400},
      {"go ponder wtime 3000 btime 3000", 0, 3000},
      {"go ponder depth 2", 0, 400},
  };
  for (const Case& c : cases) {
    engine().send(position);
    engine().send(c.go);
    std::string line;
    std::vector<std::string> seen;
    const int64_t until = now_ms() + 1000;
    while (now_ms() < until && engine().read_line(&line, until - now_ms())) seen.push_back(line);
    for (const std::string& l : seen) EXPECT_NE(l.rfind("bestmove", 0), 0u) << c.go << ": " << l;
    const int64_t hit = now_ms();
    engine().send("ponderhit");
    std::vector<std::string> lines = engine().read_until("bestmove", ANSWER_MS);
    const int64_t took = now_ms() - hit;
    EXPECT_GE(took, c.least_ms) << c.go;
    EXPECT_LE(took, c.most_ms) << c.go;
    seen.insert(seen.end(), lines.begin(), lines.end());
    const std::vector<std::string> pv = last_pv(seen);
    ASSERT_FALSE(pv.empty()) << c.go;
    EXPECT_EQ(pv[0], best_move(seen)) << c.go;
    EXPECT_TRUE(ask(with_moves(position, best_move(seen))).empty()) << c.go;
  }
  engine().send(position);
  engine().send("go ponder wtime 60000 btime 60000");
  usleep(300000);
  const int64_t start = now_ms();
  engine().send("stop");
  const std::vector<std::string> lines = engine().read_until("bestmove", ANSWER_MS);
  EXPECT_LE(now_ms() - start, 100 + 400);
  EXPECT_TRUE(ask(with_moves(position, best_move(lines))).empty());
  // ponderhit with nothing to ponder is ignored.
  EXPECT_TRUE(ask("ponderhit").empty());
}

// While pondering and after ponderhit, an info line's time counts from the go line and its nps
// is its nodes over that time, under either search: the time a line tells is about the time since
// go when it arrives (never 0 once the search has run a while, never counted from ponderhit).
TEST_F(Uci, PonderLinesCountTheirTimeFromTheGoLine) {
  without_book();
  EXPECT_TRUE(ask("setoption name Ponder value true").empty());
  const std::string position = "position startpos moves e2e4 c7c5 g1f3 d7d6";
  for (const char* search_kind : {"Strong", "Classic"}) {
    EXPECT_TRUE(ask(std::string("setoption name Search value ") + search_kind).empty());
    struct Seen {
      std::string line;
      int64_t at;  // milliseconds from the go line to its arrival
    };
    std::vector<Seen> seen;
    engine().send(position);
    const int64_t start = now_ms();
    engine().send("go ponder movetime 600");
    std::string line;
    // A second of pondering, and on until an iteration's line has come 300 ms or more after the
    // go line (the iterations' lengths vary with the tree and the build, and pondering has no
    // end of its own), for at most 30 seconds.
    auto late_line_seen = [&] {
      for (const Seen& s : seen)
        if (s.at >= 300 && !field(s.line, "time").empty()) return true;
      return false;
    };
    for (int64_t end = start + 1000; now_ms() < end;) {
      if (engine().read_line(&line, end - now_ms())) seen.push_back({line, now_ms() - start});
      if (now_ms() >= end && !late_line_seen() && end < start + 30000) end = now_ms() + 100;
    }
    engine().send("ponderhit");
    while (engine().read_line(&line, ANSWER_MS)) {
      seen.push_back({line, now_ms() - start});
      if (line.rfind("bestmove", 0) == 0) break;
    }
    ASSERT_EQ(seen.back().line.rfind("bestmove", 0), 0u) << search_kind;
    int late = 0;  // lines that came 300 ms or more after the go line
    for (const Seen& s : seen) {
      if (field(s.line, "time").empty()) continue;
      const int64_t time = std::stoll(field(s.line, "time"));
      const int64_t nodes = std::stoll(field(s.line, "nodes"));
      const int64_t nps = std::stoll(field(s.line, "nps"));
      EXPECT_LE(time, s.at + 1) << search_kind << ": " << s.line;
      EXPECT_GE(time, s.at - 250) << search_kind << " at " << s.at << ": " << s.line;
      const double expected = double(nodes) * 1000.0 / double(std::max<int64_t>(time, 1));
      EXPECT_NEAR(double(nps), expected, expected * 0.02 + 1) << search_kind << ": " << s.line;
      if (s.at >= 300) ++late;
    }
    EXPECT_GT(late, 0) << search_kind;
  }
}

// ---- searchmoves and mate.

// Only the listed root moves are searched, the library is not asked, a move that is no move
// there is reported, and a list with no legal move searches them all.
TEST_F(Uci, SearchmovesKeepsTheSearchToTheListedMoves) {
  std::filesystem::copy_file(std::string(KESTRAN_SOURCE_DIR) + "/openlibr.bok",
                             dir_ + "/openlibr.bok");
  struct Case {
    const char* go;
    std::vector<std::string> allowed;  // empty: any legal move
    size_t reports;                    // info string lines
  };
  const Case cases[] = {
      {"go depth 4 searchmoves a2a3 h2h4", {"a2a3", "h2h4"}, 0},
      {"go searchmoves g1h3 depth 3", {"g1h3"}, 0},
      {"go movetime 200 searchmoves b1a3 e2e5 b2b3", {"b1a3", "b2b3"}, 1},
      {"go depth 2 searchmoves e2e5 e1e2", {}, 3},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = search("position startpos", c.go);
    const std::string move = best_move(lines);
    size_t reports = 0;
    for (const std::string& line : lines) {
      if (line.rfind("info string", 0) == 0) ++reports;
      EXPECT_NE(line, "info string book move") << c.go;
      const std::string pv = field(line, "pv");
      if (!pv.empty() && !c.allowed.empty()) {
        EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), pv), c.allowed.end()) << line;
      }
    }
    EXPECT_EQ(reports, c.reports) << c.go;
    if (!c.allowed.empty()) {
      EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), move), c.allowed.end()) << c.go;
    }
    EXPECT_TRUE(ask("position startpos moves " + move).empty()) << c.go << ": " << move;
  }
}

// go mate N searches at most 2N - 1 plies and stops at the mate, under either search: the rook
// mates in two (its king helping), and not in one.
TEST_F(Uci, GoMateStopsAtTheMate) {
  without_book();
  const std::string problem = "position fen 1k6/8/1K6/8/8/8/8/2R5 w - - 0 1";
  for (const char* search_kind : {"Classic", "Strong"}) {
    EXPECT_TRUE(ask(std::string("setoption name Search value ") + search_kind).empty());
    std::vector<std::string> lines = search(problem, "go mate 2");
    EXPECT_EQ(field(last_depth_line(lines), "mate"), "2") << search_kind;
    EXPECT_LE(std::stoi(field(last_depth_line(lines), "depth")), 3) << search_kind;
    EXPECT_TRUE(ask(with_moves(problem, best_move(lines))).empty());
    // No mate in one there: one ply and a legal move; the limit holds with a depth given too.
    lines = search(problem, "go mate 1");
    EXPECT_EQ(field(last_depth_line(lines), "depth"), "1") << search_kind;
    EXPECT_TRUE(ask(with_moves(problem, best_move(lines))).empty());
    lines = search("position startpos", "go mate 3 depth 2");
    EXPECT_EQ(field(last_depth_line(lines), "depth"), "2") << search_kind;
  }
}

// The line of a mate found by `go mate N` is the whole mate: replayed with the move generator
// from the position, each of its moves is legal and the last one mates.  A shallower iteration
// sees the mates below through check extensions and quiescence, whose moves its line lacks.
TEST_F(Uci, GoMateGivesTheWholeMate) {
  without_book();
  struct Case {
    const char* fen;
    const char* go;
    const char* mate;  // the score: mate in so many moves
  };
  const Case cases[] = {
      {"2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - - 0 1", "go mate 3", "3"},
      {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", "go mate 3", "3"},
      {"1k6/8/2K5/8/8/8/8/3R4 w - - 0 1", "go mate 3", "2"},
      {"2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - - 0 1", "go mate 4", "3"},
  };
  const unsigned most = std::min(2u, std::max(1u, std::thread::hardware_concurrency()));
  for (const std::string& threads : {std::string("1"), std::to_string(most)}) {
    EXPECT_TRUE(ask("setoption name Threads value " + threads).empty());
    for (const Case& c : cases) {
      const std::string context = std::string(c.fen) + " " + c.go + " threads " + threads;
      const std::vector<std::string> lines = search(std::string("position fen ") + c.fen, c.go);
      const std::string last = last_depth_line(lines);
      EXPECT_EQ(field(last, "mate"), c.mate) << context;
      const std::vector<std::string> pv = last_pv(lines);
      ASSERT_EQ(pv.size(), size_t(2 * std::stoi(c.mate) - 1)) << context << ": " << last;
      EXPECT_EQ(pv[0], best_move(lines)) << context;
      Board board;
      ASSERT_TRUE(read_fen(c.fen, board)) << context;
      for (const std::string& text : pv) {
        const int16_t from = make_square(text[0] - 'a' + 1, text[1] - '0');
        const int16_t to = make_square(text[2] - 'a' + 1, text[3] - '0');
        Move_array legal;
        generate_legal_moves(board, legal);
        bool found = false;
        for (int i = 0; i < legal.count; ++i)
          found = found || (legal.moves[i].from == from && legal.moves[i].to == to);
        ASSERT_TRUE(found) << context << ": " << text << " in " << last;
        make_move(board, Move_elem{from, to, 0, nullptr, nullptr});
      }
      Move_array replies;
      generate_legal_moves(board, replies);
      EXPECT_EQ(replies.count, 0) << context << ": " << last;
      EXPECT_NE(in_check(board), 0) << context << ": " << last;
    }
  }
}

// Under the strong search MultiPV 3 gives, at every depth, three lines with distinct first moves
// in value order, the best first; the move played is the first line's.
TEST_F(Uci, MultiPvGivesTheBestLinesInValueOrder) {
  without_book();
  EXPECT_TRUE(ask("setoption name MultiPV value 3").empty());
  for (const char* position :
       {"position startpos",
        "position fen 2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1"}) {
    const std::vector<std::string> lines = search(position, "go depth 8");
    std::vector<std::string> depth_lines;
    for (const std::string& line : lines)
      if (line.rfind("info depth 8 ", 0) == 0 && !field(line, "pv").empty())
        depth_lines.push_back(line);
    ASSERT_EQ(depth_lines.size(), 3u) << position;
    auto value = [](const std::string& line) {
      return field(line, "mate").empty() ? std::stoi(field(line, "cp"))
                                         : 100000 / std::stoi(field(line, "mate"));
    };
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(field(depth_lines[k], "multipv"), std::to_string(k + 1)) << depth_lines[k];
      if (k > 0) {
        EXPECT_GE(value(depth_lines[k - 1]), value(depth_lines[k])) << depth_lines[k];
      }
    }
    EXPECT_NE(field(depth_lines[0], "pv"), field(depth_lines[1], "pv"));
    EXPECT_NE(field(depth_lines[1], "pv"), field(depth_lines[2], "pv"));
    EXPECT_NE(field(depth_lines[0], "pv"), field(depth_lines[2], "pv"));
    EXPECT_EQ(field(depth_lines[0], "pv"), best_move(lines));
  }
  // Back to the classic search, MultiPV goes back to one line.
  EXPECT_EQ(ask("setoption name Search value Classic").size(), 1u);
}

#ifdef KESTRAN_TUNE
// Built for tuning, the engine takes each search parameter as an option: a value in its range
// changes the search, and the default gives the same search as before; one outside it is refused
// with one line.
TEST_F(Uci, TuningOptionsSetTheSearchParameters) {
  without_book();
  auto nodes = [&] {
    EXPECT_TRUE(ask("setoption name Clear Hash").empty());
    return field(last_depth_line(search("position startpos", "go depth 8")), "nodes");
  };
  const std::string plain = nodes();
  EXPECT_TRUE(ask("setoption name futility_margin value 20").empty());
  EXPECT_NE(nodes(), plain);
  EXPECT_TRUE(ask("setoption name futility_margin value 150").empty());
  EXPECT_EQ(nodes(), plain);
  for (const char* line :
       {"setoption name futility_margin value 19", "setoption name futility_margin value 501",
        "setoption name lmr_divisor value 999"})
    EXPECT_EQ(ask(line).size(), 1u) << line;
  EXPECT_EQ(nodes(), plain);
}
#endif

// Limited strength: at the bottom of the range the move comes from a few thousand nodes and
// may be another than the best line's, yet the last line names it; out of range is refused.
TEST_F(Uci, LimitedStrengthPlaysALegalMoveItsLastLineNames) {
  without_book();
  EXPECT_TRUE(ask("setoption name UCI_LimitStrength value true").empty());
  EXPECT_EQ(ask("setoption name UCI_Elo value 1399").size(), 1u);
  EXPECT_EQ(ask("setoption name UCI_Elo value 1901").size(), 1u);
  EXPECT_TRUE(ask("setoption name UCI_Elo value 1400").empty());
  for (const char* seed : {"1", "2", "3", "4", "5"}) {
    EXPECT_TRUE(ask(std::string("setoption name Seed value ") + seed).empty());
    const std::vector<std::string> lines =
        search("position startpos moves e2e4 e7e5", "go wtime 60000 btime 60000");
    const std::string move = best_move(lines);
    EXPECT_EQ(field(last_depth_line(lines), "pv"), move) << seed;
    EXPECT_LE(std::stoll(field(last_depth_line(lines), "nodes")), 20000) << seed;
    EXPECT_TRUE(ask("position startpos moves e2e4 e7e5 " + move).empty()) << move;
  }
}

// ---- Tables, options and FEN reasons.

// Threads and Hash build their tables when set, and readyok waits for them: the first go after
// them answers within its move time (a generous margin for a loaded machine, more under a
// sanitizer, whose tables are smaller too).
TEST_F(Uci, TablesAreMadeWhenSetNotInTheFirstSearch) {
  without_book();
  const unsigned threads = std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
  const int64_t margin = SANITIZED ? 1500 : 400;
  EXPECT_TRUE(ask("setoption name Threads value " + std::to_string(threads)).empty());
  EXPECT_TRUE(ask(std::string("setoption name Hash value ") + (SANITIZED ? "64" : "256")).empty());
  const std::string position = "position startpos moves e2e4 c7c5 g1f3 d7d6";
  for (const char* go : {"go movetime 100", "go movetime 100"}) {
    engine().send(position);
    const int64_t start = now_ms();
    engine().send(go);
    const std::vector<std::string> lines = engine().read_until("bestmove", ANSWER_MS);
    EXPECT_LE(now_ms() - start, 100 + margin) << go;
    EXPECT_TRUE(ask(with_moves(position, best_move(lines))).empty());
  }
  // Fewer workers, a smaller table: again at once.
  EXPECT_TRUE(ask("setoption name Threads value 1").empty());
  EXPECT_TRUE(ask("setoption name Hash value 16").empty());
  engine().send(position);
  const int64_t start = now_ms();
  engine().send("go movetime 100");
  EXPECT_EQ(best_move(engine().read_until("bestmove", ANSWER_MS)).size(), 4u);
  EXPECT_LE(now_ms() - start, 100 + margin);
}

// Under an address-space limit, a Hash table (or the workers' tables that share it) past it is
// refused with one line, the old table and value kept, and the engine plays on.  The sanitizers
// need far more address space than any limit allows; under them the allocator is told to give up on
// blocks above 500 MB instead.
TEST_F(Uci, TablesPastTheMemoryLimitAreRefused) {
  const bool sanitized = SANITIZED;
  binary_ = dir_ + "/limited-engine";
  std::ofstream(binary_)
      << "#!/bin/sh\n"
      << (sanitized ? "export ASAN_OPTIONS=\"$ASAN_OPTIONS:allocator_may_return_null=1:"
                      "max_allocation_size_mb=500\"\n"
                      "export TSAN_OPTIONS=\"$TSAN_OPTIONS:allocator_may_return_null=1:"
                      "max_allocation_size_mb=500\"\n"
                    : "ulimit -v 800000\n")
      << "exec '" << KESTRAN_UCI_BINARY << "'\n";
  std::filesystem::permissions(binary_, std::filesystem::perms::owner_all);
  without_book();
  EXPECT_EQ(ask("setoption name Hash value 1024"),
            std::vector<std::string>{
                "info string setoption: no memory for tables of 1024 MB; Hash stays 6"});
  EXPECT_EQ(field(last_depth_line(search("position startpos", "go depth 3")), "depth"), "3");
  if (!sanitized && std::thread::hardware_concurrency() >= 3) {
    // Under the classic search the workers share Hash out among their tables: 300 MB fits for
    // three workers as for one (three tables of 300 MB would not), and more than the limit is
    // refused for three as for one.
    classic();
    EXPECT_TRUE(ask("setoption name Hash value 300").empty());
    EXPECT_TRUE(ask("setoption name Threads value 3").empty());
    EXPECT_EQ(ask("setoption name Hash value 1024"),
              std::vector<std::string>{
                  "info string setoption: no memory for tables of 1024 MB; Hash stays 300"});
  }
  const std::vector<std::string> lines = search("position startpos", "go movetime 200");
  EXPECT_TRUE(ask("position startpos moves " + best_move(lines)).empty());
  engine().send("quit");
  EXPECT_EQ(engine().wait_exit(ANSWER_MS), 0);
  // A sanitizer's allocator warns of each block it gave up on; nothing else may be written.
  if (sanitized) {
    std::istringstream errors(test_support::read_file(dir_ + "/errors.txt"));
    std::string line;
    while (std::getline(errors, line))
      EXPECT_NE(line.find("Sanitizer failed to allocate 0x"), std::string::npos) << line;
    std::ofstream(dir_ + "/errors.txt", std::ios::trunc);
  }
}

// The system gives the engine no thread, or only a few: under a limit on the processes of its
// user (root, whom no such limit binds, runs it as nobody), each search of either kind still
// answers with a legal move and says once that it ran with fewer threads, or on the reading
// thread; a search there that waits for stop (or ponderhit) holds its bestmove until then, and
// isready is answered meanwhile.  The sanitizers' runtimes cannot live without threads.
TEST_F(Uci, SearchesWithTheThreadsTheSystemGives) {
  if (SANITIZED) GTEST_SKIP() << "the sanitizers need threads of their own";
  const bool root = geteuid() == 0;
  if (root && !std::filesystem::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv";
  const std::string threads =
      std::to_string(std::min(4u, std::max(1u, std::thread::hardware_concurrency())));
  const std::string position = "position startpos moves e2e4 c7c5 g1f3 d7d6";
  const std::string reading_thread =
      "info string go: no thread could be started for the search; it runs on the reading thread";
  // Every info string of a search is one of these notes, each at most once; a legal move ends it.
  auto check = [&](const std::vector<std::string>& lines, const std::string& context) {
    int fewer = 0, here = 0;
    for (const std::string& line : lines) {
      if (line.rfind("info string ", 0) != 0) continue;
      const std::vector<std::string> words = words_of(line);
      if (line.rfind(reading_thread, 0) == 0) {
        ++here;
      } else {
        if (words.size() != 11) {
          ADD_FAILURE() << context << ": " << line;
          continue;
        }
        EXPECT_EQ(words[2] + " " + words[4] + " " + words[5], "only of " + threads) << line;
        EXPECT_TRUE(words[3] >= "1" && words[3] < threads) << line;
        EXPECT_EQ(line.substr(line.find(" search")), " search threads could be started") << line;
        ++fewer;
      }
    }
    EXPECT_LE(fewer, 1) << context;
    EXPECT_LE(here, 1) << context;
    EXPECT_EQ(best_move(lines).size(), 4u) << context;
    if (best_move(lines).size() == 4) {
      EXPECT_TRUE(ask(with_moves(position, best_move(lines))).empty()) << context;
    }
    return here;
  };
  for (const int processes : {1, 3})
    for (const char* search_kind : {"Strong", "Classic"}) {
      const std::string context =
          std::string(search_kind) + " with " + std::to_string(processes) + " processes";
      engine_.reset();
      binary_ = dir_ + "/limited-engine";
      std::ofstream(binary_) << "#!/bin/bash\nulimit -u " << processes << " || exit 125\nexec "
                             << (root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "")
                             << "'" << KESTRAN_UCI_BINARY << "'\n";
      std::filesystem::permissions(binary_, std::filesystem::perms::owner_all);
      without_book();
      EXPECT_TRUE(ask(std::string("setoption name Search value ") + search_kind).empty());
      EXPECT_TRUE(ask("setoption name Threads value " + threads).empty());
      int on_reading_thread = 0;
      for (const char* go : {"go movetime 200", "go depth 3", "go wtime 1000 btime 1000"})
        on_reading_thread += check(search(position, go), context + ": " + go);
      // Not even the search thread under a limit of one process.
      if (processes == 1) {
        EXPECT_EQ(on_reading_thread, 3) << context;
      }
      engine().send(position);
      engine().send("go infinite");
      std::vector<std::string> lines = ask("isready");
      for (const std::string& line : lines) EXPECT_NE(line.rfind("bestmove", 0), 0u) << line;
      engine().send("stop");
      std::vector<std::string> rest = engine().read_until("bestmove", ANSWER_MS);
      lines.insert(lines.end(), rest.begin(), rest.end());
      check(lines, context + ": go infinite");
      engine().send(position);
      engine().send("go ponder movetime 300");
      lines = ask("isready");
      for (const std::string& line : lines) EXPECT_NE(line.rfind("bestmove", 0), 0u) << line;
      engine().send("ponderhit");
      rest = engine().read_until("bestmove", ANSWER_MS);
      lines.insert(lines.end(), rest.begin(), rest.end());
      check(lines, context + ": go ponder");
      engine().send("quit");
      EXPECT_EQ(engine().wait_exit(ANSWER_MS), 0) << context;
    }
}

// MultiPV belongs to the strong search: under the classic search a value above 1 is refused
// with one line; Clear Hash and Ponder are taken silently.
TEST_F(Uci, MultiPvAboveOneIsRefusedUnderTheClassicSearch) {
  classic();
  EXPECT_TRUE(ask("setoption name MultiPV value 1").empty());
  EXPECT_EQ(ask("setoption name MultiPV value 3"),
            std::vector<std::string>{"info string setoption: MultiPV above 1 needs the strong "
                                     "search; the classic search gives one line"});
  for (const char* line : {"setoption name MultiPV value 0", "setoption name MultiPV value 17",
                           "setoption name Ponder value maybe"})
    EXPECT_EQ(ask(line).size(), 1u) << line;
  for (const char* line : {"setoption name Clear Hash", "setoption name Ponder value true",
                           "setoption name ponder value FALSE"})
    EXPECT_TRUE(ask(line).empty()) << line;
}

// A refused FEN names its fault: the count of ranks or of a rank's squares, a bad letter, a
// pawn on the first or last rank only in a placement of the right shape.
TEST_F(Uci, FenRefusalsNameTheFault) {
  struct Case {
    const char* fen;
    const char* reason;
  };
  const Case cases[] = {
      {"8/rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", "the placement has nine ranks"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/ w - - 0 1", "the placement has nine ranks"},
      {"rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", "the placement has seven ranks"},
      {"8/8/8/8/8/8/8/8/8/8/4k3/4K3 w - - 0 1", "the placement has twelve ranks"},
      {"rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", "rank 7 has nine squares"},
      {"rnbqkbnr/pppppppp/8/8/44/8/PPPPPPPP/RNBQKBN w - - 0 1", "rank 1 has seven squares"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w - - 0 1", "'X' is not a piece letter"},
      {"4k3/8/8/8/8/8/8/P3K3 w - - 0 1", "a pawn on rank 1"},
      {"p3k3/8/8/8/8/8/8/4K3 w - - 0 1", "a pawn on rank 8"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = ask(std::string("position fen ") + c.fen);
    ASSERT_EQ(lines.size(), 1u) << c.fen;
    EXPECT_NE(lines[0].find(std::string("info string position fen: ") + c.reason),
              std::string::npos)
        << c.fen << " -> " << lines[0];
  }
}

// ---- Debug commands.

// d draws the board rank 8 first and gives the FEN with its counters; eval's total is the
// static value for the side to move, which a depth-1 search reports, negated, for the move
// that leads there.
TEST_F(Uci, BoardAndStaticValue) {
  classic();  // whose value at depth 1 is the static value after the best move
  without_book();
  EXPECT_TRUE(ask("position startpos moves e2e4 c7c5 g1f3").empty());
  std::vector<std::string> expected = {
      "8 r n b q k b n r",    "7 p p . p p p p p",
      "6 . . . . . . . .",    "5 . . p . . . . .",
      "4 . . . . P . . .",    "3 . . . . . N . .",
      "2 P P P P . P P P",    "1 R N B Q K B . R",
      "  a b c d e f g h",    "Fen: rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2",
      "Key: D6F93B68159B5C02"};
  EXPECT_EQ(ask("d"), expected);
  // The same position reached in another order has the same key (the pawn's double step
  // gives no en passant capture here).
  EXPECT_TRUE(ask("position startpos moves g1f3 c7c5 e2e4").empty());
  expected[expected.size() - 2] =
      "Fen: rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq e3 0 2";
  EXPECT_EQ(ask("d"), expected);
  for (const char* position :
       {"position startpos",
        "position fen r3k2r/ppp2ppp/2n1bn2/3pp3/3PP3/2N1BN2/PPP2PPP/R3K2R w KQkq - 0 8",
        "position fen 8/5pk1/6p1/8/3R4/6P1/5PK1/3r4 b - - 0 1"}) {
    const std::vector<std::string> lines = search(position, "go depth 1");
    const std::string move = best_move(lines);
    EXPECT_TRUE(ask(with_moves(position, move)).empty());
    const std::vector<std::string> terms = ask("eval");
    ASSERT_EQ(terms.size(), 4u) << position;
    EXPECT_EQ(terms[3].rfind("Total ", 0), 0u);
    const int searched = std::stoi(field(last_depth_line(lines), "cp"));
    EXPECT_EQ(words_of(terms[3])[1], std::to_string(-searched)) << position << " " << move;
  }
  EXPECT_TRUE(ask("position startpos").empty());
  const std::vector<std::string> start = ask("eval");
  ASSERT_EQ(start.size(), 4u);
  EXPECT_EQ(start[0], "Material     0");
  EXPECT_EQ(start[1], "Pawn files   0");
}

// Under the strong search, eval shows its own evaluation term by term (White's and Black's
// middlegame and endgame sums, which add up to the total), the phase, and a total line as the
// classic one says it: the value for the side to move.  An ending known by rule shows its value.
TEST_F(Uci, StrongEvaluationTermByTerm) {
  for (const char* fen : {"r3k2r/ppp2ppp/2n1bn2/3pp3/3PP3/2N1BN2/PPP2PPP/R3K2R w KQkq - 0 8",
                          "8/5pk1/6p1/8/3R4/6P1/5PK1/3r4 b - - 0 1"}) {
    EXPECT_TRUE(ask(std::string("position fen ") + fen).empty());
    const std::vector<std::string> lines = ask("eval");
    ASSERT_EQ(lines.size(), size_t(strong::TERM_COUNT) + 3) << fen;
    EXPECT_EQ(words_of(lines[0])[0], "Term");
    int mg = 0, eg = 0;
    for (int t = 0; t < strong::TERM_COUNT; ++t) {
      const std::vector<std::string> w = words_of(lines[size_t(t) + 1]);
      ASSERT_EQ(w.size(), 5u) << lines[size_t(t) + 1];
      EXPECT_EQ(w[0], strong::terms[t].name);
      mg += std::stoi(w[1]) - std::stoi(w[3]);
      eg += std::stoi(w[2]) - std::stoi(w[4]);
    }
    Board board;
    ASSERT_TRUE(read_fen(fen, board));
    strong::Trace trace;
    const int value = strong::evaluate(board, trace);
    const int white = strong::blend(mg, eg, trace.phase, trace.scale);
    EXPECT_EQ(board.side_to_move == WHITE ? white : -white, value) << fen;
    EXPECT_EQ(
        lines[lines.size() - 2].rfind("Phase        " + std::to_string(trace.phase) + " of 24", 0),
        0u);
    EXPECT_EQ(lines.back(), "Total        " + std::to_string(value) + " (points for " +
                                (board.side_to_move == WHITE ? "White" : "Black") + ", to move)");
  }
  EXPECT_TRUE(ask("position fen 8/8/8/4k3/8/8/8/KQ6 b - - 0 1").empty());
  const std::vector<std::string> known = ask("eval");
  ASSERT_EQ(known.size(), 2u);
  EXPECT_EQ(known[0].rfind("Known ending ", 0), 0u);
  EXPECT_EQ(known[1].rfind("Total        -", 0), 0u);
}

// ---- The benchmark.

// The count is the same from the command line and in a session whatever the options, and it is
// the README's figure.
TEST_F(Uci, BenchCountIsTheSameEveryTimeAndTheReadmeFigure) {
  const Program_run run = test_support::run_tool(KESTRAN_UCI_BINARY, {"bench"}, dir_, 600);
  EXPECT_EQ(run.status, 0);
  const std::string key = "Nodes searched: ";
  const size_t at = run.output.find(key);
  ASSERT_NE(at, std::string::npos) << run.output;
  const std::string count = words_of(run.output.substr(at + key.size(), 30))[0];
  EXPECT_NE(run.output.find("\nNodes/second: "), std::string::npos) << run.output;
  EXPECT_TRUE(ask("setoption name Hash value 1").empty());
  EXPECT_TRUE(ask("setoption name Threads value 2").empty());
  EXPECT_TRUE(ask("position startpos moves e2e4").empty());
  engine().send("bench");
  const std::vector<std::string> lines = engine().read_until("Nodes/second: ", 600000);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], key + count);
  const std::string readme =
      test_support::read_file(std::string(KESTRAN_SOURCE_DIR) + "/README.md");
  EXPECT_NE(readme.find(key + count + "\n"), std::string::npos)
      << "README.md does not give the bench count " << count;
  // The game stayed as it was.
  const std::vector<std::string> shown = ask("d");
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[shown.size() - 2],
            "Fen: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
}
