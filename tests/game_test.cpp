// The game loop, move input and command menu: the typed word forms and clock corrections on the
// game Board, then the built program fed whole scripted games in a fresh working directory, with
// the move-list files it leaves.
#include "console/game.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/forsyth.h"
#include "board/make_move.h"
#include "console/game_end.h"
#include "console/move_list_file.h"
#include "game/program.h"
#include "movegen/fen.h"
#include "movegen/generator.h"
#include "tests/support/test_support.h"

namespace {

using test_support::drawing;
using test_support::is_move_text;
using test_support::make_temp_dir;
using test_support::output_of;
using test_support::output_with_input;
using test_support::Program_run;
using test_support::run_dialogue;
using test_support::run_game_in;

const std::string PROMPT = "What is your move? (X for a command or quit) ";
const std::string BAD = "Bad input, try again.\n\n";
const std::string MENU =
    "            Command Menu\n\n"
    "      <0> Change Maximum Search Depth\n"
    "      <1> Change Time Control\n"
    "      <2> Toggle Board Printed Before Move\n"
    "      <3> Print Forsyth Notation of Board\n"
    "      <4> End Game Now\n"
    "      <5> Return To Playing\n\n\n"
    "          Choose Option (0 - 5): ";
const std::string HEADER =
    "       White    Value  Depth  Time       Black    Value  Depth  Time \n";
const std::string FILE_PROMPT = "\nInput the file name of where to put the list of moves: ";
const std::string PRESS_RETURN = "\n\nPress return to continue.";
const char* const NON_DIGIT = "Non-digit input.  No change made to time control.\n";

// ---- The user's turn on the game Board, with standard input and output on strings.

Program program;                          // the game of the in-process tests
Board& game_board = program.game_board;   // its Board,
Settings& settings = program.settings;    // its settings
Game_history& history = program.history;  // and its history

struct Turn {
  std::string output;  // standard output of the turn
  std::string errors;  // standard error of the turn
  int32_t game_over;   // the flag after the turn
};

Turn user_turn(const std::string& typed) {
  int32_t over = 7;
  std::string output;
  const std::string errors = output_of(std::cerr, [&] {
    output = output_with_input(typed, [&] { run_dialogue([&] { user_move(program, &over); }); });
  });
  return {output, errors, over};
}

class UserMove : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_game(program);  // the user plays White; no move-list file is open
    settings.print_board_before_move = false;
  }
  void TearDown() override { reset_game(program); }
};

TEST_F(UserMove, WordForms) {
  struct Case {
    std::string word;
    bool played;  // e2 to e4 was played; otherwise refused and then "quit"
  };
  const Case cases[] = {
      {"E2E4", true},  {"e2e4", true},    {"e2-e4", true}, {"e2xe4", true},
      {"e2e4x", true}, {"E2.e4", true},   {"e2e", false},  {"e2-e", false},
      {"O-O", false},  {"Quit", false},   {"e2e5", false}, {"i2i4", false},
      {"e0e4", false}, {"e2e4xx", false}, {"+30", false},  // a sign is a move outside Fischer
  };
  for (const Case& c : cases) {
    reset_game(program);
    settings.print_board_before_move = false;
    const Turn turn = user_turn(c.word + "\nquit\n");
    if (c.played) {
      EXPECT_EQ(turn.game_over, 0) << c.word;
      EXPECT_EQ(game_board.squares[make_square(5, 4)], WHITE_PAWN) << c.word;
      EXPECT_EQ(game_board.squares[make_square(5, 2)], EMPTY) << c.word;
      EXPECT_EQ(turn.output.substr(0, PROMPT.size() + 7), PROMPT + "\nWhite ") << c.word;
    } else {
      EXPECT_EQ(turn.game_over, 1) << c.word;
      EXPECT_EQ(game_board.side_to_move, WHITE) << c.word;
      EXPECT_EQ(turn.output, PROMPT + BAD + PROMPT) << c.word;
    }
  }
}

TEST_F(UserMove, WordWithANulByteIsBadInput) {
  for (const std::string& word : {std::string("e2e4\0", 5), std::string("e2\0e4", 5)}) {
    const Turn turn = user_turn(word + "\nquit\n");
    EXPECT_EQ(turn.output, PROMPT + BAD + PROMPT);
    EXPECT_EQ(turn.game_over, 1);
    EXPECT_EQ(game_board.squares[make_square(5, 2)], WHITE_PAWN);
  }
}

TEST_F(UserMove, CastlingIsTheKingsTwoFileMove) {
  ASSERT_TRUE(read_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQK2R w KQkq - 0 1", game_board));
  user_turn("e1g1\n");
  EXPECT_EQ(game_board.squares[G1], WHITE_KING);
  EXPECT_EQ(game_board.squares[F1], WHITE_ROOK);
}

TEST_F(UserMove, WordLongerThanFiftyOneCharactersIsBadInput) {
  // A word beginning with X opens the command menu up to 51 characters.
  const std::string longest = "X" + std::string(50, 'y');
  Turn turn = user_turn(longest + "\n5\n");
  EXPECT_EQ(turn.output, PROMPT + MENU + "\n");
  EXPECT_EQ(turn.game_over, 0);
  turn = user_turn(longest + "y\nquit\n");
  EXPECT_EQ(turn.output, PROMPT + BAD + PROMPT);
}

TEST_F(UserMove, QuitLeavesTheGameAsItIs) {
  char before[FORSYTH_SIZE], after[FORSYTH_SIZE];
  forsyth_code(game_board, before);
  const Turn turn = user_turn("quit\n");
  forsyth_code(game_board, after);
  EXPECT_EQ(turn.game_over, 1);
  EXPECT_EQ(turn.output, PROMPT);
  EXPECT_STREQ(before, after);
  EXPECT_EQ(history.move_number, 1);
  EXPECT_EQ(history.history_top(), 1);
}

// Without a legal move the user is not asked for one: the game ends with mate or stalemate.
TEST_F(UserMove, NoLegalMoveEndsTheGame) {
  struct Case {
    const char* fen;
    const char* text;
  };
  const Case cases[] = {
      {"7k/8/8/8/8/8/r7/1r5K w - - 0 1", "Checkmate!\n"},
      {"8/8/8/8/8/5k2/6q1/7K w - - 0 1", "Checkmate!\n"},
      {"7k/8/8/8/8/6q1/8/7K w - - 0 1", "Stalemate.\n"},
      {"k7/8/1Q6/8/8/8/8/7K b - - 0 1", "Stalemate.\n"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(read_fen(c.fen, game_board));
    char before[FORSYTH_SIZE], after[FORSYTH_SIZE];
    forsyth_code(game_board, before);
    const Turn turn = user_turn("h1g1\nquit\n");
    forsyth_code(game_board, after);
    EXPECT_EQ(turn.output, c.text) << c.fen;
    EXPECT_EQ(turn.game_over, 1) << c.fen;
    EXPECT_STREQ(before, after) << c.fen;
  }
}

TEST_F(UserMove, ClockCorrectionsInFischerControl) {
  settings.fischer_mode = true;
  settings.time_left[WHITE] = 50;
  settings.time_left[BLACK] = 100;
  struct Case {
    const char* word;
    int32_t clock;   // the computer's clock afterwards
    bool confirmed;  // the confirmation line, else the complaint on standard error
  };
  const Case cases[] = {
      {"+30", 130, true},
      {"-200", -70, true},
      {"+3a", -70, false},
      {"+", -70, true},
      {"-", -70, true},
      {"-x", -70, false},
      {"+2147483648", -70, false},  // the number does not fit 32 bits
      {"+2147483647", 2147483577, true},
      {"+71", 2147483577, false},  // nor would the clock
      {"-2147483647", -70, true},
      {"-2147483647", -70, false},
  };
  for (const Case& c : cases) {
    const Turn turn = user_turn(std::string(c.word) + "\nquit\n");
    EXPECT_EQ(settings.time_left[BLACK], c.clock) << c.word;
    EXPECT_EQ(settings.time_left[WHITE], 50) << c.word;
    const std::string confirmation =
        c.confirmed ? "    New computer time left is: " + std::to_string(c.clock) + ".\n" : "";
    EXPECT_EQ(turn.output, PROMPT + confirmation + PROMPT) << c.word;
    EXPECT_EQ(turn.errors, c.confirmed ? "" : NON_DIGIT) << c.word;
    EXPECT_EQ(turn.game_over, 1) << c.word;
  }
  // The user playing Black corrects White's clock, the computer's.
  settings.computer_color = WHITE;
  game_board.side_to_move = BLACK;
  user_turn("+5\nquit\n");
  EXPECT_EQ(settings.time_left[WHITE], 55);
}

// Two program records share nothing: a move played, a clock corrected and a switch turned in one
// leave the other's Board, history and settings as they were.
TEST(ProgramRecord, TwoRecordsShareNoState) {
  Program played, other;
  reset_game(played);
  reset_game(other);
  played.settings.print_board_before_move = false;
  played.settings.fischer_mode = true;
  int32_t over = 7;
  output_with_input("+30\ne2e4\n", [&] { run_dialogue([&] { user_move(played, &over); }); });
  EXPECT_EQ(played.game_board.squares[make_square(5, 4)], WHITE_PAWN);
  EXPECT_EQ(played.history.history_top(), 2);
  EXPECT_EQ(played.settings.time_left[BLACK], 630);

  EXPECT_EQ(other.game_board.squares[make_square(5, 2)], WHITE_PAWN);
  EXPECT_EQ(other.game_board.squares[make_square(5, 4)], EMPTY);
  EXPECT_EQ(other.game_board.side_to_move, WHITE);
  EXPECT_EQ(other.history.history_top(), 1);
  EXPECT_EQ(other.settings.time_left[BLACK], 600);
  EXPECT_FALSE(other.settings.fischer_mode);
  EXPECT_TRUE(other.settings.print_board_before_move);
}

// ---- The built program.

// A fresh working directory, removed again at the end of the test.
class Program : public ::testing::Test {
 protected:
  std::filesystem::path dir;

  void SetUp() override {
    dir = make_temp_dir("kestran_game_");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Runs the game in the directory, allowing whole games two minutes.
  Program_run run(const std::string& input) { return run_game_in(dir.string(), input, 120); }

  // A file the game left in the directory.
  std::string read_file(const std::string& name) const {
    return test_support::read_file((dir / name).string());
  }
};

// Replaces the number after every `label` (an optional sign and digits) by "#".
std::string mask_after(std::string text, const std::string& label) {
  for (size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1)) {
    const size_t begin = at + label.size();
    size_t end = begin;
    if (end < text.size() && text[end] == '-') ++end;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end > begin) text.replace(begin, end - begin, "#");
  }
  return text;
}

// The clock readings of a transcript, which depend on when the seconds tick, become "#".
std::string mask_clock(const std::string& text) {
  std::string masked = mask_after(text, "Time: ");
  masked = mask_after(masked, "Available: ");
  masked = mask_after(masked, "Tot time: ");
  return mask_after(masked, "Tot time: #m ");
}

// The seconds field of every move-list entry becomes "     #" (the entries of these games have
// values and depths that fit their fields, so the field is the last six of the entry's 27).
std::string mask_seconds(std::string text) {
  for (size_t at = 0; at < text.size(); ++at) {
    if (!is_move_text(text, at) || at + 27 > text.size()) continue;
    const std::string field = text.substr(at + 21, 6);
    if (field.find_first_not_of(" 0123456789") == std::string::npos && field.back() != ' ')
      text.replace(at + 21, 6, "     #");
  }
  return text;
}

// The part of `text` from the n-th (0-based) occurrence of `from` up to and including the next
// occurrence of `to` after it; empty when either is missing.
std::string segment(const std::string& text, const std::string& from, const std::string& to,
                    int n = 0) {
  size_t start = 0;
  for (int i = 0; i <= n; ++i) {
    start = text.find(from, i == 0 ? 0 : start + 1);
    if (start == std::string::npos) return "";
  }
  const size_t end = text.find(to, start + from.size());
  return end == std::string::npos ? "" : text.substr(start, end + to.size() - start);
}

// A forced reply of the computer (one legal move: no search, value 0) and the line break of the
// end-of-game test after it.
std::string forced_reply(int number, const std::string& move) {
  return "Please wait, I'm thinking...\n\nPos: 0 Hash: 0 Depth: 0 Pos/sec: 0 Time: # Tot time: "
         "#m #s\nMove #: " +
         std::to_string(number) + "  My move is " + move +
         " with a value of 0\nBlack Time: #    Available: #.\n\n";
}

const std::string USER_REPORT = "\nWhite Time: #    Available: #.\n";

// Fischer control (10 minutes, 5 seconds increment, 2 seconds operator time), no library, depth
// 1 for the computer, and a set-up position in which every reply of Black is forced: the king on
// h8 is shut in, so Black pushes its a-pawn until the knight's check on g6 must be taken.
const std::string SET_UP = "12\n10\n5\n2\n7\n2\n1\n5\nW\n12P16N4P5p1p4P5K1p4B2k\ny\n";
const std::string START_GAME_1 = "0\ngame1.txt\n";
const std::string LONG_WORD = std::string(52, 'y');
const std::string MOVES_1_AND_2 =
    "e2e\ne2-e\nO-O\nQuit\n" + LONG_WORD + "\ne2e5\n+30\n-200\n+3a\n+\nE2E4\ne4e5\n";
const std::string MENU_VISIT = "X\n7\nabc\n3\n0\n1\n1\n30\n10\n2\n5\n";
const std::string REST_OF_GAME_1 = "e5-e6\nX\n2\n5\ne8xc6\nf4g6+\nquit\n";
// The same position, a new file; the computer takes White over, the depth dialogue shows it,
// and End Game Now.
const std::string GAME_2 = "\n0\ngame2.txt\nX\n6\n0\n3\n4\n\n9\n";

const std::string GAME_1_FILE =
    HEADER +
    "\n  1.   e2-e4      0      0       #       a6-a5      0      0       #"
    "\n  2.   e4-e5      0      0       #       a5-a4      0      0       #"
    "\n  3.   e5-e6      0      0       #       a4-a3      0      0       #"
    "\n  4.   e8xc6      0      0       #       a3-a2      0      0       #"
    "\n  5.   f4-g6+     0      0       #       h7xg6      0      0       #";

TEST_F(Program, ScriptedGameWithEveryInputForm) {
  const Program_run r =
      run(SET_UP + START_GAME_1 + MOVES_1_AND_2 + MENU_VISIT + REST_OF_GAME_1 + GAME_2);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, test_support::NO_LIBRARY + NON_DIGIT);  // from +3a only

  const std::string b0 = drawing({"----B--k", "-----K-p", "p-p----P", "--P-----", "-----N--",
                                  "--------", "----P---", "--------"});
  const std::string b1 = drawing({"----B--k", "-----K-p", "p-p----P", "--P-----", "----PN--",
                                  "--------", "--------", "--------"});
  const std::string b2 = drawing({"----B--k", "-----K-p", "--p----P", "p-P-----", "----PN--",
                                  "--------", "--------", "--------"});
  const std::string b3 = drawing({"----B--k", "-----K-p", "--p----P", "p-P-P---", "-----N--",
                                  "--------", "--------", "--------"});
  const std::string b4 = drawing({"----B--k", "-----K-p", "--p----P", "--P-P---", "p----N--",
                                  "--------", "--------", "--------"});
  const std::string b5 = drawing({"----B--k", "-----K-p", "--p-P--P", "--P-----", "-----N--",
                                  "p-------", "--------", "--------"});
  const std::string b6 = drawing({"-------k", "-----K-p", "--B-P--P", "--P-----", "-----N--",
                                  "p-------", "--------", "--------"});
  const std::string b7 = drawing({"-------k", "-----K-p", "--B-P--P", "--P-----", "-----N--",
                                  "--------", "p-------", "--------"});
  const std::string b8 = drawing({"-------k", "-----K-p", "--B-P-NP", "--P-----", "--------",
                                  "--------", "p-------", "--------"});
  const std::string b9 = drawing({"-------k", "-----K--", "--B-P-pP", "--P-----", "--------",
                                  "--------", "p-------", "--------"});
  const std::string depth_dialogue =
      "\n\nChange Computer's Maximum Search Depth.\n    Computer is playing black\n\n\n"
      "Computer's current maximum depth is: 1\n"
      "    Input the Computer's new maximum search depth (1 - 20): ";
  const std::string time_dialogue =
      "\n\nChange Computer's time control.\n"
      "    Current time control for computer playing black is 30 per 10 minutes.\n"
      "Input the new number of moves per time control: "
      "Input the number of minutes per time control: ";

  std::string game_1 = FILE_PROMPT + b0;
  for (int i = 0; i < 6; ++i) game_1 += PROMPT + BAD;           // e2e e2-e O-O Quit, too long, e2e5
  game_1 += PROMPT + "    New computer time left is: 630.\n" +  // +30
            PROMPT + "    New computer time left is: 430.\n" +  // -200
            PROMPT +                                            // +3a: standard error only
            PROMPT + "    New computer time left is: 430.\n" +  // +
            PROMPT + USER_REPORT + "\n" + b1 + forced_reply(1, "A6-A5") +       // E2E4
            b2 + PROMPT + USER_REPORT + "\n" + b3 + forced_reply(2, "A5-A4") +  // e4e5
            b4 + PROMPT +
            // The command menu: a refused number and a word, the code, both dialogues, the
            // board no longer drawn, and back to playing.
            MENU + "\n    Bad input.  Try again.\n" + MENU + "\n    Bad input.  Try again.\n" +
            MENU + "\nThe Forsyth code of this position is:\n    W24p4N4P1P5p4P5K1p4B2k\n\n\n\n" +
            MENU + "\n" + depth_dialogue + MENU + "\n" + time_dialogue + MENU + "\n" + MENU + "\n" +
            // Same turn, same move number, no drawings.
            PROMPT + USER_REPORT + "\n" + forced_reply(3, "A4-A3") +  // e5-e6
            // Drawing turned on again: Return To Playing draws the board, and so does the turn.
            PROMPT + MENU + "\n" + MENU + "\n" + b5 + b5 + PROMPT + USER_REPORT + "\n" + b6 +
            forced_reply(4, "A3-A2") +                                                 // e8xc6
            b7 + PROMPT + USER_REPORT + " Check!\n" + b8 + forced_reply(5, "H7xG6") +  // f4g6+
            b9 + PROMPT + PRESS_RETURN;                                                // quit
  EXPECT_EQ(mask_clock(segment(r.output, FILE_PROMPT, PRESS_RETURN, 0)), game_1);

  // Choice 6 hands White to the computer with Black's depth; End Game Now resets everything.
  const std::string game_2 = FILE_PROMPT + b9 + PROMPT + MENU + "\n" + MENU + "\n" +
                             "\n\nChange Computer's Maximum Search Depth.\n"
                             "    Computer is playing white\n\n\n"
                             "Computer's current maximum depth is: 1\n"
                             "    Input the Computer's new maximum search depth (1 - 20): " +
                             MENU + "\n" + PRESS_RETURN;
  EXPECT_EQ(segment(r.output, FILE_PROMPT, PRESS_RETURN, 1), game_2);
  const std::string after = r.output.substr(r.output.rfind(PRESS_RETURN));
  EXPECT_NE(after.find("      Current Board Condition    : New\n"
                       "      Current Computer Color     : Black\n"
                       "      Current Computer Max Depth : 20\n"
                       "      Computer's time control    : 30 in 10 minutes.\n"),
            std::string::npos)
      << after;

  // "quit" writes no end text; the second game's file holds only its header.
  EXPECT_EQ(mask_seconds(read_file("game1.txt")), GAME_1_FILE);
  EXPECT_EQ(read_file("game2.txt"), HEADER);
}

TEST_F(Program, EndOfInputAtAnyGamePromptEndsTheProgramWithEveryMoveInTheFile) {
  const std::string two_moves =
      HEADER +
      "\n  1.   e2-e4      0      0       #       a6-a5      0      0       #"
      "\n  2.   e4-e5      0      0       #       a5-a4      0      0       #";
  struct Case {
    const char* where;
    std::string input;
    std::string output_ends;  // the prompt it stopped at
    std::string file;         // the move-list file after it ("" when none was named)
  };
  const std::string base = SET_UP + START_GAME_1 + MOVES_1_AND_2;
  const Case cases[] = {
      {"file name", SET_UP + "0\n", FILE_PROMPT, ""},
      {"move prompt", base, PROMPT, two_moves},
      {"command menu", base + "X\n", MENU, two_moves},
      {"depth dialogue", base + "X\n0\n", "search depth (1 - 20): ", two_moves},
      {"time dialogue", base + "X\n1\n30\n", "minutes per time control: ", two_moves},
      {"wait for Return", base + MENU_VISIT + REST_OF_GAME_1, PRESS_RETURN, GAME_1_FILE},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir / "game1.txt");
    const Program_run r = run(c.input);
    EXPECT_EQ(r.status, 0) << c.where;
    ASSERT_GE(r.output.size(), c.output_ends.size()) << c.where;
    EXPECT_EQ(r.output.substr(r.output.size() - c.output_ends.size()), c.output_ends) << c.where;
    EXPECT_EQ(mask_seconds(read_file("game1.txt")), c.file) << c.where;
  }
}

// Replays a move-list file from the initial position; every entry must be a legal move whose
// capture and check marks fit the position.  Returns the number of half-moves.
int replay(const std::string& text, Board& board, std::vector<std::string>& codes) {
  set_initial_position(board);
  char code[FORSYTH_SIZE];
  forsyth_code(board, code);
  codes.assign(1, code);
  int half_moves = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    if (!is_move_text(text, at)) continue;
    const int16_t from = make_square(text[at] - 'a' + 1, text[at + 1] - '0');
    const int16_t to = make_square(text[at + 3] - 'a' + 1, text[at + 4] - '0');
    const std::string where =
        "half-move " + std::to_string(half_moves + 1) + " " + text.substr(at, 6);
    EXPECT_TRUE(is_legal_move(board, from, to)) << where;
    if (!is_legal_move(board, from, to)) return half_moves;
    const int16_t opponent = board.side_to_move == WHITE ? BLACK_MASK : WHITE_MASK;
    EXPECT_EQ(text[at + 2] == 'x', (board.squares[to] & opponent) != 0) << where;
    Move_elem move{from, to, 0, nullptr, nullptr};
    make_move(board, move);
    EXPECT_EQ(text[at + 5] == '+', in_check(board) != 0) << where;
    forsyth_code(board, code);
    codes.emplace_back(code);
    ++half_moves;
    at += 5;
  }
  return half_moves;
}

TEST_F(Program, SelfPlayRunsToItsEndWithLegalMoves) {
  const std::filesystem::path library = std::filesystem::path(KESTRAN_SOURCE_DIR) / "openlibr.bok";
  if (std::filesystem::exists(library)) std::filesystem::copy_file(library, dir / "openlibr.bok");
  // Depth 2 for Black, then self-play with depth 2 and 30 moves in 10 minutes for White.
  const Program_run r = run("2\n2\n4\n2\n30\n10\nself.txt\n\n9\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, "");
  const std::string file = read_file("self.txt");
  ASSERT_EQ(file.substr(0, HEADER.size()), HEADER);

  Board board;
  std::vector<std::string> codes;
  const int half_moves = replay(file, board, codes);
  EXPECT_GT(half_moves, 0);
  // Every half-move was announced by the computer and has its entry.
  int announced = 0;
  for (size_t at = r.output.find("My move is "); at != std::string::npos;
       at = r.output.find("My move is ", at + 1))
    ++announced;
  EXPECT_EQ(announced, half_moves);

  // The ending written is the ending of the replayed position.
  generator_state.killer_ply = 0;
  Move_elem* replies = generate_moves(board);
  const bool no_moves = replies == nullptr;
  free_move_list(replies);
  int occurrences = 0;
  for (const std::string& code : codes) occurrences += code == codes.back();
  const bool mate = file.find(" Mate\n") != std::string::npos;
  const bool stalemate = file.find(" Stalemate\n") != std::string::npos;
  const bool fifty = file.find(" Draw by 50 move rule.\n") != std::string::npos;
  const bool repetition = file.find(" Draw by repetition.\n") != std::string::npos;
  EXPECT_TRUE(mate || stalemate || fifty || repetition) << file;
  EXPECT_EQ(mate, no_moves && in_check(board)) << file;
  EXPECT_EQ(stalemate, no_moves && !in_check(board)) << file;
  EXPECT_EQ(repetition, occurrences >= 3) << file;
  EXPECT_EQ(r.output.find("Checkmate!\n") != std::string::npos, mate);
  EXPECT_EQ(r.output.find("Stalemate.\n") != std::string::npos, stalemate);
  EXPECT_EQ(r.output.find("Draw by 50 move rule.\n") != std::string::npos, fifty);
  EXPECT_EQ(r.output.find("Draw by repetition.\n") != std::string::npos, repetition);
  // White's last entry is followed by the seven spaces, Black's ends the file.
  const bool white_moved_last = board.side_to_move == BLACK;
  EXPECT_EQ(file.substr(file.size() - 1), white_moved_last ? " " : "\n");
  EXPECT_NE(r.output.find(PRESS_RETURN), std::string::npos);
}

// The computer mates; Start Play again continues from the mated position, where the user has
// no move: the game ends at once instead of asking for moves that can never be legal.  The same
// at the start of a game from a set-up position in which the user is mated.
TEST_F(Program, UserWithoutALegalMoveIsNotAskedForOne) {
  const std::string mated = drawing({"-----k--", "--------", "--------", "--------", "--------",
                                     "--------", "------PP", "r------K"});
  const Program_run r =
      run("2\n2\n5\nb\n7K6PP40r4k\ny\n0\ng1.txt\n\n0\ng2.txt\ne2e4\nquit\n\n"
          "5\nw\n1r5Kr54k\ny\n0\ng3.txt\nh1g1\nquit\n\n9\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, test_support::NO_LIBRARY);
  EXPECT_NE(segment(r.output, "My move is A8-A1", "Checkmate!\n").find(" Check!\n"),
            std::string::npos);
  EXPECT_EQ(segment(r.output, FILE_PROMPT, PRESS_RETURN, 1),
            FILE_PROMPT + mated + "Checkmate!\n" + PRESS_RETURN);
  EXPECT_EQ(read_file("g2.txt"), HEADER);
  const std::string set_up = drawing({"-------k", "--------", "--------", "--------", "--------",
                                      "--------", "r-------", "-r-----K"});
  EXPECT_EQ(segment(r.output, FILE_PROMPT, PRESS_RETURN, 2),
            FILE_PROMPT + set_up + "Checkmate!\n" + PRESS_RETURN);
  EXPECT_EQ(r.output.find(PROMPT), std::string::npos);
  EXPECT_EQ(read_file("g3.txt"), HEADER);
}

// A move list that cannot be written is said once per game on standard error; the games go on
// exactly as with a file that takes every entry.
TEST_F(Program, MoveListThatCannotBeWrittenIsToldOncePerGame) {
  // The set-up position of the scripted game, whose replies are forced: two moves, quit, and one
  // more move in a second game.
  auto script = [](const std::string& name) {
    return SET_UP + "0\n" + name + "\ne2e4\ne4e5\nquit\n\n0\n" + name + "\ne5e6\nquit\n\n9\n";
  };
  const Program_run full = run(script("/dev/full"));
  const Program_run kept = run(script("kept.txt"));
  EXPECT_EQ(full.status, 0);
  const std::string told =
      "The move list cannot be written to /dev/full: No space left on device; the game goes on, "
      "but its move list is incomplete.\n";
  EXPECT_EQ(full.errors, test_support::NO_LIBRARY + told + told);
  EXPECT_EQ(kept.errors, test_support::NO_LIBRARY);
  EXPECT_EQ(mask_clock(full.output), mask_clock(kept.output));
  EXPECT_EQ(mask_seconds(read_file("kept.txt")),
            HEADER + "\n  3.   e5-e6      0      0       #       a4-a3      0      0       #");
}

}  // namespace
