// The Forsyth code: the one-word text form of a position (side letter, then the squares a1..h8
// rank by rank with empty runs counted), its writer and reader, and the position set-up dialogue.
#pragma once
#include <cstdint>
#include "board/board.h"

constexpr int FORSYTH_SIZE = 66;  // room for the longest code and its terminator

char piece_code(int16_t piece);
void forsyth_code(const Board& board, char* out);   // out holds FORSYTH_SIZE bytes or more
int read_forsyth_code(Board& board, const char* code);
void set_up_position(Board& board);
