// The game loop: runs one game on the game Board from the move-list file's header to the wait for
// Return, giving each turn to the computer or to the user; the user's typed moves with the clock
// corrections and "quit"; and the command menu reached from the move prompt.
#include "console/game.h"

#include <cstdint>
#include <iostream>
#include <limits>
#include <string>

#include "board/attacks.h"
#include "board/forsyth.h"
#include "board/make_move.h"
#include "board/platform.h"
#include "console/computer_move.h"
#include "console/display.h"
#include "console/game_end.h"
#include "console/input.h"
#include "console/menus.h"
#include "console/move_list_file.h"
#include "game/program.h"
#include "movegen/generator.h"
#include "movegen/move_list.h"

// The longest word the move prompt takes; a longer one is bad input.
static constexpr size_t MAX_WORD = 51;

// 1 when the last call of user_move played a move (not after "quit", a clock correction or the
// command menu), so that the game loop knows whether to count the move number on.
static int user_move_played = 0;

void play_game(Program& program) {
  Board& board = program.game_board;
  const Settings& settings = program.settings;
  // 1. and 2. The file and its header line.
  open_move_list_file();
  *move_list_stream << "       White    Value  Depth  Time       Black    Value  Depth  Time \n";
  move_list_stream->flush();

  // 3. and 4. Turns until the game is over.
  int32_t game_over = 0;
  while (game_over != 1) {
    if (settings.print_board_before_move) print_board(board);
    const int side = board.side_to_move;
    int moved;
    if (side == settings.computer_color || settings.self_play) {
      computer_move(program, settings.max_depth[side], &game_over);
      program.hash_table->clear_hash_table();
      moved = board.side_to_move != side;  // nothing is played in a set-up position without moves
    } else {
      user_move(program, &game_over);
      moved = user_move_played;
    }
    if (moved && board.side_to_move == WHITE) ++program.history.move_number;
  }

  // 5. Every move is in the file before it is closed.
  close_move_list_file();

  // 6. The rest of the last reply's line, then the wait for Return.
  skip_line();
  std::cout << "\n\nPress return to continue." << std::flush;
  skip_line();
}

// Square of a typed file letter (already lower case) and rank digit.
static int16_t typed_square(char file, char rank) {
  return int16_t(26 + 12 * (file - 'a') + (rank - '1'));
}

bool parse_move_word(const std::string& word, int16_t* from, int16_t* to) {
  // 1. Four or five characters.
  if (word.size() != 4 && word.size() != 5) return false;
  // 2. A letter in third place starts the to-square; anything else there is a separator.
  const char third = word[2];
  const bool third_is_file = (third >= 'a' && third <= 'h') || (third >= 'A' && third <= 'H');
  const size_t to_at = third_is_file ? 2 : 3;
  if (to_at + 1 >= word.size()) return false;
  // 3. Capital file letters count as lower case.
  auto lower = [](char c) { return (c >= 'A' && c <= 'H') ? char(c - 'A' + 'a') : c; };
  const char from_file = lower(word[0]), from_rank = word[1];
  const char to_file = lower(word[to_at]), to_rank = word[to_at + 1];
  // 4. Files a..h and ranks 1..8.
  auto good = [](char file, char rank) {
    return file >= 'a' && file <= 'h' && rank >= '1' && rank <= '8';
  };
  if (!good(from_file, from_rank) || !good(to_file, to_rank)) return false;
  // 5. The squares.
  *from = typed_square(from_file, from_rank);
  *to = typed_square(to_file, to_rank);
  return true;
}

// A clock correction "+n" or "-n" for the computer's clock; false (with the message on standard
// error) when anything after the sign is not a digit or the number, or the corrected clock, does
// not fit a 32-bit integer.
static bool correct_computer_clock(Settings& settings, const std::string& word, int computer_side) {
  int32_t* const time_left = settings.time_left;
  constexpr int64_t lowest = std::numeric_limits<int32_t>::min();
  constexpr int64_t highest = std::numeric_limits<int32_t>::max();
  // 1. The digits after the sign; none at all is a correction by 0.
  int64_t amount = 0;
  bool refused = false;
  for (size_t i = 1; i < word.size() && !refused; ++i) {
    const char c = word[i];
    if (c < '0' || c > '9') {
      refused = true;
    } else {
      amount = amount * 10 + (c - '0');
      refused = amount > highest;
    }
  }
  // 2. The corrected clock must still fit.
  const int64_t corrected =
      word[0] == '+' ? time_left[computer_side] + amount : time_left[computer_side] - amount;
  if (refused || corrected < lowest || corrected > highest) {
    std::cerr << "Non-digit input.  No change made to time control.\n" << std::flush;
    return false;
  }
  // 3. The change and its confirmation.
  time_left[computer_side] = int32_t(corrected);
  std::cout << "    New computer time left is: " << time_left[computer_side] << ".\n";
  return true;
}

// A user's turn without a legal move ends the game at once as the computer's does, with mate
// or stalemate on the console and the game-over flag set; true when that happened.
static bool no_move_ends_game(Board& board, int32_t* game_over) {
  generator_state.killer_ply = 0;
  Move_elem* moves = generate_moves(board);
  if (moves != nullptr) {
    free_move_list(moves);
    return false;
  }
  std::cout << (in_check(board) ? "Checkmate!\n" : "Stalemate.\n") << std::flush;
  *game_over = 1;
  return true;
}

void user_move(Program& program, int32_t* game_over) {
  Board& board = program.game_board;
  Settings& settings = program.settings;
  // 1. The turn starts: the user's moves show depth 0, and the clock runs from the first prompt.
  const int side = board.side_to_move;
  const int16_t opponent = side == WHITE ? BLACK_MASK : WHITE_MASK;
  settings.move_depth = 0;
  *game_over = 0;
  user_move_played = 0;
  settings.move_start = wall_clock_seconds();
  if (no_move_ends_game(board, game_over)) return;

  int16_t from = 0, to = 0;
  for (;;) {
    // 2. The prompt and the typed word.
    std::cout << "What is your move? (X for a command or quit) " << std::flush;
    const std::string word = read_word();
    if (word.size() > MAX_WORD || holds_nul(word)) {
      std::cout << "Bad input, try again.\n\n";
      continue;
    }
    // 3. "quit" ends the game without a move.
    if (word == "quit") *game_over = 1;
    // 4. In Fischer control a signed number corrects the computer's clock.
    if (settings.fischer_mode && (word[0] == '+' || word[0] == '-')) {
      correct_computer_clock(settings, word, 1 - side);
      continue;
    }
    // 5. The command menu; End Game Now ends the game.
    if (word[0] == 'X' || word[0] == 'x') {
      *game_over = command_menu(program);
      return;
    }
    // 6. "quit".
    if (*game_over == 1) return;
    // 7. A move, accepted only when legal for the side to move.
    if (parse_move_word(word, &from, &to) && is_legal_move(board, from, to)) break;
    std::cout << "Bad input, try again.\n\n";
  }

  // The capture flag: an opponent's piece on the to-square (en passant is not one).
  const int captured = (board.squares[to] & opponent) ? 1 : 0;

  // 8. The user's time, from the first prompt to the accepted move; the user's clock is not
  // run down.
  settings.move_time = clamp_seconds(wall_clock_seconds() - settings.move_start);
  settings.total_time[side] =
      clamp_seconds(int64_t(settings.total_time[side]) + settings.move_time);

  // 9. The time line, with the mover still to move.
  report_move_time(program);

  // 10. Play the move and judge the position it leaves.
  Move_elem* move = create_move(from, to, 0, nullptr);
  make_move(board, *move);
  check_game_end(program, *move, captured, game_over);
  free_move(move);
  user_move_played = 1;
}

// The computer takes over the side to move with the settings of the side it played so far (the
// Fischer settings stay as they are).
static void computer_takes_side_to_move(Program& program) {
  const int side = program.game_board.side_to_move;
  program.settings.computer_color = side;
  program.settings.copy_side_settings(1 - side, side);
}

int command_menu(Program& program) {
  Board& board = program.game_board;
  Settings& settings = program.settings;
  for (;;) {
    // 1. The menu.
    std::cout << "            Command Menu\n\n"
              << "      <0> Change Maximum Search Depth\n"
              << "      <1> Change Time Control\n"
              << "      <2> Toggle Board Printed Before Move\n"
              << "      <3> Print Forsyth Notation of Board\n"
              << "      <4> End Game Now\n"
              << "      <5> Return To Playing\n\n\n"
              << "          Choose Option (0 - 5): " << std::flush;
    // 2. The choice; a reply that is not an integer is refused like an unknown choice.
    int32_t choice = 0;
    const bool is_number = read_int(&choice);
    std::cout << '\n';
    if (!is_number) choice = -1;
    // 3. Carry it out.
    switch (choice) {
      case 0:
        change_max_depth(settings, settings.computer_color);
        break;
      case 1:
        change_time_control(settings, settings.computer_color);
        break;
      case 2:
        settings.print_board_before_move = !settings.print_board_before_move;
        break;
      case 3: {
        char code[FORSYTH_SIZE];
        forsyth_code(board, code);
        std::cout << "The Forsyth code of this position is:\n    " << code << "\n\n\n\n";
        break;
      }
      case 4:
        close_move_list_file();
        reset_game(program);
        return 1;
      case 5:
        if (settings.print_board_before_move) print_board(board);
        return 0;
      case 6:
        computer_takes_side_to_move(program);
        break;
      default:
        std::cout << "    Bad input.  Try again.\n";
        break;
    }
  }
}
