// The UCI engine's game: the position a GUI describes (the start or a FEN, then its moves) set
// up on the game Board through the game's own bookkeeping, and moves in UCI's text form.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"
#include "game/program.h"

// A move as UCI writes it: from-square, to-square and a promotion piece letter (q r b n) or 0.
struct Uci_move {
  int16_t from;    // square of the moving piece
  int16_t to;      // square it moves to
  char promotion;  // the piece a pawn becomes, 0 for no promotion
};

// "e2e4", "e7e8q": the move text of a move the engine plays (a promotion is always to a queen).
std::string uci_move_text(const Board& board, int16_t from, int16_t to);
// Reads a move text; false when it is no move text at all (not when it is illegal).
bool parse_uci_move(const std::string& text, Uci_move* move);
// Plays a move of the side to move on the game Board with the game's bookkeeping (fifty-move
// count, position history, repetition records), the chosen promotion piece included.  False,
// with the Board untouched and a reason in *why, when the move is not legal there.
bool play_uci_move(Program& program, const Uci_move& move, std::string* why);

// Sets the game Board from the words of a `position` line after the command word:
// `startpos | fen FIELDS... [moves M1 M2 ...]`.  A malformed line or a refused FEN leaves the
// game as it was; a bad move keeps the position before it.  False, with the reason in *why,
// whenever something was refused.
bool set_uci_position(Program& program, const std::vector<std::string>& words, std::string* why);

// A new game at the initial position: history, fifty-move count and move number from scratch.
void start_uci_game(Program& program);
