// The move-list file: the name dialogue, how the file is created, and the whole file of short
// games written through the end-of-game test, byte for byte.
#include "console/move_list_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "board/forsyth.h"
#include "board/make_move.h"
#include "console/game_end.h"
#include "game/program.h"
#include "movegen/fen.h"
#include "movegen/generator.h"
#include "tests/support/test_support.h"

namespace {

using test_support::make_temp_dir;
using test_support::read_file;
using test_support::run_dialogue;
using test_support::sq;
using test_support::start_game_from_fen;

const char* const HEADER =
    "       White    Value  Depth  Time       Black    Value  Depth  Time \n";

// Opens the file as the game loop does, with the exit guard on.
void open_file() {
  run_dialogue([] { open_move_list_file(); });
}

// Each test runs in a fresh working directory with standard input and output on strings.
class MoveListFile : public ::testing::Test {
 protected:
  Program program;                          // the game of the test
  Board& game_board = program.game_board;   // its Board,
  Settings& settings = program.settings;    // its settings
  Game_history& history = program.history;  // and its history
  std::filesystem::path old_dir;
  std::filesystem::path dir;
  std::istringstream input;
  std::ostringstream output;
  std::streambuf* saved_in = nullptr;
  std::streambuf* saved_out = nullptr;

  void SetUp() override {
    old_dir = std::filesystem::current_path();
    dir = make_temp_dir("kestran_move_list_");
    ASSERT_FALSE(dir.empty());
    std::filesystem::current_path(dir);
    saved_in = std::cin.rdbuf(input.rdbuf());
    saved_out = std::cout.rdbuf(output.rdbuf());
  }

  void TearDown() override {
    close_move_list_file();
    std::cin.rdbuf(saved_in);
    std::cout.rdbuf(saved_out);
    std::cin.clear();
    std::filesystem::current_path(old_dir);
    std::filesystem::remove_all(dir);
    history.clear_position_history(game_board);
  }

  void type(const std::string& text) {
    input.str(text);
    input.clear();
  }

  // A game as the game loop starts it: the file opened under `name` and its header written, the
  // Board set from a FEN with its code stored as the first position.
  void start_game(const char* name, const char* fen) {
    type(std::string(name) + "\n");
    open_file();
    ASSERT_NE(move_list_stream, nullptr);
    *move_list_stream << HEADER;
    ASSERT_NO_FATAL_FAILURE(start_game_from_fen(program, fen));
    settings.print_board_before_move = false;
  }

  // One half-move with the value, depth and seconds its mover reports; returns the game-over flag.
  int32_t play(const char* text, int32_t value = 0, int32_t depth = 0, int32_t seconds = 0) {
    const int16_t from = sq(text), to = sq(text + 2);
    EXPECT_TRUE(is_legal_move(game_board, from, to)) << text;
    const int16_t opponent = game_board.side_to_move == WHITE ? BLACK_MASK : WHITE_MASK;
    const int captured = (game_board.squares[to] & opponent) ? 1 : 0;
    Move_elem move{from, to, value, nullptr, nullptr};
    settings.move_depth = depth;
    settings.move_time = seconds;
    make_move(game_board, move);
    int32_t over = 0;
    check_game_end(program, move, captured, &over);
    if (game_board.side_to_move == WHITE) ++history.move_number;
    return over;
  }
};

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

TEST_F(MoveListFile, GameEndedByWhitesMateWithCaptureCheckNegativeDepthAndWideNumbers) {
  start_game("white_mates.txt", START);
  EXPECT_EQ(play("e2e4", 0, 0, 5), 0);
  EXPECT_EQ(play("e7e5"), 0);
  EXPECT_EQ(play("f1c4", 0, 0, 12), 0);
  EXPECT_EQ(play("b8c6", 1234567, -123, 1234567), 0);
  EXPECT_EQ(play("d1h5", 15, 5, 14), 0);
  EXPECT_EQ(play("g8f6", 25, -6, 31), 0);
  EXPECT_EQ(play("h5f7", 31998, 1, 0), 1);
  close_move_list_file();
  EXPECT_EQ(read_file("white_mates.txt"),
            std::string(HEADER) +
                "\n  1.   e2-e4      0      0       5       e7-e5      0      0       0"
                "\n  2.   f1-c4      0      0      12       b8-c6 1234567     123- 1234567"
                "\n  3.   d1-h5     15      5      14       g8-f6     25      6-     31"
                "\n  4.   h5xf7+ 31998      1       0 Mate\n       ");
}

TEST_F(MoveListFile, GameEndedByBlacksMate) {
  start_game("black_mates.txt", START);
  play("f2f3");
  play("e7e5", -20, 2, 1);
  play("g2g4");
  EXPECT_EQ(play("d8h4", 31998, 1, 0), 1);
  close_move_list_file();
  EXPECT_EQ(read_file("black_mates.txt"),
            std::string(HEADER) +
                "\n  1.   f2-f3      0      0       0       e7-e5    -20      2       1"
                "\n  2.   g2-g4      0      0       0       d8-h4+ 31998      1       0 Mate\n");
}

TEST_F(MoveListFile, GameThatBlackBeginsAndTheUserQuits) {
  start_game("black_begins.txt", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
  play("e7e5", 3, 4, 2);
  play("g1f3");
  play("b8c6", 0, 0, 7);
  close_move_list_file();  // as after "quit": no end text
  EXPECT_EQ(read_file("black_begins.txt"),
            std::string(HEADER) +
                "e7-e5      3      4       2"
                "\n  2.   g1-f3      0      0       0       b8-c6      0      0       7");
}

TEST_F(MoveListFile, EveryHalfMoveIsInTheFileBeforeItIsClosed) {
  start_game("flushed.txt", START);
  play("e2e4");
  EXPECT_EQ(read_file("flushed.txt"),
            std::string(HEADER) + "\n  1.   e2-e4      0      0       0       ");
}

// A name that cannot be used is asked for again: standard output holds only the two prompts,
// standard error one line with the name (its start, when it is long) and the system's reason;
// nothing is created under it, and the next name is opened.
TEST_F(MoveListFile, NameThatCannotBeUsedIsAskedForAgainWithItsReason) {
  const std::string prompt = "\nInput the file name of where to put the list of moves: ";
  const std::string long_name(5000, 'n');
  std::filesystem::create_directory("folder");
  struct Case {
    std::string name;
    std::string told;  // the line on standard error
  };
  std::vector<Case> cases = {
      {"no_such_folder/moves.txt", "no_such_folder/moves.txt: No such file or directory"},
      {"folder", "folder: Is a directory"},
      {long_name, std::string(60, 'n') + "...: File name too long"},
      {std::string("abc\0def.txt", 11), "abc?def.txt: a file name cannot hold a NUL byte"},
  };
  // A folder that may not be written to refuses everyone but the superuser.
  if (geteuid() != 0) {
    std::filesystem::create_directory("locked");
    std::filesystem::permissions(
        "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    cases.push_back({"locked/moves.txt", "locked/moves.txt: Permission denied"});
  }
  for (const Case& c : cases) {
    type(c.name + "\nmoves.txt\n");
    output.str("");
    const std::string errors = test_support::output_of(std::cerr, [] { open_file(); });
    EXPECT_EQ(output.str(), prompt + prompt) << c.told;
    EXPECT_EQ(errors, "The move list cannot be written to " + c.told + "; give another name.\n");
    ASSERT_NE(move_list_stream, nullptr) << c.told;
    *move_list_stream << "x";
    close_move_list_file();
    EXPECT_EQ(read_file("moves.txt"), "x") << c.told;
    std::filesystem::remove("moves.txt");
  }
  EXPECT_FALSE(std::filesystem::exists("no_such_folder"));
  EXPECT_FALSE(std::filesystem::exists("abc"));
  EXPECT_TRUE(std::filesystem::is_directory("folder"));
  EXPECT_FALSE(std::filesystem::exists("locked/moves.txt"));
}

// A file that takes nothing: the first failed flush of a game is told once, with the name and
// the reason; the next game tells it again.
TEST_F(MoveListFile, WriteFailureIsToldOncePerGame) {
  const std::string told =
      "The move list cannot be written to /dev/full: No space left on device; the game goes on, "
      "but its move list is incomplete.\n";
  for (int game = 1; game <= 2; ++game) {
    start_game("/dev/full", START);
    const std::string errors = test_support::output_of(std::cerr, [&] {
      EXPECT_EQ(play("e2e4"), 0);
      EXPECT_EQ(play("e7e5"), 0);
      EXPECT_EQ(play("g1f3"), 0);
    });
    EXPECT_EQ(errors, told) << "game " << game;
    close_move_list_file();
  }
  // A file that takes every entry tells nothing.
  start_game("kept.txt", START);
  EXPECT_EQ(test_support::output_of(std::cerr, [&] { play("e2e4"); }), "");
}

TEST_F(MoveListFile, LongNameIsOpenedAsTyped) {
  const std::string name = std::string(150, 'n') + ".txt";
  type(name + "\n");
  open_file();
  close_move_list_file();
  EXPECT_TRUE(std::filesystem::exists(name));
  EXPECT_FALSE(std::filesystem::exists(name.substr(0, 99)));
}

TEST_F(MoveListFile, FileIsCreatedWith0644OrEmptied) {
  // A new file gets 0644 less the umask, whatever the umask allows beyond that.
  struct Case {
    mode_t umask_bits;
    mode_t mode;
  };
  for (const Case c : {Case{0, 0644}, Case{022, 0644}, Case{077, 0600}}) {
    const mode_t saved = umask(c.umask_bits);
    type("created.txt\n");
    open_file();
    close_move_list_file();
    umask(saved);
    struct stat info {};
    ASSERT_EQ(stat("created.txt", &info), 0);
    EXPECT_EQ(info.st_mode & 0777, c.mode) << std::oct << c.umask_bits;
    std::filesystem::remove("created.txt");
  }
  // An existing file is emptied.
  std::ofstream("old.txt") << "an earlier game\n";
  type("old.txt\n");
  open_file();
  close_move_list_file();
  EXPECT_EQ(read_file("old.txt"), "");
}

TEST_F(MoveListFile, EndOfInputAtThePromptEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  type("");
  // The program ends inside the statement, so it leaves the working directory behind first.
  EXPECT_EXIT(
      {
        std::filesystem::current_path(old_dir);
        std::filesystem::remove_all(dir);
        open_move_list_file();
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
