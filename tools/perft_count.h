// Perft: the number of move sequences of a given length from a position, counted with the
// program's own generator and make_move (every leaf move is made on a copy of its parent, as the
// search does).  Used by the perft tool, its tests and the benchmark.
#pragma once
#include <cstdint>
#include <string>

#include "board/board.h"

uint64_t perft(Board& board, int depth);  // depth >= 1; the Board is restored before return
std::string square_name(int square);      // "e2"
