// Piece values: the placed value of a piece on its square, the report of a bad code, the shape of
// the square tables and the plain worth of a piece code.
#include "board/piece_values.h"

#include <gtest/gtest.h>

#include <string>

#include "board/board.h"
#include "board/squares.h"
#include "tests/support/test_support.h"

namespace {

using test_support::empty_board;
using test_support::is_playing_square;
using test_support::sq;

// Checks piece valuation at three levels: piece_value for a piece standing on a board, the raw
// square tables behind it, and piece_worth, which ignores the square. Placed values are read
// through a one-piece board and compared with a fixed list, then cross-checked by the total of the
// initial position. The table tests read cells directly and rely on symmetry and sums, so they
// also cover squares that the list leaves out. The last test ties piece_worth to the packed attack
// map entries. Tests that expect or exclude a report capture the error stream around the calls.
int32_t value_of(int16_t piece, const char* square) {
  // The piece stands alone, so the result can depend only on its code and its square.
  Board board = empty_board();
  board.squares[sq(square)] = piece;
  return piece_value(board, sq(square));
}

struct Value_case {
  int16_t piece;
  const char* square;
  int32_t expected;
};

// The cases keep their rows.
// clang-format off
const Value_case value_cases[] = {
    // White pawns: centre 123, a5 115, sixth rank 200, seventh 300, second 100.
    {WHITE_PAWN, "d4", 123}, {WHITE_PAWN, "e4", 123}, {WHITE_PAWN, "d5", 123}, {WHITE_PAWN, "e5", 123},
    {WHITE_PAWN, "a5", 115}, {WHITE_PAWN, "h5", 115}, {WHITE_PAWN, "c4", 100}, {WHITE_PAWN, "a6", 200},
    {WHITE_PAWN, "h6", 200}, {WHITE_PAWN, "a7", 300}, {WHITE_PAWN, "f7", 300}, {WHITE_PAWN, "b2", 100},
    {WHITE_PAWN, "c3", 100},
    // Black pawns: the same seen from the other side.
    {BLACK_PAWN, "d4", 123}, {BLACK_PAWN, "e4", 123}, {BLACK_PAWN, "d5", 123}, {BLACK_PAWN, "e5", 123},
    {BLACK_PAWN, "h4", 115}, {BLACK_PAWN, "a4", 115}, {BLACK_PAWN, "f5", 100}, {BLACK_PAWN, "c3", 200},
    {BLACK_PAWN, "b2", 300}, {BLACK_PAWN, "g2", 300}, {BLACK_PAWN, "e7", 100}, {BLACK_PAWN, "e6", 100},
    // Knights, bishops and queens: corners, centre, one ring each, both colours.
    {WHITE_KNIGHT, "a1", 270}, {BLACK_KNIGHT, "h8", 270}, {WHITE_KNIGHT, "d4", 320},
    {BLACK_KNIGHT, "e5", 320}, {WHITE_KNIGHT, "b1", 290}, {BLACK_KNIGHT, "b2", 300},
    {WHITE_KNIGHT, "c6", 310}, {BLACK_KNIGHT, "g1", 290},
    {WHITE_BISHOP, "a8", 305}, {BLACK_BISHOP, "h1", 305}, {WHITE_BISHOP, "e4", 345},
    {BLACK_BISHOP, "d5", 345}, {WHITE_BISHOP, "c1", 315}, {BLACK_BISHOP, "g7", 325},
    {WHITE_BISHOP, "f3", 335},
    {WHITE_QUEEN, "a1", 895}, {BLACK_QUEEN, "d8", 895}, {WHITE_QUEEN, "e5", 920},
    {BLACK_QUEEN, "d4", 920}, {WHITE_QUEEN, "b2", 900}, {BLACK_QUEEN, "c6", 910},
    {WHITE_QUEEN, "d1", 895},
    // Rooks and kings have no table.
    {WHITE_ROOK, "a1", 500}, {BLACK_ROOK, "e4", 500}, {WHITE_ROOK, "h7", 500},
    {WHITE_KING, "e1", 0}, {BLACK_KING, "d5", 0},
};
// clang-format on

TEST(PieceValue, PlacedValuesOfEachKind) {
  for (const Value_case& c : value_cases)
    EXPECT_EQ(value_of(c.piece, c.square), c.expected) << "piece " << c.piece << " on " << c.square;
}

// Per side: eight pawns at 100, knights 2 x 290, bishops 2 x 315, rooks 2 x 500 and the queen 895,
// so 800 + 580 + 630 + 1000 + 895 = 3905.
TEST(PieceValue, InitialPositionSumsTo3905PerSideWithoutKings) {
  Board board;
  set_initial_position(board);
  int32_t sum[2] = {0, 0};
  for (int file = 1; file <= 8; ++file)
    for (int rank = 1; rank <= 8; ++rank) {
      int16_t square = make_square(file, rank);
      int16_t piece = board.squares[square];
      // An empty square must be skipped because piece_value would report its code as bad. Kings
      // are valued 0, so leaving them out does not change the totals.
      if (piece == EMPTY || (piece & KING_MASK)) continue;
      sum[side_of(piece)] += piece_value(board, square);
    }
  EXPECT_EQ(sum[WHITE], 3905);
  EXPECT_EQ(sum[BLACK], 3905);
}

// A bad code is reported once on the error stream, as a signed decimal number, and valued 0.
TEST(PieceValue, BadCodeIsReportedAndValuedZero) {
  struct Bad_case {
    int16_t code;
    const char* report;
  };
  const Bad_case cases[] = {
      {EMPTY, "Bad value to piece_value. value was: 0\n"},
      {6, "Bad value to piece_value. value was: 6\n"},  // two piece bits
      {8191, "Bad value to piece_value. value was: 8191\n"},
      {int16_t(-32768), "Bad value to piece_value. value was: -32768\n"},
  };
  for (const Bad_case& c : cases) {
    Board board = empty_board();
    board.squares[sq("e4")] = c.code;
    // Only one capture of stderr can be open at a time, so each one is closed by GetCapturedStderr
    // before the next begins.
    testing::internal::CaptureStderr();
    int32_t value = piece_value(board, sq("e4"));
    std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(value, 0) << c.code;
    // The whole captured text is compared, so a second report or any extra output fails as well.
    EXPECT_EQ(report, c.report);
  }

  Board board = empty_board();
  testing::internal::CaptureStderr();
  // The report shows 1, the code that empty_board leaves in this border cell; it is handled like
  // any other bad code.
  EXPECT_EQ(piece_value(board, 25), 0);  // a border cell
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Bad value to piece_value. value was: 1\n");
}

// Covers the kings too: their value is 0, the same number a bad code gives, and only the silent
// error stream tells the two apart.
TEST(PieceValue, GoodCodesWriteNothing) {
  Board board;
  set_initial_position(board);
  testing::internal::CaptureStderr();
  for (int16_t square : {sq("a1"), sq("b1"), sq("c1"), sq("d1"), sq("e1"), sq("e2"), sq("e7"),
                         sq("d8"), sq("e8"), sq("g8")})
    piece_value(board, square);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// ---- Shape of the square tables: a typing slip in one cell breaks a symmetry or a sum.

int32_t at(const int32_t* table, int file, int rank) { return table[make_square(file, rank)]; }

TEST(SquareTables, BorderCellsHoldZero) {
  for (const int32_t* table :
       {white_pawn_table, black_pawn_table, knight_table, bishop_table, queen_table})
    for (int cell = 0; cell < 144; ++cell) {
      if (!is_playing_square(cell)) {
        EXPECT_EQ(table[cell], 0) << "cell " << cell;
      }
    }
}

// Rank r of one table is rank 9 - r of the other: White's 115 on a5 is Black's 115 on a4.
TEST(SquareTables, BlackPawnTableMirrorsWhiteByRank) {
  for (int file = 1; file <= 8; ++file)
    for (int rank = 1; rank <= 8; ++rank)
      EXPECT_EQ(at(black_pawn_table, file, rank), at(white_pawn_table, file, 9 - rank))
          << "file " << file << " rank " << rank;
}

TEST(SquareTables, PieceTablesAreSymmetricByRankAndByFile) {
  for (const int32_t* table : {knight_table, bishop_table, queen_table})
    for (int file = 1; file <= 8; ++file)
      for (int rank = 1; rank <= 8; ++rank) {
        EXPECT_EQ(at(table, file, rank), at(table, file, 9 - rank)) << file << "," << rank;
        EXPECT_EQ(at(table, file, rank), at(table, 9 - file, rank)) << file << "," << rank;
      }
  // Pawns are checked by file only, since their value grows as they advance: 300 on the seventh
  // rank against 100 on the second. Black's table needs no check of its own, as it mirrors this
  // one.
  for (int file = 1; file <= 8; ++file)
    for (int rank = 1; rank <= 8; ++rank)
      EXPECT_EQ(at(white_pawn_table, file, rank), at(white_pawn_table, 9 - file, rank));
}

// Catches a wrong value repeated symmetrically, which the mirror tests let through. For the
// knight, 4 corners at 270, 24 other edge squares at 290, then rings of 20 at 300, 12 at 310 and 4
// at 320 make 19040.
TEST(SquareTables, SumsOverThePlayingSquares) {
  struct Sum_case {
    const char* name;
    const int32_t* table;
    int32_t sum;
  };
  const Sum_case cases[] = {
      {"white pawn", white_pawn_table, 7382}, {"black pawn", black_pawn_table, 7382},
      {"knight", knight_table, 19040},        {"bishop", bishop_table, 20680},
      {"queen", queen_table, 57660},
  };
  for (const Sum_case& c : cases) {
    int32_t sum = 0;
    for (int file = 1; file <= 8; ++file)
      for (int rank = 1; rank <= 8; ++rank) sum += at(c.table, file, rank);
    EXPECT_EQ(sum, c.sum) << c.name;
  }
}

// ---- Plain worth.

TEST(PieceWorth, SameForBothColoursAndZeroForNonPieces) {
  struct Worth_case {
    int16_t code;
    int32_t worth;
  };
  // Unlike the placed value, the plain worth of a king is 2000, not 0. Code 6, with two piece
  // bits, is worth 0 just like the empty, border and no-attacker codes.
  const Worth_case cases[] = {
      {WHITE_PAWN, 100},   {WHITE_KNIGHT, 300}, {WHITE_BISHOP, 325}, {WHITE_ROOK, 500},
      {WHITE_QUEEN, 900},  {WHITE_KING, 2000},  {BLACK_PAWN, 100},   {BLACK_KNIGHT, 300},
      {BLACK_BISHOP, 325}, {BLACK_ROOK, 500},   {BLACK_QUEEN, 900},  {BLACK_KING, 2000},
      {EMPTY, 0},          {BORDER, 0},         {NO_ATTACKER, 0},    {6, 0},
  };
  for (const Worth_case& c : cases) EXPECT_EQ(piece_worth(c.code), c.worth) << "code " << c.code;
}

TEST(PieceWorth, OfAnAttackMapEntryIsTheWorthOfItsCheapestAttacker) {
  for (int side = 0; side < 2; ++side)
    for (int16_t least : {WHITE_PAWN, WHITE_KNIGHT, WHITE_BISHOP, WHITE_ROOK, WHITE_QUEEN,
                          WHITE_KING, NO_ATTACKER}) {
      // A black code is the white code shifted left by six bits. NO_ATTACKER has no colour and
      // stays unshifted for both sides.
      const int16_t code = least == NO_ATTACKER || side == WHITE ? least : int16_t(least << 6);
      Board board;
      set_attack_entry(board, side, make_square(3, 5), 2, code);
      const uint8_t entry = board.attack_map[side][bit_of(make_square(3, 5))];
      // entry_worth gets only the byte, without the side, so it must give the same worth for both
      // colours.
      EXPECT_EQ(entry_worth(entry), piece_worth(code)) << "code " << code;
      // The side passed in selects the map, and the code must come back in that side's colour.
      EXPECT_EQ(cheapest_attacker(board, side, make_square(3, 5)), code);
      // The count shares the entry with the attacker, so it must still read 2 whichever code was
      // stored, even NO_ATTACKER.
      EXPECT_EQ(attack_count(board, side, make_square(3, 5)), 2);
    }
}

}  // namespace
