// The position set-up dialogue: the user types the side to move and a Forsyth code, confirms the
// drawn board and answers the castling questions.
#pragma once
#include "board/board.h"
#include "game/history.h"

// Sets `board`, the Board whose game `history` records, to the position typed; the history's
// repetition records are released and its move number starts again at 1.
void set_up_position(Board& board, Game_history& history);
