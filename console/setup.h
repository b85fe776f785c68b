// The position set-up dialogue: the user types the side to move and a Forsyth code, confirms the
// drawn board and answers the castling questions.
#pragma once
#include "board/board.h"

void set_up_position(Board& board);
