// Piece values: five square tables for pawns, knights, bishops and queens; rooks 500, kings 0.
#include "board/piece_values.h"

#include <iostream>

namespace {

// Grids are written rank 8 first, files a to h, as a player looks at the board from White's side.
using Grid = int32_t[8][8];

struct Table144 {
  int32_t v[144];
};

constexpr Table144 from_grid(const Grid& grid) {
  Table144 t{};
  for (int row = 0; row < 8; ++row)
    for (int file = 1; file <= 8; ++file) t.v[make_square(file, 8 - row)] = grid[row][file - 1];
  return t;
}

constexpr Grid white_pawn_grid = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {300, 300, 300, 300, 300, 300, 300, 300},
    {200, 200, 200, 200, 200, 200, 200, 200},
    {115, 115, 115, 123, 123, 115, 115, 115},
    {100, 100, 100, 123, 123, 100, 100, 100},
    {100, 100, 100, 100, 100, 100, 100, 100},
    {100, 100, 100, 100, 100, 100, 100, 100},
    {0, 0, 0, 0, 0, 0, 0, 0}};

constexpr Grid black_pawn_grid = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {100, 100, 100, 100, 100, 100, 100, 100},
    {100, 100, 100, 100, 100, 100, 100, 100},
    {100, 100, 100, 123, 123, 100, 100, 100},
    {115, 115, 115, 123, 123, 115, 115, 115},
    {200, 200, 200, 200, 200, 200, 200, 200},
    {300, 300, 300, 300, 300, 300, 300, 300},
    {0, 0, 0, 0, 0, 0, 0, 0}};

constexpr Grid knight_grid = {
    {270, 290, 290, 290, 290, 290, 290, 270},
    {290, 300, 300, 300, 300, 300, 300, 290},
    {290, 300, 310, 310, 310, 310, 300, 290},
    {290, 300, 310, 320, 320, 310, 300, 290},
    {290, 300, 310, 320, 320, 310, 300, 290},
    {290, 300, 310, 310, 310, 310, 300, 290},
    {290, 300, 300, 300, 300, 300, 300, 290},
    {270, 290, 290, 290, 290, 290, 290, 270}};

constexpr Grid bishop_grid = {
    {305, 315, 315, 315, 315, 315, 315, 305},
    {315, 325, 325, 325, 325, 325, 325, 315},
    {315, 325, 335, 335, 335, 335, 325, 315},
    {315, 325, 335, 345, 345, 335, 325, 315},
    {315, 325, 335, 345, 345, 335, 325, 315},
    {315, 325, 335, 335, 335, 335, 325, 315},
    {315, 325, 325, 325, 325, 325, 325, 315},
    {305, 315, 315, 315, 315, 315, 315, 305}};

constexpr Grid queen_grid = {
    {895, 895, 895, 895, 895, 895, 895, 895},
    {895, 900, 900, 900, 900, 900, 900, 895},
    {895, 900, 910, 910, 910, 910, 900, 895},
    {895, 900, 910, 920, 920, 910, 900, 895},
    {895, 900, 910, 920, 920, 910, 900, 895},
    {895, 900, 910, 910, 910, 910, 900, 895},
    {895, 900, 900, 900, 900, 900, 900, 895},
    {895, 895, 895, 895, 895, 895, 895, 895}};

constexpr Table144 white_pawn_values = from_grid(white_pawn_grid);
constexpr Table144 black_pawn_values = from_grid(black_pawn_grid);
constexpr Table144 knight_values = from_grid(knight_grid);
constexpr Table144 bishop_values = from_grid(bishop_grid);
constexpr Table144 queen_values = from_grid(queen_grid);

}  // namespace

#define ROW12(t, i) t.v[i], t.v[i + 1], t.v[i + 2], t.v[i + 3], t.v[i + 4], t.v[i + 5], \
                    t.v[i + 6], t.v[i + 7], t.v[i + 8], t.v[i + 9], t.v[i + 10], t.v[i + 11]
#define ALL144(t) ROW12(t, 0), ROW12(t, 12), ROW12(t, 24), ROW12(t, 36), ROW12(t, 48), \
    ROW12(t, 60), ROW12(t, 72), ROW12(t, 84), ROW12(t, 96), ROW12(t, 108), ROW12(t, 120), ROW12(t, 132)

const int32_t white_pawn_table[144] = {ALL144(white_pawn_values)};
const int32_t black_pawn_table[144] = {ALL144(black_pawn_values)};
const int32_t knight_table[144] = {ALL144(knight_values)};
const int32_t bishop_table[144] = {ALL144(bishop_values)};
const int32_t queen_table[144] = {ALL144(queen_values)};

int32_t bad_piece_value(int16_t piece) {
  std::cerr << "Bad value to piece_value. value was: " << piece << "\n";
  return 0;
}

namespace {

constexpr Table144 make_worths() {
  Table144 t{};  // only the first 128 entries are used
  t.v[WHITE_PAWN] = 100;
  t.v[WHITE_KNIGHT] = 300;
  t.v[WHITE_BISHOP] = 325;
  t.v[WHITE_ROOK] = 500;
  t.v[WHITE_QUEEN] = 900;
  t.v[WHITE_KING] = 2000;
  return t;
}

constexpr Table144 worths = make_worths();

}  // namespace

#define ROW16(t, i) t.v[i], t.v[i + 1], t.v[i + 2], t.v[i + 3], t.v[i + 4], t.v[i + 5], t.v[i + 6], \
    t.v[i + 7], t.v[i + 8], t.v[i + 9], t.v[i + 10], t.v[i + 11], t.v[i + 12], t.v[i + 13],         \
    t.v[i + 14], t.v[i + 15]

const int32_t worth_by_code[128] = {ROW16(worths, 0),  ROW16(worths, 16), ROW16(worths, 32),
                                    ROW16(worths, 48), ROW16(worths, 64), ROW16(worths, 80),
                                    ROW16(worths, 96), ROW16(worths, 112)};
