// The game's records of positions: the history of Forsyth codes, the positions seen twice that
// the search must value as draws, and the count of the fifty-move rule.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"

// Forsyth codes of every position of the game; slot 1 is the start, slot 0 is never used.  It
// grows without a bound, keeping the slot numbers.
extern std::vector<std::string> position_history;
int32_t history_top();  // highest used slot, 0 when empty
// Releases every code and every Two_rep_elem, leaving only the unused slot 0 (so that the next
// push_back fills slot 1), and empties the list of game_board that pointed at the records.
void clear_position_history();
// Frees every Two_rep_elem and empties game_board's list (a new position on the game Board: the
// records of the earlier one are no longer anybody's).
void release_repetition_records();
// Stores the code of the Board's position unless it has occurred twice before; on its second
// occurrence the Board's list gains a record, so that the search values a move back into it as
// a draw.  Returns how often the position occurred before (2 or more: this is a third time).
int32_t record_position(Board& board);

extern int32_t fifty_move_count;  // half-moves since the last capture or pawn move
