// Moves in a fixed array on the caller's stack, for a search that orders them by scores of its
// own: every legal move, or only the captures and promotions that a quiescence search plays.
#pragma once
#include <cstdint>

#include "board/board.h"
#include "board/occupancy.h"
#include "board/squares.h"

struct Scored_move {
  int16_t from;   // square of the moving piece
  int16_t to;     // square it moves to
  int32_t score;  // ordering score, set by the search (0 when generated)
};

constexpr int MAX_MOVES = 256;  // more than any position's legal moves (at most 218)

struct Move_array {
  int count = 0;                 // moves held
  Scored_move moves[MAX_MOVES];  // the first `count` are the moves
};

// Every legal move of the side to move, in no particular order.
void generate_legal_moves(const Board& board, Move_array& list);
// The legal captures (en passant included) and promotions of the side to move; with `checks`
// also the quiet moves that give check directly (gives_direct_check).
void generate_tactical_moves(const Board& board, Move_array& list, bool checks = false);
// The legal moves that are neither captures nor promotions (castling included), appended to the
// moves the list already holds: with generate_tactical_moves, generate_legal_moves in two steps.
void generate_quiet_moves(const Board& board, Move_array& list);
// True when from-to is one of the moves generate_legal_moves would give (castling is the king's
// step of two files), for a move found elsewhere, such as in a table shared by every position:
// any two numbers may be asked, off the board too.  Without generating the other moves.
bool is_legal_array_move(const Board& board, int16_t from, int16_t to);
// True when the quiet move puts the piece where it attacks the opponent's king (discovered
// checks and castling are not seen).  Inline, as the search asks it of every quiet move.
inline bool gives_direct_check(const Board& board, int16_t from, int16_t to) {
  const int side = board.side_to_move;
  const int16_t piece = board.squares[from];
  const uint64_t king = square_bit(board.king_square[1 - side]);
  const int t = bit_of(to);
  if (piece & PAWN_MASK) return (occupancy_tables.pawn[side][t] & king) != 0;
  if (piece & KNIGHT_MASK) return (occupancy_tables.knight[t] & king) != 0;
  if (piece & KING_MASK) return false;
  // A slider checks along the one line from its new square to the king, when that line is of
  // the slider's kind and its nearest piece, with the from-square emptied, is the king.
  const int k = bit_of(board.king_square[1 - side]);
  const int i = occupancy_tables.direction_to[t][k];
  if (i == 8) return false;
  const int16_t line_mask =
      i < 4 ? int16_t(BISHOP_MASK | QUEEN_MASK) : int16_t(ROOK_MASK | QUEEN_MASK);
  if (!(piece & line_mask)) return false;
  const uint64_t occupied =
      (board.side_pieces[WHITE] | board.side_pieces[BLACK]) & ~square_bit(from);
  return nearest_in_line(occupied, t, i) == king;
}
// True when the move is a capture or a promotion (a pawn reaching the last rank).  Inline, as the
// search asks it of every move it orders.
inline bool is_tactical(const Board& board, int16_t from, int16_t to) {
  // Bitwise rather than short-circuit: every operand is a plain load, and the answer varies too
  // much from move to move for branches to be foreseen.
  const bool pawn = (board.squares[from] & PAWN_MASK) != 0;
  const int rank = rank_table[to];
  return (board.squares[to] != EMPTY) |
         (pawn & ((file_table[from] != file_table[to]) | (rank == 1) | (rank == 8)));
}
