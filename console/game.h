// The game loop: turns until the game ends, the user's typed moves with clock corrections, and the
// command menu.
#pragma once
#include <cstdint>
#include <string>

#include "game/program.h"

// Runs one game on the program's game Board: opens the move-list file, plays turns until the
// game is over, closes the file and waits for Return.
void play_game(Program& program);
// One turn of the user: plays a typed move, or sets *game_over (after "quit" or End Game Now), or
// returns without a move after the command menu.
void user_move(Program& program, int32_t* game_over);
// The command menu of the move prompt; 1 when the user chose End Game Now, else 0.
int command_menu(Program& program);
// Reads a typed move such as e2e4, E2E4, e2-e4, e2xe4 or e7e8q into its squares; false when the
// word is not of that form.  Legality is not judged here.
bool parse_move_word(const std::string& word, int16_t* from, int16_t* to);
