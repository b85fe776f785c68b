// The rules that judge every half-move played in a game: check, mate and stalemate, the
// fifty-move rule and the third occurrence of a position.
#pragma once
#include <cstdint>

#include "board/board.h"
#include "board/move.h"
#include "game/history.h"

// What the position after a half-move means for the game.
struct Move_verdict {
  bool check;        // the side to move is in check
  bool no_moves;     // the side to move has no legal move: mate when in check, else stalemate
  bool fifty_moves;  // the hundredth half-move without a capture or a pawn move
  bool repetition;   // the position occurred for the third time
  bool game_over() const { return no_moves || fifty_moves || repetition; }
};

// The Board already holds the position after `move`; `captured` is non-zero when the to-square
// held an opponent's piece before the move.  Counts the fifty-move rule, records the position in
// the game's history (unless it is a third occurrence) and says what the position means.
Move_verdict judge_move(Game_history& history, Board& board, const Move_elem& move, int captured);
