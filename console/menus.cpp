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
#include "game/settings.h"

static const char* const NOT_A_NUMBER = "Not a valid number.  Try again.\n";

static const char* side_name(int side) { return side == 1 ? "black" : "white"; }

// Asks `prompt` until the reply is an integer; the same question comes again after a refusal.
static int32_t ask_integer(const char* prompt) {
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
    if (minutes <= std::numeric_limits<int32_t>::max() / 60 &&
        minutes >= std::numeric_limits<int32_t>::min() / 60)
      return minutes * 60;
    std::cout << NOT_A_NUMBER;
  }
}

void change_max_depth(int side) {
  std::cout << "\n\nChange Computer's Maximum Search Depth.\n"
            << "    Computer is playing " << side_name(side) << "\n";
  std::cout << "\n\nComputer's current maximum depth is: " << max_depth[side] << "\n";
  std::cout << "    Input the Computer's new maximum search depth (1 - 20): ";
  int32_t depth = 0;
  // A reply that is not a number counts as out of bounds.
  while (!read_int(&depth) || depth < 1 || depth > 20) {
    std::cout << "Depth not in bounds.  Try again.\n\n"
              << "    Input the Computer's maximum search depth (1 - 20): ";
  }
  max_depth[side] = depth;
}

void change_time_control(int side) {
  std::cout << "\n\nChange Computer's time control.\n"
            << "    Current time control for computer playing " << side_name(side) << " is "
            << moves_per_control[side] << " per " << seconds_per_control[side] / 60
            << " minutes.\n";
  // A period must hold at least one move: the time allotment divides by the moves left.
  int32_t moves;
  for (;;) {
    moves = ask_integer("Input the new number of moves per time control: ");
    if (moves >= 1) break;
    std::cout << "The number of moves must be at least 1.  Try again.\n";
  }
  moves_per_control[side] = moves;
  moves_left[side] = moves;
  seconds_per_control[side] =
      ask_minutes_as_seconds("Input the number of minutes per time control: ");
  time_left[side] = seconds_per_control[side];
}

// The screen of the main menu: banner, status lines, options and prompt.
static void write_main_menu() {
  int cc = computer_color;
  std::cout << "\n\n\n\n\n"
            << "          - - K E S T R A N - -\n"
            << "               Version 1.0\n";
  std::cout << "      Current Board Condition    : " << (board_is_new == 1 ? "New\n" : "Not New\n");
  std::cout << "      Current Computer Color     : " << (cc == 1 ? "Black\n" : "White\n");
  std::cout << "      Current Computer Max Depth : " << max_depth[cc] << "\n";
  if (fischer_mode == 1) {
    std::cout << "      Fischer time control       : " << fischer_base[cc] << " secs base. "
              << fischer_increment[cc] << " secs inc.\n";
  } else {
    std::cout << "      Computer's time control    : " << moves_per_control[cc] << " in "
              << seconds_per_control[cc] / 60 << " minutes.\n";
  }
  std::cout << "      Color To Move              : "
            << (game_board.side_to_move == WHITE ? "White\n" : "Black\n");
  std::cout << "      Opening Library To Be Used : " << (use_library == 1 ? "Yes\n" : "No\n");
  std::cout << "      Board Printed Before Move  : "
            << (print_board_before_move == 1 ? "Yes\n\n" : "No\n\n");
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
  std::cout << "\n\n"
            << "          Choose Option (0 - 9): ";
}

// Choice 3: the computer takes the other colour and its settings along, Fischer ones included.
static void toggle_computer_color() {
  const int from = computer_color;
  const int to = 1 - from;
  computer_color = to;
  copy_side_settings(from, to);
  fischer_base[to] = fischer_base[from];
  fischer_increment[to] = fischer_increment[from];
}

// The two Fischer questions shared by choices 4 and 12: base time and increment for both sides.
static void ask_fischer_base_and_increment(bool set_clocks) {
  int32_t base = ask_minutes_as_seconds("Input fischer base time in minutes: ");
  fischer_base[0] = fischer_base[1] = base;
  if (set_clocks) time_left[0] = time_left[1] = base;
  int32_t increment = ask_integer("Input fischer increment time in seconds: ");
  fischer_increment[0] = fischer_increment[1] = increment;
}

// Choice 4: the computer plays both sides, the other side with settings asked for now.
static void play_itself() {
  int other = 1 - computer_color;
  self_play = 1;
  std::cout << "Using maximum depth and time control already set for "
            << (computer_color == 1 ? "black.\n\n" : "white.\n\n");
  change_max_depth(other);
  if (fischer_mode == 1) {
    ask_fischer_base_and_increment(false);
  } else {
    change_time_control(other);
  }
  board_is_new = 0;
  play_game(game_board);
  self_play = 0;
}

void main_menu() {
  for (;;) {
    write_main_menu();
    int32_t choice;
    if (!read_int(&choice)) {
      std::cout << "Invalid choice.  Try again.\n";
      continue;
    }
    switch (choice) {
      case 0:
      case 11:
        board_is_new = 0;
        play_game(game_board);
        break;
      case 1:
        change_time_control(computer_color);
        break;
      case 2:
        change_max_depth(computer_color);
        break;
      case 3:
        toggle_computer_color();
        break;
      case 4:
        play_itself();
        break;
      case 5:
        set_up_position(game_board);
        board_is_new = 0;
        break;
      case 6:
        reset_game();
        break;
      case 7:
        use_library = 1 - use_library;
        break;
      case 8:
        print_board_before_move = 1 - print_board_before_move;
        break;
      case 9:
        return;
      case 10:
        std::cout << "Value is: " << evaluate_position(game_board, computer_color) << "\n";
        break;
      case 12:
        fischer_mode = 1;
        ask_fischer_base_and_increment(true);
        operator_time = ask_integer("Input operator time in seconds: ");
        break;
      default:
        std::cout << "Invalid choice.  Try again.\n";
        break;
    }
  }
}
