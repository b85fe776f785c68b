// Squares, piece codes and direction tables shared by every module.
//
// The board is a 12 x 12 mailbox: index = 26 + 12 * file + rank, with file a..h = 0..7 and
// rank 1..8 = 0..7.  +1 is one rank towards Black, +12 one file towards h.  The two-cell border
// holds the value 1 so that every ray stops at the edge without a bounds check.
#pragma once
#include <cstdint>

// ---- Piece codes: one bit per kind and colour; a smaller code within a colour is a cheaper piece.
constexpr int16_t EMPTY = 0;   // an empty playing square
constexpr int16_t BORDER = 1;  // a border cell (never a piece code)
constexpr int16_t WHITE_PAWN = 2;
constexpr int16_t WHITE_KNIGHT = 4;
constexpr int16_t WHITE_BISHOP = 8;
constexpr int16_t WHITE_ROOK = 16;
constexpr int16_t WHITE_QUEEN = 32;
constexpr int16_t WHITE_KING = 64;
constexpr int16_t BLACK_PAWN = 128;
constexpr int16_t BLACK_KNIGHT = 256;
constexpr int16_t BLACK_BISHOP = 512;
constexpr int16_t BLACK_ROOK = 1024;
constexpr int16_t BLACK_QUEEN = 2048;
constexpr int16_t BLACK_KING = 4096;

constexpr int16_t WHITE_MASK = 126;   // every white piece
constexpr int16_t BLACK_MASK = 8064;  // every black piece
constexpr int16_t PAWN_MASK = 130;    // a pawn of either colour
constexpr int16_t KNIGHT_MASK = 260;
constexpr int16_t BISHOP_MASK = 520;
constexpr int16_t ROOK_MASK = 1040;
constexpr int16_t QUEEN_MASK = 2080;
constexpr int16_t KING_MASK = 4160;    // a king of either colour
constexpr int16_t NO_ATTACKER = 8191;  // `wimpiest` of a square that a side does not attack

// ---- Sides: index of every per-side array.
constexpr int WHITE = 0;
constexpr int BLACK = 1;

// ---- Square indices used by name.
constexpr int16_t A1 = 26, B1 = 38, C1 = 50, D1 = 62, E1 = 74, F1 = 86, G1 = 98, H1 = 110;
constexpr int16_t A8 = 33, B8 = 45, C8 = 57, D8 = 69, E8 = 81, F8 = 93, G8 = 105, H8 = 117;

// Square of file 1..8 and rank 1..8.
constexpr int16_t make_square(int file, int rank) {
  return int16_t(26 + 12 * (file - 1) + (rank - 1));
}

// File (1..8, a..h) and rank (1..8) of each mailbox cell; 0 for border cells.
extern const int8_t file_table[144];
extern const int8_t rank_table[144];

// True when the two squares share a file, a rank or a diagonal: a piece leaving the first may
// uncover a line to the second.
inline bool in_line(int a, int b) {
  const int df = file_table[a] - file_table[b];
  const int dr = rank_table[a] - rank_table[b];
  return df == 0 || dr == 0 || df == dr || df == -dr;
}

// ---- Direction tables; their order is the order in which moves are generated.
// In both four-entry tables the direction opposite to entry i is entry (i + 2) mod 4.
constexpr int king_offsets[8] = {-13, -12, -11, +1, +13, +12, +11, -1};
constexpr int knight_offsets[8] = {-14, -25, -23, -10, +14, +25, +23, +10};
constexpr int diagonal_offsets[4] = {-13, -11, +13, +11};
constexpr int straight_offsets[4] = {-1, -12, +1, +12};

// ---- Slider masks and stop sets of the attack rules, per side.
// A ray of `side` along a line passes empty cells and that side's sliders of the same line kind,
// and stops after any other cell (the border's bit 0 is in every stop set).
constexpr int16_t straight_sliders[2] = {48, 3072};  // rooks and queens
constexpr int16_t diagonal_sliders[2] = {40, 2560};  // bishops and queens
constexpr int16_t straight_stops[2] = {8143, 5119};
constexpr int16_t diagonal_stops[2] = {8151, 5631};

// Side (0 White, 1 Black) of a piece code; only meaningful for real pieces.
constexpr int side_of(int16_t code) { return (code & WHITE_MASK) ? WHITE : BLACK; }

// ---- Letters.  A piece code's letter (capitals for White), shared by the board drawing and the
// Forsyth code, 0 when the value is not a piece code; and the capital file letter with which
// squares are shown to the user (1..8 -> 'A'..'H').
char piece_letter(int16_t piece);
int16_t piece_of_letter(char letter);  // the piece code of a letter, EMPTY when it names none
char file_letter(int file);
