// Standard algebraic notation (SAN): the writer of a legal move and the reader of a typed or
// recorded move, tolerant of the usual variants, which never guesses.
#pragma once
#include <cstdint>
#include <string>

#include "board/board.h"

// The SAN of a legal move of the side to move: piece letter, the file and/or rank of the origin
// only where another piece of the same kind could go to the same square, "x" for a capture, the
// destination, "=Q" for a promotion (pawns always become queens), "+" or "#"; castling as "O-O"
// and "O-O-O".
std::string write_san(const Board& board, int16_t from, int16_t to);

// Reads one move of the side to move.  Takes SAN with or without check marks, "x", "e.p." and
// trailing "!"/"?" marks, castling with O or 0, and long algebraic ("e2e4", "e2-e4", "e7e8q").
// On success *from and *to hold the legal move; otherwise false and *why (if given) holds a
// one-line reason naming the move: malformed, illegal, ambiguous, or an under-promotion, which
// this program cannot play.
bool read_san(const Board& board, const char* text, int16_t* from, int16_t* to,
              std::string* why = nullptr);
