// The computer's choice of a move, shared by every front-end: the opening library first, a
// single legal move without a search, otherwise iterative deepening and a draw among the best.
// Nothing here prints: the result is returned, and progress goes through Search_progress.
#pragma once
#include <cstdint>

#include "board/board.h"
#include "board/move.h"
#include "search/deepen.h"

struct Opening_library;
struct Hash_table;

// What the computer is asked for.
struct Turn_request {
  const Opening_library* library;  // consulted first; null to search at once
  Search_limits limits;            // depth and time rules of the search
  Hash_table* table;               // the table the search probes and stores (not owned)
};

// What it chose and what it saw.
struct Turn_result {
  int16_t from;  // the chosen move
  int16_t to;
  int32_t value;                // its value (0 for a library move or a single legal move)
  bool from_library;            // the library supplied the move
  bool searched;                // the move came from a search
  int depth;                    // the deepest iteration started (0 without a search)
  bool cut_short;               // that iteration dropped or abandoned candidates
  int64_t positions_evaluated;  // positions the search evaluated
  int32_t positions_stored;     // entries stored in the transposition tables (every worker's)
  int64_t elapsed;              // milliseconds of the limits' clock the choice took
  int16_t reply_from;           // the opponent's best reply to the chosen move as the search
  int16_t reply_to;             // left it; both 0 when the search kept none
  int workers_short;            // the search's workers_short: 0, or the fewest workers an
                                // iteration ran when it could not start them all
};

// The candidate moves of the side to move (no killers); null when it has no legal move.
Move_elem* computer_candidates(Board& board);
// Chooses among the candidates (consumed and returned to the pool).  The counters start from 0.
Turn_result choose_computer_move(Board& board, Move_elem* candidates, const Turn_request& request,
                                 Search_progress* progress);
