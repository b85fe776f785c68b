// Piece values: five square tables for pawns, knights, bishops and queens; rooks 500, kings 0.
#include "board/piece_values.h"

#include <iostream>

#include "board/square_tables.h"

namespace {

// The grids keep a rank a line.
// clang-format off
constexpr Square_grid white_pawn_grid = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {300, 300, 300, 300, 300, 300, 300, 300},
    {200, 200, 200, 200, 200, 200, 200, 200},
    {115, 115, 115, 123, 123, 115, 115, 115},
    {100, 100, 100, 123, 123, 100, 100, 100},
    {100, 100, 100, 100, 100, 100, 100, 100},
    {100, 100, 100, 100, 100, 100, 100, 100},
    {0, 0, 0, 0, 0, 0, 0, 0}};

// The white pawn grid with its rows reversed, so a black pawn on e5 is worth the same 123 as a
// white one on e4. Both are written out by hand: a change to one must be mirrored in the other, or
// the two sides score unequally.
constexpr Square_grid black_pawn_grid = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {100, 100, 100, 100, 100, 100, 100, 100},
    {100, 100, 100, 100, 100, 100, 100, 100},
    {100, 100, 100, 123, 123, 100, 100, 100},
    {115, 115, 115, 123, 123, 115, 115, 115},
    {200, 200, 200, 200, 200, 200, 200, 200},
    {300, 300, 300, 300, 300, 300, 300, 300},
    {0, 0, 0, 0, 0, 0, 0, 0}};

// Both colours share this grid, which is even-handed only because it reads the same from top and
// bottom: row 0 equals row 7, row 1 equals row 6. The bishop and queen grids must keep that
// symmetry too.
constexpr Square_grid knight_grid = {
    {270, 290, 290, 290, 290, 290, 290, 270},
    {290, 300, 300, 300, 300, 300, 300, 290},
    {290, 300, 310, 310, 310, 310, 300, 290},
    {290, 300, 310, 320, 320, 310, 300, 290},
    {290, 300, 310, 320, 320, 310, 300, 290},
    {290, 300, 310, 310, 310, 310, 300, 290},
    {290, 300, 300, 300, 300, 300, 300, 290},
    {270, 290, 290, 290, 290, 290, 290, 270}};

constexpr Square_grid bishop_grid = {
    {305, 315, 315, 315, 315, 315, 315, 305},
    {315, 325, 325, 325, 325, 325, 325, 315},
    {315, 325, 335, 335, 335, 335, 325, 315},
    {315, 325, 335, 345, 345, 335, 325, 315},
    {315, 325, 335, 345, 345, 335, 325, 315},
    {315, 325, 335, 335, 335, 335, 325, 315},
    {315, 325, 325, 325, 325, 325, 325, 315},
    {305, 315, 315, 315, 315, 315, 315, 305}};

constexpr Square_grid queen_grid = {
    {895, 895, 895, 895, 895, 895, 895, 895},
    {895, 900, 900, 900, 900, 900, 900, 895},
    {895, 900, 910, 910, 910, 910, 900, 895},
    {895, 900, 910, 920, 920, 910, 900, 895},
    {895, 900, 910, 920, 920, 910, 900, 895},
    {895, 900, 910, 910, 910, 910, 900, 895},
    {895, 900, 900, 900, 900, 900, 900, 895},
    {895, 895, 895, 895, 895, 895, 895, 895}};
// clang-format on

constexpr Square_values white_pawn_values = values_from_grid(white_pawn_grid);
constexpr Square_values black_pawn_values = values_from_grid(black_pawn_grid);
constexpr Square_values knight_values = values_from_grid(knight_grid);
constexpr Square_values bishop_values = values_from_grid(bishop_grid);
constexpr Square_values queen_values = values_from_grid(queen_grid);

}  // namespace

// A plain array cannot be initialised from the array inside a struct, so the macro spells out the
// 144 entries. As they are constants, the tables are filled before any start-up code runs.
const int32_t white_pawn_table[144] = {SQUARE_VALUES(white_pawn_values)};
const int32_t black_pawn_table[144] = {SQUARE_VALUES(black_pawn_values)};
const int32_t knight_table[144] = {SQUARE_VALUES(knight_values)};
const int32_t bishop_table[144] = {SQUARE_VALUES(bishop_values)};
const int32_t queen_table[144] = {SQUARE_VALUES(queen_values)};

namespace {

constexpr Square_values fixed_values(int32_t value) {
  Square_values t{};
  for (int file = 1; file <= 8; ++file)
    for (int rank = 1; rank <= 8; ++rank) t.v[make_square(file, rank)] = value;
  return t;
}

// Castling in make_move relies on a rook scoring the same on every playing square: it shifts the
// rook without touching total_piece_value, which would go stale if the value varied.
constexpr Square_values rook_values = fixed_values(500);
constexpr Square_values king_values = fixed_values(0);
const int32_t rook_table[144] = {SQUARE_VALUES(rook_values)};
const int32_t king_table[144] = {SQUARE_VALUES(king_values)};

}  // namespace

// The order follows the bits of the piece codes, as the index is the count of trailing zeros:
// WHITE_QUEEN 32 gives 5, BLACK_PAWN 128 gives 7.
const int32_t* const placed_value_tables[13] = {
    nullptr,  // bit 0: the border, never a piece
    white_pawn_table, knight_table, bishop_table, rook_table, queen_table, king_table,
    black_pawn_table, knight_table, bishop_table, rook_table, queen_table, king_table};

// Reached from piece_value for an empty or border cell, or a code with several bits set.
int32_t bad_piece_value(int16_t piece) {
  std::cerr << "Bad value to piece_value. value was: " << piece << "\n";
  return 0;
}

namespace {

// Indexed by piece code here, not by square; the highest code set is WHITE_KING 64, inside the 144
// entries. Other codes stay 0.
constexpr Square_values make_worths() {
  Square_values t{};  // only the first 128 entries are used
  t.v[WHITE_PAWN] = 100;
  t.v[WHITE_KNIGHT] = 300;
  t.v[WHITE_BISHOP] = 325;
  t.v[WHITE_ROOK] = 500;
  t.v[WHITE_QUEEN] = 900;
  t.v[WHITE_KING] = 2000;
  return t;
}

constexpr Square_values worths = make_worths();

}  // namespace

#define ROW16(t, i)                                                                            \
  t.v[i], t.v[i + 1], t.v[i + 2], t.v[i + 3], t.v[i + 4], t.v[i + 5], t.v[i + 6], t.v[i + 7],  \
      t.v[i + 8], t.v[i + 9], t.v[i + 10], t.v[i + 11], t.v[i + 12], t.v[i + 13], t.v[i + 14], \
      t.v[i + 15]

// Reaches 127 so that piece_worth can look up what its shift yields: BLACK_QUEEN 2048 >> 6 = 32
// gives 900, and NO_ATTACKER 8191 >> 6 = 127 gives 0.
const int32_t worth_by_code[128] = {ROW16(worths, 0),  ROW16(worths, 16), ROW16(worths, 32),
                                    ROW16(worths, 48), ROW16(worths, 64), ROW16(worths, 80),
                                    ROW16(worths, 96), ROW16(worths, 112)};
