// The console's part of the test after every half-move: check and the end of the game announced,
// and the move-list entry written.
#pragma once
#include <cstdint>

#include "board/move.h"
#include "game/program.h"

// ---- The test after every half-move.

// The game Board already holds the position after `move`; `captured` is non-zero when the to-square
// held an opponent's piece before the move.  Sets *game_over to 1 when the game has ended and
// otherwise leaves it alone.  Reads move_depth and move_time for the move-list entry.
void check_game_end(Program& program, const Move_elem& move, int captured, int32_t* game_over);
