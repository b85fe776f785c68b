// The game's records of positions: the history of Forsyth codes, the positions seen twice that
// the search must value as draws, the count of the fifty-move rule and the move number.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"

struct Game_history {
  // Forsyth codes of every position of the game; slot 1 is the start, slot 0 is never used.  It
  // grows without a bound, keeping the slot numbers.
  std::vector<std::string> position_history = std::vector<std::string>(1);
  int32_t fifty_move_count = 0;  // half-moves since the last capture or pawn move
  int32_t move_number = 1;       // full-move number of the game
  // position_key of every position of the game before the game Board's, oldest first, for the
  // strong search's repetitions (kept by the front-end that plays moves by key, UCI).
  std::vector<uint64_t> position_keys;

  Game_history() = default;
  ~Game_history();
  Game_history(const Game_history&) = delete;
  Game_history& operator=(const Game_history&) = delete;

  int32_t history_top() const;  // highest used slot, 0 when empty
  // Releases every code, key and Two_rep_elem, leaving only the unused slot 0 (so that the next
  // push_back fills slot 1), and empties the list of the game Board that pointed at the records.
  void clear_position_history(Board& game_board);
  // Frees every Two_rep_elem and empties the game Board's list (a new position on the game Board:
  // the records of the earlier one are no longer anybody's).
  void release_repetition_records(Board& game_board);
  // Stores the code of the Board's position unless it has occurred twice before; on its second
  // occurrence the Board's list gains a record, so that the search values a move back into it
  // as a draw.  Returns how often the position occurred before (2 or more: this is a third time).
  int32_t record_position(Board& board);

 private:
  // Every Two_rep_elem made since the history was last cleared.  The Board's list may have been
  // emptied in the meantime (a new position, a set-up), so the records are tracked here to be
  // freed.
  std::vector<Two_rep_elem*> two_rep_records_;
};
