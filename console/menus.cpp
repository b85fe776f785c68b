// The main menu and its dialogues: the only way the user changes the settings (besides the game
// itself, which moves the clocks and counters).
#include "console/menus.h"

#include <iostream>
#include <limits>

#include "board/forsyth.h"
#include "board/platform.h"
#include "console/game.h"
#include "console/input.h"
#include "console/setup.h"
#include "eval/evaluate.h"
#include "game/program.h"

// Runs the numbered main menu: each pass draws the screen from the program's settings and board,
// reads one number and carries out that choice before drawing again. The dialogues write their
// answers straight into the shared Settings, whose per-side arrays are indexed by colour, 0 for
// white and 1 for black. A game started here runs inside play_game, and control comes back to the
// menu when that returns. Input goes through the console's read functions, so the end of input at
// a question ends the program there instead of returning to the caller.
static const char* const NOT_A_NUMBER = "Not a valid number.  Try again.\n";

static const char* side_name(int side) { return side == 1 ? "black" : "white"; }

// Asks `prompt` until the reply is an integer; the same question comes again after a refusal.
static int32_t ask_integer(const char* prompt) {
  // read_int takes the refused word off the input before it reports failure, so the next pass
  // waits for a fresh reply and cannot loop on the same one.
  for (;;) {
    std::cout << prompt;
    int32_t value;
    if (read_int(&value)) return value;
    std::cout << NOT_A_NUMBER;
  }
}

// Asks for a number of minutes until it is an integer whose seconds fit 32 bits; gives seconds.
static int32_t ask_minutes_as_seconds(const char* prompt) {
  for (;;) {
    int32_t minutes = ask_integer(prompt);
    // The range is tested before multiplying because signed overflow is undefined. The largest
    // value let through is 2147483647 / 60 = 35791394, which gives 2147483640 seconds; one minute
    // more would not fit. Division truncates towards zero, so the lower limit is -35791394.
    if (minutes <= std::numeric_limits<int32_t>::max() / 60 &&
        minutes >= std::numeric_limits<int32_t>::min() / 60)
      return minutes * 60;
    std::cout << NOT_A_NUMBER;
  }
}

void change_max_depth(Settings& settings, int side) {
  std::cout << "\n\nChange Computer's Maximum Search Depth.\n"
            << "    Computer is playing " << side_name(side) << "\n";
  std::cout << "\n\nComputer's current maximum depth is: " << settings.max_depth[side] << "\n";
  std::cout << "    Input the Computer's new maximum search depth (1 - 20): ";
  // read_int leaves this untouched when the word is not a number, and the loop condition then
  // stops at its first test, so a value left from an earlier reply is not taken for the new one.
  int32_t depth = 0;
  // A reply that is not a number counts as out of bounds.
  while (!read_int(&depth) || depth < 1 || depth > 20) {
    std::cout << "Depth not in bounds.  Try again.\n\n"
              << "    Input the Computer's maximum search depth (1 - 20): ";
  }
  settings.max_depth[side] = depth;
}

void change_time_control(Settings& settings, int side) {
  // The period is kept in seconds and shown in whole minutes, so 90 seconds would appear as 1.
  std::cout << "\n\nChange Computer's time control.\n"
            << "    Current time control for computer playing " << side_name(side) << " is "
            << settings.moves_per_control[side] << " per "
            << settings.seconds_per_control[side] / 60 << " minutes.\n";
  // A period must hold at least one move: the time allotment divides by the moves left.
  int32_t moves;
  for (;;) {
    moves = ask_integer("Input the new number of moves per time control: ");
    if (moves >= 1) break;
    std::cout << "The number of moves must be at least 1.  Try again.\n";
  }
  settings.moves_per_control[side] = moves;
  // The running counters are refilled along with the limits, so the new control starts as a full
  // period: 40 moves in 5 minutes gives 40 moves left and 300 seconds on the clock.
  settings.moves_left[side] = moves;
  settings.seconds_per_control[side] =
      ask_minutes_as_seconds("Input the number of minutes per time control: ");
  settings.time_left[side] = settings.seconds_per_control[side];
}

// The screen of the main menu: banner, status lines, options and prompt.
static void write_main_menu(const Program& program) {
  const Settings& settings = program.settings;
  // The colour doubles as the index into the per-side settings, so the depth and time lines below
  // describe the computer's side alone.
  int cc = settings.computer_color;
  std::cout << "\n\n\n\n\n"
            << "          - - K E S T R A N - -\n"
            << "               Version 1.0\n";
  std::cout << "      Current Board Condition    : "
            << (settings.board_is_new ? "New\n" : "Not New\n");
  std::cout << "      Current Computer Color     : " << (cc == 1 ? "Black\n" : "White\n");
  std::cout << "      Current Computer Max Depth : " << settings.max_depth[cc] << "\n";
  // Fischer times are printed in seconds as stored, while the ordinary control is converted to
  // minutes.
  if (settings.fischer_mode) {
    std::cout << "      Fischer time control       : " << settings.fischer_base[cc]
              << " secs base. " << settings.fischer_increment[cc] << " secs inc.\n";
  } else {
    std::cout << "      Computer's time control    : " << settings.moves_per_control[cc] << " in "
              << settings.seconds_per_control[cc] / 60 << " minutes.\n";
  }
  std::cout << "      Color To Move              : "
            << (program.game_board.side_to_move == WHITE ? "White\n" : "Black\n");
  std::cout << "      Opening Library To Be Used : " << (settings.use_library ? "Yes\n" : "No\n");
  std::cout << "      Board Printed Before Move  : "
            << (settings.print_board_before_move ? "Yes\n\n" : "No\n\n");
  std::cout << "      <0> Start Play\n"
            << "      <1> Change Computer's Time Control.\n"
            << "      <2> Change Max Search Depth for computer\n"
            << "      <3> Toggle Computer's Color\n"
            << "      <4> Have The Computer Play Itself\n"
            << "      <5> Set Up A Position On The Board\n"
            << "      <6> Reset The Board To Its Original Position\n"
            << "      <7> Toggle Use Of Opening Library\n"
            << "      <8> Toggle Board Printed Before Move\n"
            << "      <9> Quit\n";
  // The prompt names 0 to 9, but main_menu also accepts 10, 11 and 12, which the screen does not
  // list.
  std::cout << "\n\n"
            << "          Choose Option (0 - 9): ";
}

// Choice 3: the computer takes the other colour and its settings along, Fischer ones included.
static void toggle_computer_color(Settings& settings) {
  const int from = settings.computer_color;
  // Colours are 0 and 1, so subtracting from 1 gives the opposite one. The old colour must be
  // saved first, since computer_color is overwritten before the copying.
  const int to = 1 - from;
  settings.computer_color = to;
  settings.copy_side_settings(from, to);
  settings.fischer_base[to] = settings.fischer_base[from];
  settings.fischer_increment[to] = settings.fischer_increment[from];
}

// The two Fischer questions shared by choices 4 and 12: base time and increment for both sides.
static void ask_fischer_base_and_increment(Settings& settings, bool set_clocks) {
  int32_t base = ask_minutes_as_seconds("Input fischer base time in minutes: ");
  settings.fischer_base[0] = settings.fischer_base[1] = base;
  // Choice 12 passes true and puts the base time on both clocks at once; choice 4 passes false and
  // leaves time_left alone.
  if (set_clocks) settings.time_left[0] = settings.time_left[1] = base;
  // The increment stays in seconds while the base was converted from minutes: replies of 5 and 3
  // store 300 and 3.
  int32_t increment = ask_integer("Input fischer increment time in seconds: ");
  settings.fischer_increment[0] = settings.fischer_increment[1] = increment;
}

// Choice 4: the computer plays both sides, the other side with settings asked for now.
static void play_itself(Program& program) {
  Settings& settings = program.settings;
  int other = 1 - settings.computer_color;
  // Raised for the length of this one game and lowered again after play_game returns, so that a
  // later choice 0 does not inherit it.
  settings.self_play = true;
  std::cout << "Using maximum depth and time control already set for "
            << (settings.computer_color == 1 ? "black.\n\n" : "white.\n\n");
  change_max_depth(settings, other);
  if (settings.fischer_mode) {
    // These questions set both sides, so the computer's own Fischer times are replaced too; the
    // ordinary branch changes the other side's control and keeps the computer's.
    ask_fischer_base_and_increment(settings, false);
  } else {
    change_time_control(settings, other);
  }
  settings.board_is_new = false;
  play_game(program);
  settings.self_play = false;
}

void main_menu(Program& program) {
  Settings& settings = program.settings;
  for (;;) {
    write_main_menu(program);
    int32_t choice;
    // On failure choice has no value, so the pass must end here, before the switch reads it.
    if (!read_int(&choice)) {
      std::cout << "Invalid choice.  Try again.\n";
      continue;
    }
    switch (choice) {
      case 0:
      case 11:
        // Cleared before play_game starts, without waiting for a move to be made.
        settings.board_is_new = false;
        play_game(program);
        break;
      case 1:
        change_time_control(settings, settings.computer_color);
        break;
      case 2:
        change_max_depth(settings, settings.computer_color);
        break;
      case 3:
        toggle_computer_color(settings);
        break;
      case 4:
        play_itself(program);
        break;
      case 5:
        // The dialogue repeats until a position is accepted, so once it returns the board has been
        // replaced and can be marked as not new.
        set_up_position(program.game_board, program.history);
        settings.board_is_new = false;
        break;
      case 6:
        reset_game(program);
        break;
      case 7:
        settings.use_library = !settings.use_library;
        break;
      case 8:
        settings.print_board_before_move = !settings.print_board_before_move;
        break;
      case 9:
        return;
      case 10:
        // The score is seen from the computer's side whoever is to move: evaluate_position negates
        // its total when the side asked for is not the one to move.
        std::cout << "Value is: " << evaluate_position(program.game_board, settings.computer_color)
                  << "\n";
        break;
      case 12:
        settings.fischer_mode = true;
        ask_fischer_base_and_increment(settings, true);
        settings.operator_time = ask_integer("Input operator time in seconds: ");
        break;
      default:
        std::cout << "Invalid choice.  Try again.\n";
        break;
    }
  }
}
