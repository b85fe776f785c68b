// The PGN tool: move-list files (as the console writes them, and written by the built console
// itself) printed as PGN, byte for byte; every cut and every foreign or illegal file reported by
// line with the moves read so far; and the output read back by a PGN reader no one here wrote.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/move_list_pgn.h"

namespace {

using test_support::is_move_text;
using test_support::make_temp_dir;
using test_support::Program_run;
using test_support::read_file;
using test_support::run_game_in;
using test_support::run_tool;

const std::string HEADER =
    "       White    Value  Depth  Time       Black    Value  Depth  Time \n";
const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The seven tags as the tool writes them for a file dated 2026.03.15.
std::string roster(const std::string& white, const std::string& black, const std::string& result) {
  return "[Event \"Kestran game\"]\n[Site \"?\"]\n[Date \"2026.03.15\"]\n[Round \"-\"]\n[White \"" +
         white + "\"]\n[Black \"" + black + "\"]\n[Result \"" + result + "\"]\n";
}

// Move-list files cut into their half-moves: the file after each piece is one the console can
// leave (it flushes after every half-move).  The texts are those the move-list tests expect of
// the console's writer.
const std::vector<std::string> WHITE_MATES = {
    HEADER,
    "\n  1.   e2-e4      0      0       5       ",
    "e7-e5      0      0       0",
    "\n  2.   f1-c4      0      0      12       ",
    "b8-c6 1234567     123- 1234567",
    "\n  3.   d1-h5     15      5      14       ",
    "g8-f6     25      6-     31",
    "\n  4.   h5xf7+ 31998      1       0 Mate\n       ",
};
const std::vector<std::string> BLACK_MATES = {
    HEADER,
    "\n  1.   f2-f3      0      0       0       ",
    "e7-e5    -20      2       1",
    "\n  2.   g2-g4      0      0       0       ",
    "d8-h4+ 31998      1       0 Mate\n",
};
const std::vector<std::string> BLACK_BEGINS = {
    HEADER,
    "e7-e5      3      4       2",
    "\n  2.   g1-f3      0      0       0       ",
    "b8-c6      0      0       7",
};
const char* const BLACK_BEGINS_FEN = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";

std::string joined(const std::vector<std::string>& pieces) {
  std::string text;
  for (const std::string& piece : pieces) text += piece;
  return text;
}

// The text with every line break written as CR LF, as a file copied through another system.
std::string crlf(const std::string& text) {
  std::string result;
  for (char c : text) result += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return result;
}

// A fresh directory for the files of one test.
class PgnTool : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  void SetUp() override {
    dir = make_temp_dir("kestran_pgn_");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Writes a file dated 15 March 2026 at noon (the same day in every time zone that is not more
  // than eleven hours off UTC); returns its path.
  std::string write(const std::string& name, const std::string& contents) {
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << contents;
    std::tm noon{};
    noon.tm_year = 2026 - 1900;
    noon.tm_mon = 2;
    noon.tm_mday = 15;
    noon.tm_hour = 12;
    const time_t when = timegm(&noon);
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    return path;
  }

  Program_run pgn(const std::vector<std::string>& arguments) {
    return run_tool(KESTRAN_PGN_BINARY, arguments, dir.string());
  }
};

TEST_F(PgnTool, ConsoleFilesAsPgn) {
  struct Case {
    const char* name;
    std::string contents;
    const char* fen;  // --fen, or nullptr
    std::string pgn;
  };
  const Case cases[] = {
      {"white mates, with wide figures and a cut-short search", joined(WHITE_MATES), nullptr,
       roster("Kestran", "Kestran", "1-0") +
           "\n1. e4 e5 2. Bc4 Nc6 {+12345.67/123 1234567s} 3. Qh5 {+0.15/5 14s} 3... Nf6\n"
           "{+0.25/6 31s} 4. Qxf7# {+319.98/1 0s} 1-0\n"},
      {"white mates, the file's lines ended by CR LF", crlf(joined(WHITE_MATES)), nullptr,
       roster("Kestran", "Kestran", "1-0") +
           "\n1. e4 e5 2. Bc4 Nc6 {+12345.67/123 1234567s} 3. Qh5 {+0.15/5 14s} 3... Nf6\n"
           "{+0.25/6 31s} 4. Qxf7# {+319.98/1 0s} 1-0\n"},
      {"black mates", joined(BLACK_MATES), nullptr,
       roster("?", "Kestran", "0-1") + "\n1. f3 e5 {-0.20/2 1s} 2. g4 Qh4# {+319.98/1 0s} 0-1\n"},
      {"a set-up game that Black begins, left unfinished", joined(BLACK_BEGINS), BLACK_BEGINS_FEN,
       roster("?", "Kestran", "*") + "[SetUp \"1\"]\n[FEN \"" + BLACK_BEGINS_FEN +
           "\"]\n\n1... e5 {+0.03/4 2s} 2. Nf3 Nc6 *\n"},
      {"no move yet", HEADER, nullptr, roster("?", "?", "*") + "\n*\n"},
      {"stalemate, the user's moves only",
       HEADER + "\n  1.   c1-c7      0      0       3 Stalemate\n       ",
       "k7/8/1K6/8/8/8/8/2Q5 w - - 0 1",
       roster("?", "?", "1/2-1/2") + "[SetUp \"1\"]\n[FEN \"k7/8/1K6/8/8/8/8/2Q5 w - - 0 1\"]\n\n" +
           "1. Qc7 1/2-1/2\n"},
  };
  for (const Case& c : cases) {
    const std::string path = write("game.txt", c.contents);
    std::vector<std::string> arguments = {path};
    if (c.fen != nullptr) arguments.insert(arguments.end(), {"--fen", c.fen});
    const Program_run run = pgn(arguments);
    EXPECT_EQ(run.status, 0) << c.name << ": " << run.errors;
    EXPECT_EQ(run.errors, "") << c.name;
    EXPECT_EQ(run.output, c.pgn) << c.name;
  }
}

// A file cut anywhere: whole when the cut falls between half-moves, otherwise one line naming the
// line and the move, with the moves before it still given and the result "*".  (Only a number
// wider than its field, which has no blanks before it, can lose its last digits unseen; the
// numbers of this file fit their fields.)
TEST_F(PgnTool, EveryCutOfAFile) {
  Pgn_game_start start;
  set_initial_position(start.board);
  std::vector<std::string> pieces = WHITE_MATES;
  pieces[4] = "b8-c6    -12     13-      4";
  const std::string whole = joined(pieces);
  std::vector<size_t> boundaries;
  size_t length = 0;
  for (const std::string& piece : pieces) boundaries.push_back(length += piece.size());
  const std::vector<std::string> sans = {"e4", "e5", "Bc4", "Nc6", "Qh5", "Nf6", "Qxf7#"};
  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    const Pgn_conversion game = move_list_to_pgn(whole.substr(0, cut), start);
    // The half-moves wholly in the file before the cut.
    size_t moves = 0;
    while (moves + 1 < boundaries.size() && boundaries[moves + 1] <= cut) ++moves;
    const bool at_boundary =
        std::find(boundaries.begin(), boundaries.end(), cut) != boundaries.end();
    EXPECT_EQ(game.error.empty(), at_boundary) << "cut at " << cut << ": " << game.error;
    if (!at_boundary) {
      EXPECT_EQ(game.error.find('\n'), std::string::npos) << cut;
      EXPECT_EQ(game.error.rfind("line ", 0), 0u) << cut << ": " << game.error;
      if (cut >= HEADER.size()) {
        EXPECT_NE(game.error.find("cut off"), std::string::npos) << cut << ": " << game.error;
      }
    }
    for (size_t i = 0; i < sans.size(); ++i) {
      const bool shown = game.pgn.find(" " + sans[i] + " ") != std::string::npos ||
                         game.pgn.find("\n" + sans[i] + " ") != std::string::npos;
      EXPECT_EQ(shown, i < moves) << "cut at " << cut << ": " << sans[i] << "\n" << game.pgn;
    }
    const bool finished = cut == whole.size();
    EXPECT_NE(game.pgn.find(finished ? "[Result \"1-0\"]" : "[Result \"*\"]"), std::string::npos)
        << cut;
  }
}

TEST_F(PgnTool, ForeignIllegalAndMismatchedFiles) {
  struct Case {
    const char* name;
    std::string contents;
    const char* error;  // the line on standard error after "kestran-pgn: PATH, "
    const char* moves;  // the movetext still printed
  };
  const std::string line_1 =
      "\n  1.   e2-e4      0      0       5       e7-e5      0      0       0";
  const Case cases[] = {
      {"not a move list", "1. e4 e5 2. Nf3\n",
       "line 1: not a move list: the header line is missing", "*"},
      {"empty", "", "line 1: not a move list: the header line is missing", "*"},
      {"an illegal move", HEADER + line_1 + "\n  2.   e4-e6      0      0       0       ",
       "line 4: illegal move e4-e6 (White to move)", "1. e4 e5 *"},
      {"a capture mark without a capture",
       HEADER + line_1 + "\n  2.   g1xf3      0      0       0       ",
       "line 4: move g1xf3 does not match the position (capture mark) (White to move)",
       "1. e4 e5 *"},
      {"a check mark without check", HEADER + "\n  1.   e2-e4+     0      0       5       ",
       "line 3: move e2-e4+ does not match the position (check mark) (White to move)", "*"},
      {"a move number out of turn", HEADER + line_1 + "\n  3.   g1-f3      0      0       0       ",
       "line 4: move number 3 follows move 1", "1. e4 e5 *"},
      {"text after the end", joined(BLACK_MATES) + "\n  3.   a2-a3      0      0       0       ",
       "line 6: text after the end of the game: '  3.   a2-a3'",
       "1. f3 e5 {-0.20/2 1s} 2. g4 Qh4# {+319.98/1 0s} *"},
      {"a foreign line", HEADER + line_1 + "\nhello", "line 4: not a move-list line: 'hello'",
       "1. e4 e5 *"},
      {"a bad move text", HEADER + "\n  1.   e2=e4      0      0       5       ",
       "line 3: not a move-list entry: 'e2=e4 '", "*"},
      {"cut in a figure", HEADER + "\n  1.   e2-e4      0      0    ",
       "line 3: cut off in the middle of the entry of move e2-e4", "*"},
  };
  for (const Case& c : cases) {
    const std::string path = write("game.txt", c.contents);
    const Program_run run = pgn({path});
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(run.errors, "kestran-pgn: " + path + ", " + c.error + "\n") << c.name;
    EXPECT_NE(run.output.find("[Result \"*\"]"), std::string::npos) << c.name;
    EXPECT_NE(run.output.find("\n\n" + std::string(c.moves) + "\n"), std::string::npos)
        << c.name << "\n"
        << run.output;
  }
}

// The file is read as a stream, and no further than its first fault: from a pipe whose writer
// holds it open after a bad header line or a bad line further on, the tool ends with its one line
// while the writer still waits; a whole list through a pipe reads as from a file.
TEST_F(PgnTool, ReadingStopsAtTheFirstFault) {
  struct Case {
    std::string contents;
    const char* error;  // after "kestran-pgn: PATH, ", empty for none
  };
  const Case cases[] = {
      {"1. e4 e5 2. Nf3\n", "line 1: not a move list: the header line is missing"},
      {"       White    Value  Depth  Tim\n",
       "line 1: not a move list: the header line is missing"},
      {HEADER + "\n  1.   e2-e4      0      0       5       e7-e5      0      0       0\nhello\n",
       "line 4: not a move-list line: 'hello'"},
      {joined(WHITE_MATES), ""},
  };
  const std::string path = (dir / "pipe").string();
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  for (const Case& c : cases) {
    // The writer opens the pipe once the tool has, writes the text, and holds the pipe open
    // until the tool has ended (at most ten seconds) when the text has a fault.
    std::atomic<bool> ended{false};
    bool held_too_long = false;
    std::thread writer([&] {
      int fd = -1;
      for (const int64_t until = test_support::now_ms() + 10000;
           fd < 0 && test_support::now_ms() < until;)
        if ((fd = open(path.c_str(), O_WRONLY | O_NONBLOCK)) < 0) usleep(1000);
      if (fd < 0) return;
      fcntl(fd, F_SETFL, 0);
      EXPECT_EQ(::write(fd, c.contents.data(), c.contents.size()), ssize_t(c.contents.size()));
      const int64_t until = test_support::now_ms() + 10000;
      while (*c.error != 0 && !ended.load() && test_support::now_ms() < until) usleep(1000);
      held_too_long = !ended.load() && *c.error != 0;
      close(fd);
    });
    const Program_run run = pgn({path});
    ended.store(true);
    writer.join();
    EXPECT_FALSE(held_too_long) << c.error << ": the tool waited for the end of the pipe";
    if (*c.error != 0) {
      EXPECT_EQ(run.status, 1) << c.error;
      EXPECT_EQ(run.errors, "kestran-pgn: " + path + ", " + c.error + "\n");
    } else {
      EXPECT_EQ(run.status, 0) << run.errors;
      EXPECT_NE(run.output.find("4. Qxf7# {+319.98/1 0s} 1-0"), std::string::npos) << run.output;
    }
  }
}

TEST_F(PgnTool, BadArguments) {
  const std::string game = write("game.txt", joined(WHITE_MATES));
  const std::vector<std::vector<std::string>> usage = {
      {}, {"--fen"}, {game, "--fen"}, {game, game}, {game, "--depth", "3"}, {"--fen", START_FEN}};
  for (const auto& arguments : usage) {
    const Program_run run = pgn(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors, "usage: kestran-pgn MOVELIST [--fen FEN]\n");
    EXPECT_EQ(run.output, "");
  }
  Program_run run = pgn({game, "--fen", "k7/8/8/8/8/8/8/RK6 w"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.errors, "kestran-pgn: bad FEN: the side not to move (Black) is in check\n");
  run = pgn({(dir / "missing.txt").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, "kestran-pgn: cannot read " + (dir / "missing.txt").string() +
                            ": No such file or directory\n");
  // A folder is refused as one, not read as a file that is no move list.
  run = pgn({dir.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, "kestran-pgn: cannot read " + dir.string() + ": Is a directory\n");
  EXPECT_EQ(run.output, "");
}

// ---- Games the built console plays, read back by a PGN reader that is not ours.

// The reader, installed by the README's test command.
std::string pgn_reader() {
  for (const char* path : {"/usr/bin/pgn-extract", "/usr/games/pgn-extract"})
    if (access(path, X_OK) == 0) return path;
  return "";
}

// The from- and to-squares of every entry of a move-list file, "e2e4 e7e5 ...".
std::string file_moves(const std::string& text) {
  std::string moves;
  for (size_t at = HEADER.size(); at < text.size(); ++at)
    if (is_move_text(text, at) && (at == HEADER.size() || text[at - 1] == ' ')) {
      moves += text.substr(at, 2) + text.substr(at + 3, 2) + " ";
      at += 5;
    }
  return moves;
}

// The reader's own moves of a PGN file as from- and to-squares (a promotion's letter dropped).
std::string reader_moves(const std::string& reader, const std::string& pgn_path) {
  const Program_run run = run_tool(reader, {"-s", "-Wuci", "--notags", "--nocomments", pgn_path});
  EXPECT_EQ(run.status, 0);
  std::istringstream words(run.output);
  std::string word, moves;
  while (words >> word)
    if (word.size() >= 4 && word[0] >= 'a' && word[0] <= 'h' && word[1] >= '1' && word[1] <= '8')
      moves += word.substr(0, 4) + " ";
  return moves;
}

TEST_F(PgnTool, ConsoleGamesLoadInAnotherReader) {
  const std::string reader = pgn_reader();
  ASSERT_FALSE(reader.empty())
      << "pgn-extract is missing: install it (see the README test command)";
  struct Case {
    const char* name;
    std::string input;  // for the console
    const char* fen;    // the set-up, for --fen
    const char* white;
    const char* black;
  };
  const Case cases[] = {
      // Depth 2, the computer plays itself from the start to the end of the game.
      {"self-play", "2\n2\n4\n2\n30\n10\ngame.txt\n\n9\n", nullptr, "Kestran", "Kestran"},
      // The user plays White and leaves after two moves.
      {"user and computer", "2\n2\n0\ngame.txt\ne2e4\ng1f3\nquit\n\n9\n", nullptr, "?", "Kestran"},
      // A set-up position that the computer ends at once with mate.
      {"set-up", "2\n3\n5\nw\nR5K46ppp6k\ny\n4\n3\n30\n10\ngame.txt\n\n9\n",
       "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "Kestran", "?"},
  };
  for (const Case& c : cases) {
    const Program_run game = run_game_in(dir.string(), c.input, 120);
    ASSERT_EQ(game.status, 0) << c.name;
    const std::string list = read_file((dir / "game.txt").string());
    std::vector<std::string> arguments = {(dir / "game.txt").string()};
    if (c.fen != nullptr) arguments.insert(arguments.end(), {"--fen", c.fen});
    const Program_run run = pgn(arguments);
    ASSERT_EQ(run.status, 0) << c.name << ": " << run.errors << "\n" << list;
    EXPECT_NE(run.output.find(std::string("[White \"") + c.white + "\"]"), std::string::npos)
        << c.name << "\n"
        << run.output;
    EXPECT_NE(run.output.find(std::string("[Black \"") + c.black + "\"]"), std::string::npos)
        << c.name << "\n"
        << run.output;
    // The result from the end text.
    std::string result = "*";
    if (list.find(" Mate\n") != std::string::npos)
      result = list.find(" Mate\n       ") != std::string::npos ? "1-0" : "0-1";
    else if (list.find(" Stalemate\n") != std::string::npos ||
             list.find(" Draw by") != std::string::npos)
      result = "1/2-1/2";
    EXPECT_NE(run.output.find("[Result \"" + result + "\"]"), std::string::npos) << c.name << "\n"
                                                                                 << run.output;
    // The reader takes the game without a word and finds the very moves of the file.
    const std::string pgn_path = (dir / "game.pgn").string();
    std::ofstream(pgn_path, std::ios::binary) << run.output;
    const Program_run check = run_tool(reader, {"-r", "-s", pgn_path});
    EXPECT_EQ(check.output + check.errors, "") << c.name << "\n" << run.output;
    EXPECT_EQ(reader_moves(reader, pgn_path), file_moves(list)) << c.name << "\n" << run.output;
    EXPECT_NE(file_moves(list), "") << c.name;
  }
}

}  // namespace
