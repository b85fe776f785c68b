// The king and pawn against king ending, solved: whether the side with the pawn wins.  A table of
// every position, made by retrograde analysis the first time it is asked (or by kpk_init).
#pragma once
// Squares are bit numbers of board/occupancy.h: bit = 8 * (file - 1) + (rank - 1) (a1 0, a8 7,
// b1 8, h8 63).  The strong side is White with its pawn moving up the board (rank rises); a caller
// with a black pawn mirrors the ranks first.  strong_to_move: White is to move.
// True when White wins with best play; false when it is a draw (including positions that are
// illegal: two pieces on a square, kings touching, the side not to move in check, pawn on rank 1
// or 8, a square outside 0 to 63).  White wins when it can force a promotion to a queen that Black
// cannot take at once and that does not stalemate.
bool kpk_win(int strong_king, int pawn, int weak_king, bool strong_to_move);

// Makes the table now rather than at the first kpk_win (safe from any thread, once only).
void kpk_init();

// The square of the same file on the mirrored rank (a1 <-> a8): what a caller whose pawn is
// Black's applies to all three squares before asking kpk_win.
constexpr int kpk_mirror_rank(int square) { return square ^ 7; }
