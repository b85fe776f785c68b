// End of game and repetition: check, mate, stalemate, the fifty-move rule and threefold
// repetition after every half-move, with the position history and the move-list entry.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "board/board.h"
#include "movegen/move_list.h"

// ---- Repetition history.

// A position that has occurred twice: its slot in position_history.  Made with new (std::nothrow)
// by check_game_end; the records belong to the history and are freed by clear_position_history.
struct Two_rep_elem {
  int32_t slot;        // slot of the position's second occurrence in position_history
  Two_rep_elem* next;  // the position that reached its second occurrence before this one
};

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
extern int32_t fifty_move_count;  // half-moves since the last capture or pawn move

// ---- The test after every half-move.

// The Board already holds the position after `move`; `captured` is non-zero when the to-square
// held an opponent's piece before the move.  Sets *game_over to 1 when the game has ended and
// otherwise leaves it alone.  Reads move_depth and move_time for the move-list entry.
void check_game_end(Board& board, const Move_elem& move, int captured, int32_t* game_over);
