// FEN, the standard one-line text of a position: its reader, which builds the Board as the
// console's set-up does and refuses what the set-up would refuse, and its writer.
#pragma once
#include <string>

#include "board/board.h"

// The two counters at the end of a FEN, which are not part of the Board.
struct Fen_counters {
  int halfmove_clock = 0;  // half-moves since the last capture or pawn move (0 when not given)
  int move_number = 1;     // number of the full move about to be played (1 when not given)
};

// Reads a FEN of two to six fields (placement, side, castling, en passant square, half-move
// clock, move number; missing fields mean "-", "-", 0 and 1).  On success the Board holds the
// position built as the set-up builds it (castling rights only where king and rook stand at home,
// the en passant square honoured only where a pawn has just passed it) and *counters (if given)
// the two counters.  On failure the Board is unchanged and *why (if given) holds a one-line
// reason.
bool read_fen(const char* fen, Board& board, Fen_counters* counters = nullptr,
              std::string* why = nullptr);

// Reads the placement field alone (rank 8 first) into the 64 playing squares of the Board,
// leaving every other field alone.  Refuses a malformed field or a pawn on the first or last rank;
// whether the position can be played is the caller's test (position_is_playable).
bool read_fen_placement(const char* placement, Board& board, std::string* why = nullptr);

// The FEN of a Board with the given counters.
std::string write_fen(const Board& board, int halfmove_clock = 0, int move_number = 1);
