// Making a move: captures, en passant, castling, the loss of castling rights, promotion, and every
// incremental field equal to its from-scratch value after each move.
#include "board/make_move.h"

#include <gtest/gtest.h>

#include <vector>

#include "board/attacks.h"
#include "board/board.h"
#include "board/squares.h"
#include "movegen/fen.h"
#include "movegen/move_list.h"
#include "tests/support/test_support.h"

namespace {

using test_support::from_fen;
using test_support::piece_list;
using test_support::sq;
using test_support::squares_of;

// Wraps board_is_consistent as a gtest assertion, so a failing test prints the reason the check
// stored in `why`. If the check leaves it null, the fallback text is printed.
testing::AssertionResult consistent(const Board& board) {
  const char* why = nullptr;
  if (board_is_consistent(board, &why)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << (why ? why : "inconsistent");
}

// Plays a move written as "e2e4" with a local record, as the library reader does.
void play(Board& board, const char* move) {
  // sq reads one square name at the pointer it is given, so "e2e4" yields e2 and move + 2 yields
  // e4. The string must hold both squares. There is no field for a promotion piece, and nothing
  // here tests legality, so the caller must pass a legal move for the side to move.
  Move_elem elem{sq(move), sq(move + 2), 0, nullptr, nullptr};
  make_move(board, elem);
}

// Plays a sequence, checking the Board after every move.
testing::AssertionResult play_all(Board& board, std::initializer_list<const char*> moves) {
  // Stops at the first move that leaves the Board inconsistent and names it, so a failure points
  // to the move that caused it rather than to the end of the line. play alone makes no such check,
  // which is why the tests call consistent after it.
  for (const char* move : moves) {
    play(board, move);
    testing::AssertionResult sound = consistent(board);
    if (!sound) return sound << " after " << move;
  }
  return testing::AssertionSuccess();
}

TEST(MakeMove, DoubleStepFromTheInitialPosition) {
  Board board;
  set_initial_position(board);
  play(board, "e2e4");
  // Neighbouring ranks of a file are one index apart: e2 is 75 and e4 is 77.
  EXPECT_EQ(board.squares[75], EMPTY);
  EXPECT_EQ(board.squares[77], WHITE_PAWN);
  EXPECT_EQ(board.piece_locations[WHITE][11], 77);  // the slot that held e2
  // Material includes a bonus for the square: each side starts at 3905, and the pawn is worth 23
  // more on e4 than on e2, so 100 becomes 123.
  EXPECT_EQ(board.total_piece_value[WHITE], 3928);
  EXPECT_EQ(board.total_piece_value[BLACK], 3905);
  // Files are counted from 1 for the a-file, so the e-file is 5. A double step stays on its file
  // and leaves each count at one.
  for (int file = 1; file <= 8; ++file) EXPECT_EQ(board.pawn_structure[WHITE][file], 1);
  EXPECT_EQ(board.pawn_structure_value, 0);
  // The flag is stored under the side that made the double step, not the side that may capture.
  EXPECT_EQ(board.en_passant[WHITE][5], 1);
  EXPECT_EQ(board.side_to_move, 1);
  // The hash keeps its own copy of the side to move, which has to change together with
  // side_to_move.
  EXPECT_EQ(board.hash_board.hash_side(), 1);
  for (int side = 0; side < 2; ++side) {
    EXPECT_EQ(board.can_castle[side][QUEEN_SIDE], 1);
    EXPECT_EQ(board.can_castle[side][KING_SIDE], 1);
  }
  EXPECT_TRUE(consistent(board));
  // The flag lives until the opponent has replied, whatever the reply.
  play(board, "g8f6");
  EXPECT_EQ(board.en_passant[WHITE][5], 0);
  EXPECT_TRUE(consistent(board));
}

TEST(MakeMove, PawnCaptureMovesOnePawnCountAndRemovesAnother) {
  Board board;
  set_initial_position(board);
  ASSERT_TRUE(play_all(board, {"e2e4", "d7d5"}));
  EXPECT_EQ(board.en_passant[BLACK][4], 1);
  // White's flag from e2e4 is already gone, cleared by the reply d7d5, which set Black's own.
  EXPECT_EQ(board.en_passant[WHITE][5], 0);
  EXPECT_EQ(board.total_piece_value[BLACK], 3928);
  play(board, "e4d5");
  EXPECT_EQ(board.squares[sq("d5")], WHITE_PAWN);
  EXPECT_EQ(board.squares[sq("e4")], EMPTY);
  EXPECT_EQ(board.pawn_structure[WHITE][5], 0);
  EXPECT_EQ(board.pawn_structure[WHITE][4], 2);
  EXPECT_EQ(board.pawn_structure[BLACK][4], 0);
  EXPECT_EQ(board.pawn_structure_value, -30);  // the doubled d-pawns
  // Unchanged by the move itself, because a white pawn is worth 123 on d5 as it was on e4. Only
  // Black's total drops, by the 123 of its pawn on d5.
  EXPECT_EQ(board.total_piece_value[WHITE], 3928);
  EXPECT_EQ(board.total_piece_value[BLACK], 3928 - 123);
  EXPECT_EQ(board.en_passant[BLACK][4], 0);
  // The comparison depends on order: the d7 pawn's entry disappears and the other fifteen pieces
  // keep their sequence, with the king last.
  EXPECT_EQ(piece_list(board, BLACK), squares_of({"c8", "f8", "b8", "g8", "d8", "a8", "h8", "a7",
                                                  "b7", "c7", "e7", "f7", "g7", "h7", "e8"}));
  EXPECT_TRUE(consistent(board));
}

TEST(MakeMove, EnPassantEmptiesTheSquareBehindTheTarget) {
  Board board;
  set_initial_position(board);
  // a7a6 is only a waiting move that lets the white pawn reach e5 before d7d5 passes it.
  ASSERT_TRUE(play_all(board, {"e2e4", "a7a6", "e4e5", "d7d5"}));
  EXPECT_EQ(board.en_passant[BLACK][4], 1);
  // Read from the Board rather than written as a number, so the test does not depend on what the
  // pawn on a6 is worth.
  int32_t black_before = board.total_piece_value[BLACK];
  play(board, "e5d6");
  EXPECT_EQ(board.squares[sq("d5")], EMPTY);
  EXPECT_EQ(board.squares[sq("d6")], WHITE_PAWN);
  EXPECT_EQ(board.squares[sq("e5")], EMPTY);
  EXPECT_EQ(board.total_piece_value[BLACK], black_before - 123);
  // The pawn counted 100 on e2 and counts 200 on d6, which gives 4005.
  EXPECT_EQ(board.total_piece_value[WHITE], 3905 - 100 + 200);
  EXPECT_EQ(board.pawn_structure[BLACK][4], 0);
  EXPECT_EQ(board.pawn_structure[WHITE][5], 0);
  EXPECT_EQ(board.pawn_structure[WHITE][4], 2);
  EXPECT_EQ(board.pawn_structure_value, -30);
  // Goes through all ten entries, including 0 and 9 outside the files 1 to 8, so a flag written to
  // a wrong file would show as well.
  for (int file = 0; file < 10; ++file) EXPECT_EQ(board.en_passant[BLACK][file], 0);
  EXPECT_EQ(piece_list(board, BLACK).size(), 15u);
  EXPECT_TRUE(consistent(board));
}

TEST(MakeMove, BlackEnPassantTakesThePawnAboveTheTarget) {
  Board board = from_fen("4k3/8/8/8/5p2/8/4P3/4K3 w - - 0 1");
  ASSERT_TRUE(play_all(board, {"e2e4"}));
  play(board, "f4e3");
  EXPECT_EQ(board.squares[sq("e4")], EMPTY);
  EXPECT_EQ(board.squares[sq("e3")], BLACK_PAWN);
  // Only the white king is left, and kings add nothing to the material total.
  EXPECT_EQ(board.total_piece_value[WHITE], 0);
  EXPECT_EQ(board.pawn_structure[WHITE][5], 0);
  EXPECT_EQ(board.pawn_structure[BLACK][5], 1);
  EXPECT_EQ(board.pawn_structure[BLACK][6], 0);
  // The score is seen from White's side, so Black's terms have the opposite sign: -75 for the
  // passed pawn and +25 for its isolation, -50 in all.
  EXPECT_EQ(board.pawn_structure_value, -75 + 25);  // one isolated passed black pawn
  EXPECT_TRUE(consistent(board));
}

// ---- Castling.

struct Castling_case {
  const char* fen;
  const char* move;
  const char* rook_from;
  const char* rook_to;
  std::vector<const char*> list_after;  // the rook keeps its slot, the king keeps its own
};

// Both wings for both colours. The lists run a-rook, h-rook, king, so castling with the h-rook
// changes the second entry and castling with the a-rook the first.
const Castling_case castling_cases[] = {
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "h1", "f1", {"a1", "f1", "g1"}},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", "a1", "d1", {"d1", "h1", "c1"}},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", "h8", "f8", {"a8", "f8", "g8"}},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "a8", "d8", {"d8", "h8", "c8"}},
};

TEST(MakeMove, CastlingMovesTheRookAndEndsBothRights) {
  for (const Castling_case& c : castling_cases) {
    Board board = from_fen(c.fen);
    int side = board.side_to_move, other = 1 - side;
    // Taken before the move: castling must leave the total as it was, although two pieces change
    // squares.
    int32_t material = board.total_piece_value[side];
    play(board, c.move);
    EXPECT_EQ(board.squares[sq(c.move + 2)], side == WHITE ? WHITE_KING : BLACK_KING) << c.move;
    EXPECT_EQ(board.squares[sq(c.move)], EMPTY) << c.move;
    EXPECT_EQ(board.squares[sq(c.rook_to)], side == WHITE ? WHITE_ROOK : BLACK_ROOK) << c.move;
    EXPECT_EQ(board.squares[sq(c.rook_from)], EMPTY) << c.move;
    EXPECT_EQ(board.king_square[side], sq(c.move + 2)) << c.move;
    // castled records that the side has castled, which is separate from can_castle: both rights
    // also drop to 0 when the king merely steps away.
    EXPECT_EQ(board.castled[side], 1) << c.move;
    EXPECT_EQ(board.castled[other], 0) << c.move;
    EXPECT_EQ(board.can_castle[side][QUEEN_SIDE], 0) << c.move;
    EXPECT_EQ(board.can_castle[side][KING_SIDE], 0) << c.move;
    EXPECT_EQ(board.can_castle[other][QUEEN_SIDE], 1) << c.move;
    EXPECT_EQ(board.can_castle[other][KING_SIDE], 1) << c.move;
    EXPECT_EQ(board.total_piece_value[side], material) << c.move;
    // Built in the order of list_after, because the vectors compare entry by entry and a swap of
    // slots would fail.
    std::vector<int16_t> expected;
    for (const char* name : c.list_after) expected.push_back(sq(name));
    EXPECT_EQ(piece_list(board, side), expected) << c.move;
    EXPECT_TRUE(consistent(board)) << c.move;
  }
}

// ---- Castling rights.

struct Rights_case {
  const char* name;
  const char* fen;
  const char* move;
  int8_t rights_after[2][2];  // [side][queen's side, king's side]
};

const char* const all_rights = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
const char* const all_rights_black = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";

// A right can end in two ways: its king or rook moves, or its rook is taken in the corner. a1a8
// does both at once, ending White's queen's side by leaving a1 and Black's by taking on a8. The
// last two rows share one position, so b2c3 shows that the rights lost after b2a1 come from the
// capture and not from the bishop's moving.
const Rights_case rights_cases[] = {
    {"king steps aside", all_rights, "e1f1", {{0, 0}, {1, 1}}},
    {"king steps forward", all_rights, "e1e2", {{0, 0}, {1, 1}}},
    {"king steps to d1", all_rights, "e1d1", {{0, 0}, {1, 1}}},
    {"black king steps", all_rights_black, "e8d7", {{1, 1}, {0, 0}}},
    {"a1 rook leaves its corner", all_rights, "a1a5", {{0, 1}, {1, 1}}},
    {"h1 rook leaves its corner", all_rights, "h1h2", {{1, 0}, {1, 1}}},
    {"h8 rook leaves its corner", all_rights_black, "h8g8", {{1, 1}, {1, 0}}},
    {"rook a1 takes rook a8", all_rights, "a1a8", {{0, 1}, {0, 1}}},
    {"rook h8 takes rook h1", all_rights_black, "h8h1", {{1, 0}, {1, 0}}},
    {"bishop takes the rook in its corner",
     "r3k2r/8/8/8/8/8/1b6/R3K2R b KQkq - 0 1",
     "b2a1",
     {{0, 1}, {1, 1}}},
    {"a quiet move keeps every right",
     "r3k2r/8/8/8/8/8/1b6/R3K2R b KQkq - 0 1",
     "b2c3",
     {{1, 1}, {1, 1}}},
};

TEST(MakeMove, RightsEndWhenTheKingOrACornerRookMoves) {
  for (const Rights_case& c : rights_cases) {
    Board board = from_fen(c.fen);
    int side = board.side_to_move;
    play(board, c.move);
    for (int s = 0; s < 2; ++s)
      for (int wing = 0; wing < 2; ++wing)
        EXPECT_EQ(board.can_castle[s][wing], c.rights_after[s][wing])
            << c.name << " side " << s << " wing " << wing;
    // Losing a right by an ordinary move must not count as having castled.
    EXPECT_EQ(board.castled[side], 0) << c.name;
    EXPECT_TRUE(consistent(board)) << c.name;
  }
}

// ---- Promotion.

TEST(MakeMove, PromotionByCaptureOnA8EndsBlacksQueenSideRight) {
  Board board = from_fen("r3k2r/1P6/8/8/8/8/8/4K3 w kq - 0 1");
  ASSERT_EQ(board.pawn_structure_value, 50);  // isolated (-25) and passed (+75)
  ASSERT_EQ(piece_list(board, WHITE), squares_of({"b7", "e1"}));
  play(board, "b7a8");
  EXPECT_EQ(board.squares[sq("a8")], WHITE_QUEEN);
  EXPECT_EQ(board.squares[sq("b7")], EMPTY);
  // The pawn leaves the b-file and becomes a queen on arrival, so it must not be counted on the
  // a-file either.
  EXPECT_EQ(board.pawn_structure[WHITE][1], 0);
  EXPECT_EQ(board.pawn_structure[WHITE][2], 0);
  EXPECT_EQ(board.pawn_structure_value, 0);
  EXPECT_EQ(board.total_piece_value[WHITE], 895);
  // One of Black's two rooks is left, the one on h8, worth 500.
  EXPECT_EQ(board.total_piece_value[BLACK], 500);
  EXPECT_EQ(board.can_castle[BLACK][QUEEN_SIDE], 0);
  EXPECT_EQ(board.can_castle[BLACK][KING_SIDE], 1);
  EXPECT_EQ(piece_list(board, WHITE), squares_of({"a8", "e1"}));  // the pawn's slot
  EXPECT_EQ(piece_list(board, BLACK), squares_of({"h8", "e8"}));
  // in_check looks at the side to move, which is Black after the promotion; b8, c8 and d8 are
  // empty between the queen and the king on e8.
  EXPECT_EQ(in_check(board), 1);  // the new queen looks along the eighth rank
  EXPECT_TRUE(consistent(board));
}

TEST(MakeMove, PawnReachingTheLastRankBecomesAQueenOfItsColour) {
  struct Promotion_case {
    const char* fen;
    const char* move;
    int16_t queen;
    int side;
    int file;
    int32_t material_after;
  };
  // Each colour promotes once straight ahead and once by capture. `file` is the one the pawn came
  // from: g7h8 has 7, not 8. The mover has nothing else but its king, so its material afterwards
  // is the queen's 895 alone.
  const Promotion_case cases[] = {
      {"4k3/8/8/8/8/8/3p4/K7 b - - 0 1", "d2d1", BLACK_QUEEN, BLACK, 4, 895},
      {"7k/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8", WHITE_QUEEN, WHITE, 1, 895},
      {"4k3/8/8/8/8/8/p7/1R2K3 b - - 0 1", "a2b1", BLACK_QUEEN, BLACK, 1, 895},
      {"4k2r/6P1/8/8/8/8/8/4K3 w k - 0 1", "g7h8", WHITE_QUEEN, WHITE, 7, 895},
  };
  for (const Promotion_case& c : cases) {
    Board board = from_fen(c.fen);
    play(board, c.move);
    EXPECT_EQ(board.squares[sq(c.move + 2)], c.queen) << c.move;
    EXPECT_EQ(board.pawn_structure[c.side][c.file], 0) << c.move;
    EXPECT_EQ(board.pawn_structure_value, 0) << c.move;
    EXPECT_EQ(board.total_piece_value[c.side], c.material_after) << c.move;
    // The opponent has a bare king, or a king and the one rook that the promotion captures, so
    // nothing is left to count.
    EXPECT_EQ(board.total_piece_value[1 - c.side], 0) << c.move;
    EXPECT_TRUE(consistent(board)) << c.move;
  }
}

TEST(MakeMove, GameHistoryLinkIsNotTouched) {
  Board board;
  set_initial_position(board);
  int marker = 0;
  // The address of a local int serves only as a recognisable non-null value. It does not point to
  // a real Two_rep_elem, so it may be compared but never followed.
  board.two_rep_list = reinterpret_cast<Two_rep_elem*>(&marker);
  ASSERT_TRUE(play_all(board, {"e2e4", "e7e5", "g1f3"}));
  EXPECT_EQ(board.two_rep_list, reinterpret_cast<Two_rep_elem*>(&marker));
}

// A line of play with captures, checks, castling on both wings and en passant.
TEST(MakeMove, LongLineStaysConsistent) {
  Board board;
  set_initial_position(board);
  EXPECT_TRUE(play_all(
      board, {"e2e4", "d7d5", "e4e5", "f7f5", "e5f6", "g8f6", "g1f3", "c8g4", "f1e2", "b8c6",
              "e1g1", "d8d6", "d2d4", "e8c8", "c2c4", "d5c4", "e2c4", "g4f3", "d1f3", "c6d4",
              "f3b7", "c8b7", "b1c3", "d4c2", "a2a4", "c2a1", "a4a5", "e7e5", "a5a6", "b7b6",
              "c4b5", "e5e4", "c1f4", "d6f4", "f1a1", "f4f2", "g1f2", "d8d2", "f2g1", "d2b2"}));
  // White castled with e1g1 and Black with e8c8, so the two flags cover both wings.
  EXPECT_EQ(board.castled[WHITE], 1);
  EXPECT_EQ(board.castled[BLACK], 1);
  // The sum is 1535. The pawn on a6 counts 200 for its advance, g2 and h2 still count 100 each,
  // and the king on g1 adds nothing.
  EXPECT_EQ(board.total_piece_value[WHITE],
            500 + 310 + 325 + 200 + 100 + 100);  // Ra1 Nc3 Bb5 a6 g2 h2
}

}  // namespace
