// Transcripts of the built program: scripted standard input, standard output compared byte for
// byte, run in an empty working directory so that no opening library is read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

namespace {

using test_support::make_temp_dir;
using test_support::Program_run;
using test_support::run_game_in;

// Runs the game with `input` as its whole standard input, in a fresh temporary directory.
Program_run run_program(const std::string& input) {
  // The path is checked twice because a failed EXPECT lets the function go on, and ASSERT cannot
  // be used where a value is returned. With no directory nothing is run, and the -1 makes the
  // caller's check for status 0 fail as well.
  const std::string dir = make_temp_dir("kestran_console_");
  EXPECT_FALSE(dir.empty());
  if (dir.empty()) return {"", "", -1};
  // The limit is in seconds: a run that hangs past it is killed and comes back with status -1, so
  // a prompt that loops without end fails its test instead of stopping the suite.
  const Program_run run = run_game_in(dir, input, 30);
  // Output, errors and status are already held in `run`, so the directory can go before the caller
  // compares anything.
  std::filesystem::remove_all(dir);
  return run;
}

// ---- The main menu's screen, with the status values that vary.

const std::string DEFAULT_TIME = "      Computer's time control    : 30 in 10 minutes.\n";

// The defaults are what the program shows right after it starts, so a test sets just the fields
// its input has changed. `condition` has to stay the first member: screen({"Not New"}) fills it by
// position and leaves the others at their defaults.
struct Status {
  std::string condition = "New";
  std::string color = "Black";
  int depth = 20;
  // Holds the whole line with its label and newline, not just the numbers, because Fischer control
  // puts a line with another label in the same place.
  std::string time_line = DEFAULT_TIME;
  std::string to_move = "White";
  // The setting of choice 7, not whether a library file was found: these runs have none, and the
  // screen still says "Yes".
  std::string library = "Yes";
  std::string printed = "Yes";
};

// Builds the text the program prints each time it comes back to the main menu. It ends right after
// the prompt with no newline: typed input is not part of standard output, so whatever the program
// prints next follows directly, and the tests can join the pieces with a plain +.
std::string screen(const Status& s = {}) {
  return "\n\n\n\n\n"
         "          - - K E S T R A N - -\n"
         "               Version 1.0\n"
         "      Current Board Condition    : " +
         s.condition + "\n" + "      Current Computer Color     : " + s.color + "\n" +
         "      Current Computer Max Depth : " + std::to_string(s.depth) + "\n" + s.time_line +
         "      Color To Move              : " + s.to_move + "\n" +
         "      Opening Library To Be Used : " + s.library + "\n" +
         "      Board Printed Before Move  : " + s.printed + "\n\n" +
         "      <0> Start Play\n"
         "      <1> Change Computer's Time Control.\n"
         "      <2> Change Max Search Depth for computer\n"
         "      <3> Toggle Computer's Color\n"
         "      <4> Have The Computer Play Itself\n"
         "      <5> Set Up A Position On The Board\n"
         "      <6> Reset The Board To Its Original Position\n"
         "      <7> Toggle Use Of Opening Library\n"
         "      <8> Toggle Board Printed Before Move\n"
         "      <9> Quit\n"
         "\n\n"
         "          Choose Option (0 - 9): ";
}

// Gives the same form as DEFAULT_TIME, newline included, so it can be assigned straight to
// Status::time_line.
std::string time_line(int moves, int minutes) {
  return "      Computer's time control    : " + std::to_string(moves) + " in " +
         std::to_string(minutes) + " minutes.\n";
}

// ---- Dialogue texts.

const std::string INVALID_CHOICE = "Invalid choice.  Try again.\n";
// The 20 is part of the text, so this matches only while the depth is still the default. A test
// that opens the dialogue a second time after a change needs its own text.
const std::string DEPTH_HEADING_BLACK =
    "\n\nChange Computer's Maximum Search Depth.\n"
    "    Computer is playing black\n"
    "\n\nComputer's current maximum depth is: 20\n"
    "    Input the Computer's new maximum search depth (1 - 20): ";
// Met in self-play: the computer has black by default and keeps black's settings, so the dialogue
// asks for white's.
const std::string DEPTH_HEADING_WHITE =
    "\n\nChange Computer's Maximum Search Depth.\n"
    "    Computer is playing white\n"
    "\n\nComputer's current maximum depth is: 20\n"
    "    Input the Computer's new maximum search depth (1 - 20): ";
// Holds both the complaint and the repeated question, whose wording lacks the "new" of the first
// one. A test therefore adds this once for each refused depth and no separate prompt after it.
const std::string DEPTH_REFUSED =
    "Depth not in bounds.  Try again.\n\n"
    "    Input the Computer's maximum search depth (1 - 20): ";
// Like the depth heading, it quotes the values in force, here the default 30 per 10. The prompt
// for the moves is not included and comes as MOVES_PROMPT.
const std::string TIME_HEADING_BLACK =
    "\n\nChange Computer's time control.\n"
    "    Current time control for computer playing black is 30 per 10 minutes.\n";
const std::string TIME_HEADING_WHITE =
    "\n\nChange Computer's time control.\n"
    "    Current time control for computer playing white is 30 per 10 minutes.\n";
const std::string MOVES_PROMPT = "Input the new number of moves per time control: ";
const std::string MINUTES_PROMPT = "Input the number of minutes per time control: ";
// Unlike DEPTH_REFUSED this does not hold the question, so an expected text puts the prompt again
// after each refusal.
const std::string NOT_A_NUMBER = "Not a valid number.  Try again.\n";
const std::string TOO_FEW_MOVES = "The number of moves must be at least 1.  Try again.\n";
// Asked in minutes but shown on the status line in seconds: an answer of 5 appears there as 300.
const std::string FISCHER_BASE = "Input fischer base time in minutes: ";
const std::string FISCHER_INCREMENT = "Input fischer increment time in seconds: ";
const std::string OPERATOR_TIME = "Input operator time in seconds: ";
const std::string SELF_PLAY = "Using maximum depth and time control already set for black.\n\n";
// The leading newline moves off the menu's prompt line. When a name is refused, the same text
// comes again with nothing before it on standard output.
const std::string FILE_PROMPT = "\nInput the file name of where to put the list of moves: ";
const std::string SET_UP_HEADING = "Set up a position on the board.\n\n\n\n\n\n";
const std::string SIDE_PROMPT = "What color is next to move? (W or B) ";
const std::string CODE_PROMPT =
    "Input the Forsyth code.\n    Remember to start at the lower left corner of the board.\n";
// The same words answer each kind of bad code, so a transcript cannot show which rule refused it.
// A sample code should break just the rule it is there for.
const std::string BAD_CODE = "Bad Forsyth code.  Try again.\n";
const std::string CONFIRM = "\nIs this correct?";

// The drawing of the set-up position R3K2R48r3k2r (kings and rooks on their starting squares).
const std::string CASTLING_BOARD =
    "\n"
    "    8| r - - - k - - r \n"
    "    7| - - - - - - - - \n"
    "    6| - - - - - - - - \n"
    "    5| - - - - - - - - \n"
    "    4| - - - - - - - - \n"
    "    3| - - - - - - - - \n"
    "    2| - - - - - - - - \n"
    "    1| R - - - K - - R \n"
    "       ---------------\n"
    "       A B C D E F G H\n"
    "\n";
// The drawing of 4K55k. Counting from a1, four empty squares put the white king on e1; 55 more
// after it make 60 squares passed, which puts the black king on e8. The rest of rank 8 may be left
// out of the code.
const std::string KINGS_BOARD =
    "\n"
    "    8| - - - - k - - - \n"
    "    7| - - - - - - - - \n"
    "    6| - - - - - - - - \n"
    "    5| - - - - - - - - \n"
    "    4| - - - - - - - - \n"
    "    3| - - - - - - - - \n"
    "    2| - - - - - - - - \n"
    "    1| - - - - K - - - \n"
    "       ---------------\n"
    "       A B C D E F G H\n"
    "\n";

// ---- Tests.

TEST(ConsoleTranscript, StartScreenThenQuit) {
  Program_run run = run_program("9\n");
  // Written out in full instead of calling screen(), so that the helper the other tests lean on is
  // itself held against a fixed text.
  const std::string expected =
      "\n\n\n\n\n"
      "          - - K E S T R A N - -\n"
      "               Version 1.0\n"
      "      Current Board Condition    : New\n"
      "      Current Computer Color     : Black\n"
      "      Current Computer Max Depth : 20\n"
      "      Computer's time control    : 30 in 10 minutes.\n"
      "      Color To Move              : White\n"
      "      Opening Library To Be Used : Yes\n"
      "      Board Printed Before Move  : Yes\n"
      "\n"
      "      <0> Start Play\n"
      "      <1> Change Computer's Time Control.\n"
      "      <2> Change Max Search Depth for computer\n"
      "      <3> Toggle Computer's Color\n"
      "      <4> Have The Computer Play Itself\n"
      "      <5> Set Up A Position On The Board\n"
      "      <6> Reset The Board To Its Original Position\n"
      "      <7> Toggle Use Of Opening Library\n"
      "      <8> Toggle Board Printed Before Move\n"
      "      <9> Quit\n"
      "\n"
      "\n"
      "          Choose Option (0 - 9): ";
  EXPECT_EQ(run.output, expected);
  // The working directory is empty, so the line on the missing library is expected here and
  // anything beyond it is a failure.
  EXPECT_EQ(run.errors, test_support::NO_LIBRARY);
  EXPECT_EQ(run.status, 0);
}

// Choices outside 0..12, words and numbers too large for 32 bits are refused; the menu comes again.
TEST(ConsoleTranscript, RefusedChoicesAndToggles) {
  // The first four words are refused, each followed by the unchanged menu. Then 7 turns the
  // library off, 8 turns the board printing off, and the second 7 turns the library on again,
  // which shows that the two switches do not affect each other.
  Program_run run = run_program("13\nfive\n-1\n99999999999\n7\n8\n7\n9\n");
  Status toggled;
  toggled.library = "No";
  toggled.printed = "No";
  Status printed_off;
  printed_off.printed = "No";
  Status library_off = toggled;
  library_off.printed = "Yes";
  EXPECT_EQ(run.output, screen() + INVALID_CHOICE + screen() + INVALID_CHOICE + screen() +
                            INVALID_CHOICE + screen() + INVALID_CHOICE + screen() +
                            screen(library_off) + screen(toggled) + screen(printed_off));
  EXPECT_EQ(run.status, 0);
}

// 0 and 21 are the nearest values on either side of the range 1 to 20, and a word is refused with
// the same text as a number out of bounds. The 7 is then taken as the depth, not as a menu choice,
// as the last screen shows.
TEST(ConsoleTranscript, DepthDialogueRefusesOutOfBounds) {
  Program_run run = run_program("2\n0\n21\ndeep\n7\n9\n");
  Status deeper;
  deeper.depth = 7;
  EXPECT_EQ(run.output, screen() + DEPTH_HEADING_BLACK + DEPTH_REFUSED + DEPTH_REFUSED +
                            DEPTH_REFUSED + screen(deeper));
  EXPECT_EQ(run.status, 0);
}

// The dialogue is opened twice so that its second heading proves the first change was stored: it
// must quote 40 per 90, which is why that heading is spelled out here.
TEST(ConsoleTranscript, TimeDialogueSetsTheStatusLine) {
  Program_run run = run_program("1\n40\n90\n1\n25\n5\n9\n");
  Status forty;
  forty.time_line = time_line(40, 90);
  Status twenty_five;
  twenty_five.time_line = time_line(25, 5);
  EXPECT_EQ(run.output,
            screen() + TIME_HEADING_BLACK + MOVES_PROMPT + MINUTES_PROMPT + screen(forty) +
                "\n\nChange Computer's time control.\n"
                "    Current time control for computer playing black is 40 per 90 minutes.\n" +
                MOVES_PROMPT + MINUTES_PROMPT + screen(twenty_five));
  EXPECT_EQ(run.status, 0);
}

// Words, moves below 1 and minutes whose seconds overflow 32 bits are refused and asked again.
TEST(ConsoleTranscript, TimeDialogueRefusals) {
  // The limits are tried one step apart. 2147483648 is one more than a signed 32-bit number holds.
  // 35791395 minutes are 2147483700 seconds, past the largest value 2147483647, while 35791394
  // minutes are 2147483640 and fit. The negative value goes past the lower end in the same way,
  // and 4.5 is refused as a whole word, not read as 4.
  Program_run run = run_program(
      "1\n"
      "abc\n0\n-5\n2147483648\n40\n"
      "xyz\n35791395\n-35791395\n4.5\n35791394\n"
      "9\n");
  Status longest;
  longest.time_line = time_line(40, 35791394);
  EXPECT_EQ(run.output, screen() + TIME_HEADING_BLACK + MOVES_PROMPT + NOT_A_NUMBER + MOVES_PROMPT +
                            TOO_FEW_MOVES + MOVES_PROMPT + TOO_FEW_MOVES + MOVES_PROMPT +
                            NOT_A_NUMBER + MOVES_PROMPT + MINUTES_PROMPT + NOT_A_NUMBER +
                            MINUTES_PROMPT + NOT_A_NUMBER + MINUTES_PROMPT + NOT_A_NUMBER +
                            MINUTES_PROMPT + NOT_A_NUMBER + MINUTES_PROMPT + screen(longest));
  EXPECT_EQ(run.status, 0);
}

// Choice 12 turns on the Fischer line (refused replies asked again); choice 6 turns it off.
TEST(ConsoleTranscript, FischerControlThenReset) {
  // Each of the three questions gets one bad reply and then a good one: 5 minutes, 3 seconds, 1
  // second. The 7 comes before the reset on purpose: the Fischer line must outlast another menu
  // choice, and the 6 must bring back the library setting along with the normal time control.
  Program_run run = run_program("12\nfive\n5\nx\n3\n1.5\n1\n7\n6\n9\n");
  Status fischer;
  fischer.time_line = "      Fischer time control       : 300 secs base. 3 secs inc.\n";
  Status fischer_no_library = fischer;
  fischer_no_library.library = "No";
  // The last term is the plain default screen, so the reset is checked on each status field at
  // once. The operator time does not appear on the screen, so its value is not checked here.
  EXPECT_EQ(run.output, screen() + FISCHER_BASE + NOT_A_NUMBER + FISCHER_BASE + FISCHER_INCREMENT +
                            NOT_A_NUMBER + FISCHER_INCREMENT + OPERATOR_TIME + NOT_A_NUMBER +
                            OPERATOR_TIME + screen(fischer) + screen(fischer_no_library) +
                            screen());
  EXPECT_EQ(run.status, 0);
}

// The computer takes its depth and time control along to the other colour, and back again.
TEST(ConsoleTranscript, ColourToggleCarriesTheSettings) {
  // Depth 7 and 40 moves in 90 minutes are set while the computer has black. The first 3 must show
  // them under White and the second 3 under Black again.
  Program_run run = run_program("2\n7\n1\n40\n90\n3\n3\n9\n");
  Status black;
  black.depth = 7;
  Status black_timed = black;
  black_timed.time_line = time_line(40, 90);
  Status white = black_timed;
  white.color = "White";
  EXPECT_EQ(run.output, screen() + DEPTH_HEADING_BLACK + screen(black) + TIME_HEADING_BLACK +
                            MOVES_PROMPT + MINUTES_PROMPT + screen(black_timed) + screen(white) +
                            screen(black_timed));
  EXPECT_EQ(run.status, 0);
}

// A set-up with every kind of refused code, an unconfirmed placement and the castling questions.
TEST(ConsoleTranscript, SetUpDialogue) {
  // The leading zeros skip no squares, so apart from its length the code is the good 4K55k, and
  // length is the one reason left to refuse it.
  std::string too_long = std::string(86, '0') + "4K55k";  // 91 characters; the reader would take it
  // Answers are read word by word, so "4K55k n" gives the code and the reply to the confirmation
  // on one line, and "y Y" confirms the placement and answers the first castling question. 4K55k3
  // fills exactly 64 squares and is still refused for its closing number. The final "x" is neither
  // Y nor N, yet the question is not asked again.
  Program_run run = run_program(
      "5\n"
      "x\n"
      "b\n" +
      too_long + "\n" +
      "RNBQKBNRPPPPPPPPN38k\n"  // 17 white pieces
      "4K\n"                    // no black king
      "4K7r47k\n"               // White, not to move, in check from e2
      "4K55k3\n"                // ends in a number
      "4Kk4k\n"                 // two black kings
      "4K55k n\n"               // not confirmed
      "R3K2R48r3k2r\n"
      "y Y\n"
      "N\n"
      "y x\n"
      "9\n");
  // The screen has no line for castling rights, so this test checks that the four questions are
  // asked in order, not what the answers do to the position.
  Status set_up;
  set_up.condition = "Not New";
  set_up.to_move = "Black";
  // A refused code costs one prompt and one complaint, with no drawing and no confirmation. The
  // six terms below stand for the six bad codes of the input, in order.
  std::string refused = CODE_PROMPT + BAD_CODE;
  EXPECT_EQ(run.output, screen() + SET_UP_HEADING + SIDE_PROMPT + "Bad input.  Try again.\n\n" +
                            SIDE_PROMPT + refused + refused + refused + refused + refused +
                            refused + CODE_PROMPT + "\n" + KINGS_BOARD + CONFIRM + CODE_PROMPT +
                            "\n" + CASTLING_BOARD + CONFIRM +
                            "Can white castle on the queen's side? (Y or N) "
                            "Can white castle on the king's side? (Y or N) "
                            "Can black castle on the queen's side? (Y or N) "
                            "Can black castle on the king's side? (Y or N) " +
                            screen(set_up));
  EXPECT_EQ(run.errors, test_support::NO_LIBRARY);
  EXPECT_EQ(run.status, 0);
}

// A word holding '/' is a FEN placement, rank 8 first; the dialogue goes on as for a code, and
// the placement is refused for what a code would be refused for.
TEST(ConsoleTranscript, SetUpTakesAFenPlacement) {
  // The six refused placements come first: three of the wrong shape, then three that are well
  // formed but not allowed on the board. The last two describe the same positions as 4K55k and
  // R3K2R48r3k2r, so the drawings shared with the test above prove that both notations reach the
  // same squares.
  Program_run run = run_program(
      "5\n"
      "b\n"
      "4k3/8/8/8/8/8/8\n"        // seven ranks
      "4k3/8/8/8/8/8/8/4K3/8\n"  // nine ranks
      "4k3/8/8/8/8/8/8/4K4\n"    // nine squares on rank 1
      "P3k3/8/8/8/8/8/8/4K3\n"   // a pawn on rank 8
      "4k3/8/8/8/8/8/4r3/4K3\n"  // White, not to move, in check from e2
      "4k2k/8/8/8/8/8/8/4K3\n"   // two black kings
      "4k3/8/8/8/8/8/8/4K3 n\n"  // not confirmed
      "r3k2r/8/8/8/8/8/8/R3K2R\n"
      "y Y\n"
      "N\n"
      "y x\n"
      "9\n");
  Status set_up;
  set_up.condition = "Not New";
  set_up.to_move = "Black";
  std::string refused = CODE_PROMPT + BAD_CODE;
  EXPECT_EQ(run.output, screen() + SET_UP_HEADING + SIDE_PROMPT + refused + refused + refused +
                            refused + refused + refused + CODE_PROMPT + "\n" + KINGS_BOARD +
                            CONFIRM + CODE_PROMPT + "\n" + CASTLING_BOARD + CONFIRM +
                            "Can white castle on the queen's side? (Y or N) "
                            "Can white castle on the king's side? (Y or N) "
                            "Can black castle on the queen's side? (Y or N) "
                            "Can black castle on the king's side? (Y or N) " +
                            screen(set_up));
  EXPECT_EQ(run.status, 0);
}

// A NUL byte in a typed code makes it a bad code, wherever it stands.
TEST(ConsoleTranscript, SetUpCodeWithANulByteIsRefused) {
  // The lengths are given because a string made from a plain literal would stop at the NUL. Each
  // code is chosen to look good if the byte were mishandled: cut at the NUL, the first would read
  // as 4K55k, and with the NUL dropped, the second would too.
  Program_run run = run_program("5\nw\n" + std::string("4K55k\0", 6) + "\n" +
                                std::string("4K\0", 3) + "55k\n4K55k\ny\n9\n");
  Status set_up;
  set_up.condition = "Not New";
  // With bare kings there is nothing to castle with, so the menu follows the confirmation
  // directly, without the four questions.
  EXPECT_EQ(run.output, screen() + SET_UP_HEADING + SIDE_PROMPT + CODE_PROMPT + BAD_CODE +
                            CODE_PROMPT + BAD_CODE + CODE_PROMPT + "\n" + KINGS_BOARD + CONFIRM +
                            screen(set_up));
  EXPECT_EQ(run.status, 0);
}

// Move-list names that cannot be used (a folder, a name in a folder that is not there, a name
// too long for the system) are asked for again with standard output as without them; standard
// error has one line for each, with the system's reason, after the missing library's.
TEST(ConsoleTranscript, UnusableMoveListNamesAreToldOnStandardError) {
  // Does not use run_program because the folder has to exist in the working directory before the
  // game starts.
  const std::string dir = make_temp_dir("kestran_console_");
  ASSERT_FALSE(dir.empty());
  std::filesystem::create_directory(dir + "/folder");
  // The input ends after the third name. That name, 5000 characters long, is beyond what common
  // file systems allow for a file name.
  const Program_run run =
      run_game_in(dir, "0\nfolder\nno_such_dir/g.txt\n" + std::string(5000, 'n') + "\n", 30);
  std::filesystem::remove_all(dir);
  // Four prompts for three names: the last one is the question that meets the end of the input.
  EXPECT_EQ(run.output, screen() + FILE_PROMPT + FILE_PROMPT + FILE_PROMPT + FILE_PROMPT);
  // The reasons are the system's own wording, so this part depends on the platform. The long name
  // is cut to its first 60 characters and "..." in the complaint.
  EXPECT_EQ(run.errors,
            test_support::NO_LIBRARY +
                "The move list cannot be written to folder: Is a directory; give another name.\n"
                "The move list cannot be written to no_such_dir/g.txt: No such file or directory; "
                "give another name.\n"
                "The move list cannot be written to " +
                std::string(60, 'n') + "...: File name too long; give another name.\n");
  EXPECT_EQ(run.status, 0);
}

// End of input at any prompt ends the program at once with status 0; the output stops there.
// Choices 0 and 11 both start a game, whose first question is the move-list file's name; choice
// 4 asks for the other side's settings, in Fischer control for its base time and increment.
TEST(ConsoleTranscript, EndOfInputInEveryDialogue) {
  // The first screen is common to all cases and is added in the loop, so a case lists just what
  // follows it. The input is a C string and so cannot carry a NUL byte.
  struct Case {
    const char* input;
    std::string expected_after_screen;
  };
  Status fischer;
  fischer.time_line = "      Fischer time control       : 300 secs base. 3 secs inc.\n";
  // What the answers 12, 5, 3, 1 print, up to the menu that follows. The cases that go on to
  // self-play under Fischer control start from it.
  const std::string fischer_set =
      FISCHER_BASE + FISCHER_INCREMENT + OPERATOR_TIME + screen(fischer);
  // Within a dialogue the inputs grow by one answer at a time, so that the input runs out at each
  // question in turn. The "13" has no newline, which shows that a last word without a line end
  // still counts. Self-play in Fischer control goes from the increment straight to the file name:
  // the operator time is not asked again.
  const Case cases[] = {
      {"", ""},
      {"13", INVALID_CHOICE + screen()},
      {"10\n", "Value is: 0\n" + screen()},
      {"0\n", FILE_PROMPT},
      {"11\n", FILE_PROMPT},
      {"4\n", SELF_PLAY + DEPTH_HEADING_WHITE},
      {"4\n7\n", SELF_PLAY + DEPTH_HEADING_WHITE + TIME_HEADING_WHITE + MOVES_PROMPT},
      {"4\n7\n40\n",
       SELF_PLAY + DEPTH_HEADING_WHITE + TIME_HEADING_WHITE + MOVES_PROMPT + MINUTES_PROMPT},
      {"4\n7\n40\n90\n", SELF_PLAY + DEPTH_HEADING_WHITE + TIME_HEADING_WHITE + MOVES_PROMPT +
                             MINUTES_PROMPT + FILE_PROMPT},
      {"12\n5\n3\n1\n4\n7\n", fischer_set + SELF_PLAY + DEPTH_HEADING_WHITE + FISCHER_BASE},
      {"12\n5\n3\n1\n4\n7\nx\n2\n", fischer_set + SELF_PLAY + DEPTH_HEADING_WHITE + FISCHER_BASE +
                                        NOT_A_NUMBER + FISCHER_BASE + FISCHER_INCREMENT},
      {"12\n5\n3\n1\n4\n7\n2\n1\n", fischer_set + SELF_PLAY + DEPTH_HEADING_WHITE + FISCHER_BASE +
                                        FISCHER_INCREMENT + FILE_PROMPT},
      {"2\n", DEPTH_HEADING_BLACK},
      {"2\n0\n", DEPTH_HEADING_BLACK + DEPTH_REFUSED},
      {"1\n", TIME_HEADING_BLACK + MOVES_PROMPT},
      {"1\nabc\n", TIME_HEADING_BLACK + MOVES_PROMPT + NOT_A_NUMBER + MOVES_PROMPT},
      {"1\n40\n", TIME_HEADING_BLACK + MOVES_PROMPT + MINUTES_PROMPT},
      {"12\n", FISCHER_BASE},
      {"12\n5\n", FISCHER_BASE + FISCHER_INCREMENT},
      {"12\n5\n3\n", FISCHER_BASE + FISCHER_INCREMENT + OPERATOR_TIME},
      {"5\n", SET_UP_HEADING + SIDE_PROMPT},
      {"5\nW\n", SET_UP_HEADING + SIDE_PROMPT + CODE_PROMPT},
      {"5\nW\n4K\n", SET_UP_HEADING + SIDE_PROMPT + CODE_PROMPT + BAD_CODE + CODE_PROMPT},
      {"5\nW\n4K55k\n", SET_UP_HEADING + SIDE_PROMPT + CODE_PROMPT + "\n" + KINGS_BOARD + CONFIRM},
      {"5\nW\nR3K2R48r3k2r y\n", SET_UP_HEADING + SIDE_PROMPT + CODE_PROMPT + "\n" +
                                     CASTLING_BOARD + CONFIRM +
                                     "Can white castle on the queen's side? (Y or N) "},
      {"5\nW\nR3K2R48r3k2r y y y y y\n", SET_UP_HEADING + SIDE_PROMPT + CODE_PROMPT + "\n" +
                                             CASTLING_BOARD + CONFIRM +
                                             "Can white castle on the queen's side? (Y or N) "
                                             "Can white castle on the king's side? (Y or N) "
                                             "Can black castle on the queen's side? (Y or N) "
                                             "Can black castle on the king's side? (Y or N) " +
                                             screen({"Not New"})},
  };
  for (const Case& c : cases) {
    // A new process in a new directory for each case, so no setting or file of one case can reach
    // the next.
    Program_run run = run_program(c.input);
    // EXPECT lets the remaining cases run after a failure, and the message names the input because
    // the line number is the same for all of them.
    EXPECT_EQ(run.output, screen() + c.expected_after_screen) << "input: \"" << c.input << '"';
    // Needed beside the comparison: a program that printed the right text and then crashed or hung
    // would pass the check above.
    EXPECT_EQ(run.status, 0) << "input: \"" << c.input << '"';
  }
}

}  // namespace
