// Static evaluation: single terms on small boards, and whole positions whose every term is worked
// out in the comments.  Squares: a1 = 26, +1 one rank up, +12 one file right.
#include "eval/evaluate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

#include "board/board.h"
#include "board/piece_values.h"
#include "movegen/fen.h"
#include "tests/support/test_support.h"

namespace {

using test_support::fixture_from_fen;
using test_support::from_fen;

constexpr const char* kInitialWhite = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr const char* kInitialBlack = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1";
// Two distant kings: every term but the ones a case sets by hand is 0 (no pawns, no attacks on
// the centre or near a king, no castling rights).
constexpr const char* kBareKingsWhite = "k7/8/8/8/8/8/8/7K w - - 0 1";
constexpr const char* kBareKingsBlack = "k7/8/8/8/8/8/8/7K b - - 0 1";

// One case: a position, an optional change of Board fields the FEN cannot express, the side
// asked and the value expected for it.
struct Case {
  const char* name;
  const char* fen;
  void (*adjust)(Board&);
  int side;
  int32_t expected;
};

void totals_3950_3050(Board& b) {
  b.total_piece_value[0] = 3950;
  b.total_piece_value[1] = 3050;
}
void totals_3050_3950(Board& b) {
  b.total_piece_value[0] = 3050;
  b.total_piece_value[1] = 3950;
}
void totals_5000_4500(Board& b) {
  b.total_piece_value[0] = 5000;
  b.total_piece_value[1] = 4500;
}
void totals_4500_5000(Board& b) {
  b.total_piece_value[0] = 4500;
  b.total_piece_value[1] = 5000;
}
void white_castled_black_rights(Board& b) {
  b.castled[0] = 1;
  b.can_castle[1][KING_SIDE] = 1;
}
void white_castled_and_rights(Board& b) {
  b.castled[0] = 1;
  b.can_castle[0][QUEEN_SIDE] = b.can_castle[0][KING_SIDE] = 1;
}
void white_queen_side_right(Board& b) { b.can_castle[0][QUEEN_SIDE] = 1; }
void both_sides_both_rights(Board& b) {
  b.can_castle[0][QUEEN_SIDE] = b.can_castle[0][KING_SIDE] = 1;
  b.can_castle[1][QUEEN_SIDE] = b.can_castle[1][KING_SIDE] = 1;
}

void expect_cases(const Case* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const Case& c = cases[i];
    Board board = from_fen(c.fen);
    if (c.adjust) c.adjust(board);
    Board before = board;
    EXPECT_EQ(evaluate_position(board, c.side), c.expected) << c.name << ": " << c.fen;
    EXPECT_EQ(evaluate_position(board, 1 - c.side), -c.expected) << c.name << " (other side)";
    EXPECT_EQ(std::memcmp(&before, &board, sizeof(Board)), 0) << c.name << ": the Board changed";
  }
}

// Single terms, each on a board where the rest adds up to a known amount.
TEST(EvaluatePosition, SingleTerms) {
  static const Case cases[] = {
      // Both sides: 3905 material, -80 for bishops and knights at home, +20 for castling rights,
      // nothing attacked.
      {"initial, White to move", kInitialWhite, nullptr, 0, 0},
      {"initial, White to move, Black asked", kInitialWhite, nullptr, 1, 0},
      {"initial, Black to move", kInitialBlack, nullptr, 1, 0},
      {"initial, Black to move, White asked", kInitialBlack, nullptr, 0, 0},

      // Material: 900 ahead against 3050 left: 900 + (900 * 1000 >> 12) = 900 + 219.
      {"material, mover ahead", kBareKingsWhite, totals_3950_3050, 0, 1119},
      {"material, mover behind", kBareKingsWhite, totals_3050_3950, 0, -1119},
      {"material, Black to move and behind", kBareKingsBlack, totals_3950_3050, 1, -1119},
      {"material, Black to move and ahead", kBareKingsBlack, totals_3050_3950, 1, 1119},
      // Beyond 4050 the factor turns negative; the shift rounds down:
      // 500 * -450 = -225000, >> 12 = -55 (a division would give -54).
      {"material, negative factor, ahead", kBareKingsWhite, totals_5000_4500, 0, 445},
      {"material, negative factor, behind", kBareKingsWhite, totals_4500_5000, 0, -445},

      // Castling: 70 once castled (whatever the rights say), else 20 for any right left.
      {"castled against rights", kBareKingsWhite, white_castled_black_rights, 0, 50},
      {"castled outweighs rights", kBareKingsWhite, white_castled_and_rights, 0, 70},
      {"one right, Black to move", kBareKingsBlack, white_queen_side_right, 1, -20},
      {"rights on both sides", kBareKingsWhite, both_sides_both_rights, 0, 0},

      // Rooks a1 and a5 on their own pawn's file, with that pawn between them: no file term and
      // no pair term.  Pawns +50 (a3 isolated -25, passed +75).  Centre +8: rook a5 reaches d5
      // and e5.  Material 1100 (500 + 500 + 100) against 0: 1100 + (1100 * 4050 >> 12 = 1087).
      // Nothing else is attacked.  50 + 8 + 2187 = 2245.
      {"rooks blocked on their pawn's file", "7k/8/8/R7/8/P7/6K1/R7 w - - 0 1", nullptr, 0, 2245},

      // Knight d5 attacked by pawns c4 and e4, defended by bishop e6: the defender is dearer
      // than the pawn that takes, so the gain is the knight's 300, not 300 - 100 + 325.
      // Pawns +100 (c4, e4 isolated -25 and passed +75 each).  Centre +4 (both pawns on d5,
      // the bishop on d5).  Material 223 against 655: -432 - (432 * 3827 >> 12 = 403) = -835.
      // Bishop e6 mobility 7 (own knight on d5; d7 c8; f7 g8; f5 g4 h3): -28.  Knight d5
      // attacked twice +8.  100 + 4 - 835 - 28 + 8 + 300 = -451.
      {"capture against a dearer defender", "7k/8/4b3/3n4/2P1P3/8/8/K7 w - - 0 1", nullptr, 0,
       -451},
  };
  expect_cases(cases, std::size(cases));
}

// Whole positions, every term worked out by hand.  "+" helps the side to move.
TEST(EvaluatePosition, WholePositions) {
  static const Case cases[] = {
      // White Ra1 Rd1 Pa2 Kg2; Black Rc4 Rc8 Rh8 Pd3 Ka7; White to move.
      //   pawns           0  (a2: -25 isolated +75 passed; d3: +25 isolated -75 passed)
      //   centre         -8  (Black's rook c4 attacks d4 and e4; White nothing there)
      //   castling        0
      //   material    -1032  (1100 against 1700: -600 - (600 * 2950 >> 12 = 432))
      //   rook a1         0  (own pawn on the a-file; first white rook)
      //   rook d1       +40  (half-open d-file +25; b1, c1 empty to rook a1 +15)
      //   king g2       -24  (rook h8 attacks h1, h2, h3)
      //   rook c4       -30  (open file; first black rook)
      //   rook c8       -60  (open file -30; c5..c7 empty to rook c4 -30)
      //   rook h8       -30  (open file; against c4 only, so no rank pair with c8)
      //   pawn d3        +4  (attacked by rook d1, undefended: target 200)
      //   exchanges    +200  (the one target; no threats)
      //   total        -940
      {"rooks, White to move", "2r4r/k7/8/8/2r5/3p4/P5K1/R2R4 w - - 0 1", nullptr, 0, -940},
      // The same position with Black to move: every term above turns round except the
      // exchanges: pawn d3 is now Black's, attacked (-4) and a single threat of 100, which
      // counts nothing (only the second threat counts).  8 + 1032 - 40 + 24 + 120 - 4 = 1140.
      {"rooks, Black to move", "2r4r/k7/8/8/2r5/3p4/P5K1/R2R4 b - - 0 1", nullptr, 1, 1140},

      // White Kh1 Nd5 Na4 Bf1 Pe3; Black Ka8 Ng8 Ne4 Bc8 Pa6 Pb3 Pc7 Pd6; White to move.
      //   pawns        -325  (e3 isolated -25, not passed; Black a, b, c passed and supported
      //                      -100 each; d6 not passed, e3 is beside it)
      //   centre          0  (e3 attacks d4; d6 attacks e5)
      //   material     -695  (1025 against 1425: -400 - (400 * 3025 >> 12 = 295))
      //   bishop f1       8  (mobility 7: e2 d3 c4 b5 and black a6 +1, g2 h3 -> +28;
      //                      at home -20)
      //   knight d5       0  (black pawn d6 in front, but black c7 on a neighbouring file ahead)
      //   knight a4     +50  (black pawn a6 two ahead, no black pawn ahead on the b-file)
      //   bishop c8      -4  (mobility 6: b7 and own a6 stops; d7 e6 f5 g4 h3 -> -24;
      //                      at home, -20 for Black -> +20)
      //   knight e4     -50  (white pawn e3 in front, no white pawn below on d or f)
      //   knight g8     +20  (at home, -20 for Black)
      //   pawn a6        +4  (bishop f1 attacks it, bishop c8 defends; a bishop for a pawn
      //                      does not pay: no target)
      //   pawn c7        +4  (knight d5 attacks it, undefended: target 100)
      //   exchanges    +100
      //   total        -888
      {"minor pieces", "k1b3n1/2p5/p2p4/3N4/N3n3/1p2P3/8/5B1K w - - 0 1", nullptr, 0, -888},

      // Threats: White Kh1 Ne4 Pd3 Pa2; Black Ka8 Nf6 Be6; White to move.
      //   pawns        +100  (a2 and d3 each isolated -25 and passed +75)
      //   centre         -8  (d3 attacks e4: +4; knight f6 on e4 and d5, bishop e6 on d5: -12)
      //   material     -232  (520 against 645: -125 - (125 * 3530 >> 12 = 107))
      //   knight e4      -4  (attacked by knight f6, defended by d3: a knight for a knight is
      //                      no threat)
      //   pawn a2        -4  (attacked by bishop e6, undefended: threat 100)
      //   bishop e6     -44  (mobility 11: d5 c4 b3 and white a2 +1 = 4; d7 c8; f7 g8; f5 g4 h3)
      //   knight f6      +4  (attacked by knight e4, undefended: target 310)
      //   exchanges    +310  (one threat only, so none counts; target 310)
      //   total        +122
      {"threat defended", "k7/8/4bn2/8/4N3/3P4/P7/7K w - - 0 1", nullptr, 0, 122},
      // The same with the pawn on d2: knight e4 is undefended, a threat of 300 by a knight; the
      // second threat, a2's 100 by a bishop, now counts.  Centre -12 (d2 does not reach e4).
      //   100 - 12 - 232 - 4 - 4 - 44 + 4 + (310 - 100) = 18
      {"threat undefended", "k7/8/4bn2/8/4N3/8/P2P4/7K w - - 0 1", nullptr, 0, 18},

      // Fork: White Ka1 Bc6 Rg4 Pd4; Black Kh8 Ne5; White to move.  The knight attacks the
      // undefended bishop (325) and rook (500); pawn d4 can take the knight.
      //   pawns         +50  (d4 isolated -25, passed +75)
      //   centre        +20  (rook g4 on d4 and e4, bishop c6 on d5 and e4, pawn d4 on e5)
      //   material    +1218  (958 against 320: 638 + (638 * 3730 >> 12 = 580))
      //   bishop c6     +40  (mobility 11: b5 a4; b7 a8; d7 e8; d5 e4 f3 g2 h1 -> +44;
      //                      attacked -4; threat 325 by the knight)
      //   rook g4       +26  (open file +30; attacked -4; threat 500 by the knight)
      //   knight e5      +4  (attacked by d4, undefended: target 320)
      //   king h8       +16  (rook g4 attacks g7 and g8)
      //   exchanges    +320  (both threats by the knight, and the knight can be taken: only
      //                      the capture counts)
      //   total       +1694
      {"fork, knight can be taken", "7k/8/2B5/4n3/3P2R1/8/8/K7 w - - 0 1", nullptr, 0, 1694},
      // Without pawn d4 no target holds the knight: the second threat counts, -325.
      //   centre +16 (rook g4 on d4 and e4, bishop c6 on d5 and e4); material 835 against 320:
      //   515 + 468 = 983; bishop +40; rook +26; king h8 +16; exchanges -325.  Total 756.
      {"fork, knight out of reach", "7k/8/2B5/4n3/6R1/8/8/K7 w - - 0 1", nullptr, 0, 756},
      // The forking knight attacked by a knight and defended by pawn f6: a knight for a knight
      // gains nothing, so it is no target, and the second threat counts.  White Ka1 Bc6 Nc4
      // Rg4; Black Kh8 Ne5 Pf6.
      //   pawns         -50  (f6 isolated +25, passed -75)
      //   centre        +16  (rook g4 on d4, e4; bishop c6 on d5, e4; knight c4 on e5: +20;
      //                      f6 on e5: -4)
      //   material    +1367  (1145 against 420: 725 + (725 * 3630 >> 12 = 642))
      //   bishop c6     +40  (mobility 11; attacked; threat 325 by the knight)
      //   knight c4      -4  (attacked; defended by rook g4: no threat)
      //   rook g4       +26  (open file; attacked; threat 500 by the knight)
      //   knight e5      +4  (attacked once, defended once, no target)
      //   king h8       +16  (rook g4 on g7, g8)
      //   exchanges    -325
      //   total       +1090
      {"fork, knight defended", "7k/8/2B2p2/4n3/2N3R1/8/8/K7 w - - 0 1", nullptr, 0, 1090},

      // Ties decide a fork: White Ke1 Pa5 Pb3 Pd3 Pe5 Ph2; Black Kh8 Nc4 Pd5 Pe2 Pg3; White to
      // move.  Knight c4 attacks the undefended pawns a5 and e5 (100 each, both by a knight);
      // pawn g3 attacks the undefended pawn h2 (100 by a pawn), a tie that changes nothing, so
      // both counted threats are the knight's.  Targets in scan order: knight c4 (two pawn
      // attackers, one pawn defender: 300), pawn e2 (king takes, undefended: 300), pawn g3
      // (200).  The equal gains keep their order, so the knight comes first and only its
      // capture counts.
      //   pawns        +200  (a, b passed and supported +100 each; g3 isolated +25; h2 isolated
      //                      -25)
      //   centre         -4  (White: d3 on e4; Black: d5 on e4, knight on e5)
      //   material     -733  (538 against 933: -395 - (395 * 3512 >> 12 = 338))
      //   a5, e5, h2    -12  (each attacked once)
      //   king e1       -32  (d1, f1 by pawn e2; d2 by the knight; f2 by pawn g3)
      //   targets       +16  (c4 attacked twice +8; e2 +4; g3 +4)
      //   exchanges    +300  (the knight's capture alone)
      //   total        -265
      {"fork decided by ties", "7k/8/8/P2pP3/2n5/1P1P2p1/4p2P/4K3 w - - 0 1", nullptr, 0, -265},

      // Black to move, Black castled, White keeps its king's-side right: White Ke1 Rh1 Nd4 Bg5
      // Pa5 Pc3; Black Kg8 Rd8 Rf8 Bb6 Pf7 Pg7 Ph7.
      //   pawns        +200  (White a, c isolated and passed: +50 each; Black f, g, h passed
      //                      and supported: -100 each; from White's view -200)
      //   centre         +8  (Black: rook d8 on d4, d5; bishop b6 on d4.  White: c3 on d4)
      //   castling      +50  (70 castled against 20 for a right)
      //   material     +439  (1625 against 1360: 265 + (265 * 2690 >> 12 = 174))
      //   bishop g5     -36  (mobility 9: f4 e3 d2 c1; f6 e7 and black d8 +1; h6; h4)
      //   knight d4      +8  (attacked by bishop b6 and rook d8, defended by c3; the bishop
      //                      is dearer than the defender: target 300 - 325 + 100 = 75)
      //   rook h1       -25  (half-open h-file)
      //   pawn a5        +4  (attacked by the bishop, undefended: target 115)
      //   bishop b6     +16  (mobility 5: white a5 +1; a7; c7; c5 and white d4 +1 -> +20;
      //                      attacked by a5 -4, undefended: threat 325 by a pawn)
      //   rook d8       +26  (open file +30; attacked by bishop g5 -4, defended: threat
      //                      500 - 325 = 175 by a bishop)
      //   rook f8       +15  (own pawn on f; e8 empty to rook d8)
      //   pawn h7        -4  (attacked by rook h1, defended by the king: no threat)
      //   king g8        -8  (rook h1 attacks h7)
      //   exchanges     -23  (threats 325 and 175 by different pieces: -175; targets
      //                      115 + (75 >> 1 = 37))
      //   total        +670
      {"castled, Black to move", "3r1rk1/5ppp/1b6/P5B1/3N4/2P5/8/4K2R b K - 0 1",
       [](Board& b) { b.castled[1] = 1; }, 1, 670},
  };
  expect_cases(cases, std::size(cases));
}

// A set-up may leave a side without its king, so the side to move can face sixteen pieces it
// could take.  Here eight knights attack all sixteen undefended black pawns and nothing attacks
// a white piece (no threats).  Taking away the attack on the last pawn scanned, h7, must cost
// exactly its pressure (4) and its halved gain: the sixteenth target is counted like the others.
TEST(EvaluatePosition, SixteenTargetsAllCount) {
  // The black king stands on h5 only because the FEN needs one; a pawn takes its place.
  Board board = fixture_from_fen("2NNNN2/pppppppp/8/pppppppk/8/1NN2NN1/8/4K3 w - - 0 1");
  board.squares[make_square(8, 5)] = BLACK_PAWN;
  find_king_squares(board);
  fill_piece_locations(board);
  rebuild_board_state(board);
  ASSERT_EQ(board.piece_locations[BLACK][16], 0);
  const int16_t last = board.piece_locations[BLACK][15];
  ASSERT_EQ(last, make_square(8, 7));
  for (int i = 0; i < 16; ++i) {
    const int16_t q = board.piece_locations[BLACK][i];
    ASSERT_EQ(board.squares[q], BLACK_PAWN);
    ASSERT_EQ(attack_count(board, WHITE, q), 1) << q;
    ASSERT_EQ(attack_count(board, BLACK, q), 0) << q;
  }
  // h7 is not the best target, so its gain is one of the halved ones.
  const int32_t gain = piece_value(board, last);
  bool better_earlier = false;
  for (int i = 0; i < 15; ++i)
    better_earlier |= piece_value(board, board.piece_locations[BLACK][i]) >= gain;
  ASSERT_TRUE(better_earlier);

  Board unattacked = board;
  set_attack_entry(unattacked, WHITE, last, 0, cheapest_attacker(unattacked, WHITE, last));
  EXPECT_EQ(evaluate_position(board, WHITE) - evaluate_position(unattacked, WHITE),
            4 + (gain >> 1));
}

TEST(EvaluatePosition, EachCallCountsOnce) {
  const char* fens[] = {kInitialWhite, kBareKingsBlack, "7k/8/2B5/4n3/3P2R1/8/8/K7 w - - 0 1",
                        "3r1rk1/5ppp/1b6/P5B1/3N4/2P5/8/4K2R b K - 0 1"};
  positions_evaluated = 0;
  int32_t calls = 0;
  for (const char* fen : fens) {
    Board board = from_fen(fen);
    for (int side = 0; side < 2; ++side) {
      evaluate_position(board, side);
      ++calls;
      EXPECT_EQ(positions_evaluated, calls) << fen;
    }
  }
}

}  // namespace
