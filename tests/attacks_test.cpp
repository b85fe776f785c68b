// Attack maps: the from-scratch count and cheapest attacker of a square, the incremental
// add_attacks/remove_attacks kept equal to it through thousands of random placements, and in_check.
#include "board/attacks.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/occupancy.h"
#include "board/squares.h"
#include "movegen/fen.h"
#include "tests/support/test_support.h"
#include "tools/perft_count.h"

namespace {

using test_support::fixture_from_fen;
using test_support::from_fen;
using test_support::sq;

// First playing square where a side's stored map differs from count_attackers, described; or "".
std::string first_map_difference(const Board& board) {
  // The walk goes file by file from a1 to h8, White before Black on each square, so a failing test
  // names the same first square on every run. The stored count and the stored cheapest attacker
  // are both compared, since an update can get one right and the other wrong.
  for (int file = 1; file <= 8; ++file)
    for (int rank = 1; rank <= 8; ++rank) {
      int16_t square = make_square(file, rank);
      for (int side = 0; side < 2; ++side) {
        // count_attackers gives two results in one call: the number of attackers as its return
        // value and the cheapest direct attacker through the pointer.
        int16_t least = 0;
        int8_t count = count_attackers(board, square, side, &least);
        // The scan leaves at the first mismatch. One wrong ray usually spoils several squares, and
        // the first is enough to find the step that broke it.
        if (count != attack_count(board, side, square) ||
            least != cheapest_attacker(board, side, square)) {
          std::ostringstream out;
          out << (side == WHITE ? "White" : "Black") << " on " << square_name(square) << ": stored "
              << int(attack_count(board, side, square)) << "/"
              << cheapest_attacker(board, side, square) << ", from scratch " << int(count) << "/"
              << least;
          return out.str();
        }
      }
    }
  // An empty string means that all 128 pairs of square and side agree. Returning text instead of a
  // bool lets a comparison with "" print the square, the side and both pairs of figures.
  return "";
}

// ---- From-scratch counts.

struct Count_case {
  // Printed when a row fails, so it says what the row is about and needs no fixed form.
  const char* name;
  const char* fen;
  const char* square;
  // The attacking side, whatever stands on the square. Asking for WHITE on a1 in the starting
  // position counts the defenders of White's own rook there, which are none.
  int side;
  // Sliders lined up behind one another are counted too, so this may be more than the number of
  // pieces that could capture on the square at once.
  int count;
  // The cheapest among the direct attackers, or NO_ATTACKER where the count is 0. With a queen on
  // a2 and a rook on a1, a5 has two attackers but the queen is named: the rook is cheaper, yet it
  // reaches a5 only through her.
  int16_t least;
};

const char* const start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Worked from the starting position: d3 is attacked by the pawns c2 and e2. The queen on d1 looks
// up the d-file but the pawn on d2 stops her, and the bishop on f1 is stopped by e2, so the count
// is 2 and a pawn is the cheapest. The later rows use nearly empty boards, so that one rule at a
// time decides the figures.
const Count_case count_cases[] = {
    {"f3: pawns e2 g2, knight g1", start, "f3", WHITE, 3, WHITE_PAWN},
    {"d3: pawns c2 e2, not the queen behind d2", start, "d3", WHITE, 2, WHITE_PAWN},
    {"e2 defended by king, queen, bishop, knight", start, "e2", WHITE, 4, WHITE_KNIGHT},
    {"d1 defended by the king only", start, "d1", WHITE, 1, WHITE_KING},
    {"e4 untouched by White", start, "e4", WHITE, 0, NO_ATTACKER},
    {"e4 untouched by Black", start, "e4", BLACK, 0, NO_ATTACKER},
    {"f6: pawns e7 g7, knight g8", start, "f6", BLACK, 3, BLACK_PAWN},
    {"e7 defended by king, queen, bishop, knight", start, "e7", BLACK, 4, BLACK_KNIGHT},
    {"a1 rook not defended", start, "a1", WHITE, 0, NO_ATTACKER},
    {"b1 knight defended by the rook", start, "b1", WHITE, 1, WHITE_ROOK},

    // Batteries: a slider behind its own slider of the same line counts but is not direct.
    {"queen a2 in front of rook a1", "7k/8/8/8/8/8/Q7/R6K w - - 0 1", "a5", WHITE, 2, WHITE_QUEEN},
    {"battery reaches the far edge", "7k/8/8/8/8/8/Q7/R6K w - - 0 1", "a8", WHITE, 2, WHITE_QUEEN},
    {"rook on the rank, queen on the diagonal", "7k/8/8/8/8/8/Q7/R6K w - - 0 1", "b1", WHITE, 2,
     WHITE_ROOK},
    {"rook a2 in front of queen a1", "7k/8/8/8/8/8/R7/Q6K w - - 0 1", "a5", WHITE, 2, WHITE_ROOK},
    {"two rooks and a queen on a file", "7k/8/8/8/R7/R7/Q7/7K w - - 0 1", "a8", WHITE, 3,
     WHITE_ROOK},
    {"bishop b2 behind queen c3", "7k/8/8/8/8/2Q5/1B6/7K w - - 0 1", "e5", WHITE, 2, WHITE_QUEEN},
    {"queen b2 behind bishop c3", "7k/8/8/8/8/2B5/1Q6/7K w - - 0 1", "e5", WHITE, 2, WHITE_BISHOP},
    {"black battery down the d-file", "3q3k/3r4/8/8/8/8/8/K7 w - - 0 1", "d1", BLACK, 2,
     BLACK_ROOK},

    // Stops: any other piece of either colour ends a ray after being attacked itself.
    {"own bishop blocks the rook's file", "7k/8/8/8/8/8/B7/R6K w - - 0 1", "a5", WHITE, 0,
     NO_ATTACKER},
    {"the blocking bishop is defended", "7k/8/8/8/8/8/B7/R6K w - - 0 1", "a2", WHITE, 1,
     WHITE_ROOK},
    {"own rook blocks the bishop's diagonal", "7k/8/8/8/8/2R5/1B6/7K w - - 0 1", "d4", WHITE, 0,
     NO_ATTACKER},
    {"an enemy rook is attacked, not passed", "7k/8/8/8/8/r7/8/R6K w - - 0 1", "a3", WHITE, 1,
     WHITE_ROOK},
    {"nothing beyond the enemy rook", "7k/8/8/8/8/r7/8/R6K w - - 0 1", "a4", WHITE, 0, NO_ATTACKER},
    {"the enemy king stops the ray", "R2k4/8/8/8/8/8/8/7K w - - 0 1", "e8", WHITE, 0, NO_ATTACKER},

    // Pawns, knights and kings.
    {"two white pawns on d5", "7k/8/8/8/2P1P3/8/8/7K w - - 0 1", "d5", WHITE, 2, WHITE_PAWN},
    {"white pawns attack forwards only", "7k/8/8/8/2P1P3/8/8/7K w - - 0 1", "d3", WHITE, 0,
     NO_ATTACKER},
    {"black pawns attack downwards", "7k/8/8/2p1p3/8/8/8/7K w - - 0 1", "d4", BLACK, 2, BLACK_PAWN},
    {"a-file pawn attacks only b", "7k/8/8/8/P7/8/8/7K w - - 0 1", "b5", WHITE, 1, WHITE_PAWN},
    {"knight and king, the knight is cheaper", "7k/8/8/8/8/8/3K4/1N6 w - - 0 1", "c3", WHITE, 2,
     WHITE_KNIGHT},
    {"king and queen, the queen is cheaper", "7k/8/8/8/8/8/3K4/3Q4 w - - 0 1", "e2", WHITE, 2,
     WHITE_QUEEN},
    {"a piece never attacks its own square", "7k/8/8/8/3N4/8/8/7K w - - 0 1", "d4", WHITE, 0,
     NO_ATTACKER},
};

// Both ways of getting the figures are held to the table: the from-scratch count, and the maps
// stored with the board. The other tests here compare those two with each other, so this table is
// what ties them to figures worked out by hand.
TEST(CountAttackers, CountsAndCheapestDirectAttacker) {
  for (const Count_case& c : count_cases) {
    Board board = fixture_from_fen(c.fen);
    int16_t least = 0;
    int8_t count = count_attackers(board, sq(c.square), c.side, &least);
    EXPECT_EQ(count, c.count) << c.name;
    EXPECT_EQ(least, c.least) << c.name;
    // The rebuilt maps hold the same.
    EXPECT_EQ(attack_count(board, c.side, sq(c.square)), c.count) << c.name;
    EXPECT_EQ(cheapest_attacker(board, c.side, sq(c.square)), c.least) << c.name;
  }
}

// ---- Incremental upkeep: worked examples.

TEST(IncrementalMaps, LiftingTheFrontOfABatteryMakesTheRookDirect) {
  // The order of calls matters when a piece leaves: remove_attacks runs while the piece is still
  // on its square, and the cell is emptied afterwards. For an arrival it is the reverse: the cell
  // is written first, then add_attacks runs.
  Board board = from_fen("7k/8/8/8/8/8/Q7/R6K w - - 0 1");
  remove_attacks(board, sq("a2"));
  EXPECT_EQ(board.squares[sq("a2")], WHITE_QUEEN);  // the caller empties the square
  board.squares[sq("a2")] = EMPTY;
  // Before the lift a5 had two attackers with the queen as the cheapest. Now the rook on a1 looks
  // straight up the file, so the count falls to 1 and the cheapest changes from queen to rook,
  // though the rook itself has not moved.
  EXPECT_EQ(attack_count(board, WHITE, sq("a5")), 1);
  EXPECT_EQ(cheapest_attacker(board, WHITE, sq("a5")), WHITE_ROOK);
  // b1 lay on the queen's diagonal and on the rook's rank. Losing the queen here takes away one
  // attacker and leaves the rook, which was direct all along.
  EXPECT_EQ(attack_count(board, WHITE, sq("b1")), 1);
  EXPECT_EQ(cheapest_attacker(board, WHITE, sq("b1")), WHITE_ROOK);
  // The squares looked at above are examples; this compares the rest of the board too.
  EXPECT_EQ(first_map_difference(board), "");

  // Putting it back restores the battery.
  board.squares[sq("a2")] = WHITE_QUEEN;
  // The queen's own rays have to be added, and the rook behind her has to stop being the direct
  // attacker from a3 upwards while still being counted there.
  add_attacks(board, sq("a2"));
  EXPECT_EQ(attack_count(board, WHITE, sq("a5")), 2);
  EXPECT_EQ(cheapest_attacker(board, WHITE, sq("a5")), WHITE_QUEEN);
  EXPECT_EQ(first_map_difference(board), "");
}

TEST(IncrementalMaps, KnightArrivingOnARookFileCutsTheRayBehindIt) {
  // Black rook a8 looks down the a-file to the white pawn on a2.
  Board board = from_fen("r6k/8/8/8/8/8/P7/7K w - - 0 1");
  // ASSERT rather than EXPECT: if the rook does not reach down to a2 beforehand, the figures after
  // the knight lands would mean nothing.
  for (const char* square : {"a7", "a6", "a5", "a4", "a3", "a2"})
    ASSERT_EQ(attack_count(board, BLACK, sq(square)), 1) << square;
  board.squares[sq("a5")] = WHITE_KNIGHT;
  add_attacks(board, sq("a5"));
  // The ray still covers a5 itself, since the piece that stops a ray is attacked by it. The cut
  // begins on the square behind.
  for (const char* square : {"a7", "a6", "a5"}) {
    EXPECT_EQ(attack_count(board, BLACK, sq(square)), 1) << square;
    EXPECT_EQ(cheapest_attacker(board, BLACK, sq(square)), BLACK_ROOK) << square;
  }
  // With the count back at 0 the cheapest attacker must be cleared as well. A rook left over in
  // that field would name an attacker that no longer reaches the square.
  for (const char* square : {"a4", "a3", "a2"}) {
    EXPECT_EQ(attack_count(board, BLACK, sq(square)), 0) << square;
    EXPECT_EQ(cheapest_attacker(board, BLACK, sq(square)), NO_ATTACKER) << square;
  }
  EXPECT_EQ(attack_count(board, WHITE, sq("b7")), 1);  // the knight's own attacks
  EXPECT_EQ(cheapest_attacker(board, WHITE, sq("b7")), WHITE_KNIGHT);
  EXPECT_EQ(first_map_difference(board), "");
}

TEST(IncrementalMaps, QueenBetweenTwoRooksKeepsTheCountsAndChangesTheCheapest) {
  // White rooks a1 and a8 see each other along the a-file.
  Board board = fixture_from_fen("R6k/8/8/8/8/8/8/R6K w - - 0 1");
  // Both rooks reach a4, one from below and one from above, with nothing between them.
  ASSERT_EQ(attack_count(board, WHITE, sq("a4")), 2);
  board.squares[sq("a4")] = WHITE_QUEEN;
  add_attacks(board, sq("a4"));
  // a6 is reached by the rook a8 through a7, by the queen a4 through a5, and by the rook a1
  // through the queen, since she is White's own slider moving along the same line.
  EXPECT_EQ(attack_count(board, WHITE, sq("a6")),
            3);  // both rooks still see through, and the queen
  EXPECT_EQ(cheapest_attacker(board, WHITE, sq("a6")), WHITE_ROOK);  // a8 is still direct
  EXPECT_EQ(first_map_difference(board), "");
  // A black queen instead blocks both rooks.
  remove_attacks(board, sq("a4"));
  // The white queen is taken off completely, attacks first and cell second, before the black one
  // is placed. Writing the new piece over the old would leave the old one's attacks in the maps.
  board.squares[sq("a4")] = EMPTY;
  EXPECT_EQ(first_map_difference(board), "");
  board.squares[sq("a4")] = BLACK_QUEEN;
  add_attacks(board, sq("a4"));
  // The black queen ends both rays on a4. The rook a8 keeps a6, the rook a1 keeps a3, and a4
  // itself is still attacked from both ends, which gives 1, 1 and 2.
  EXPECT_EQ(attack_count(board, WHITE, sq("a6")), 1);
  EXPECT_EQ(attack_count(board, WHITE, sq("a3")), 1);
  EXPECT_EQ(attack_count(board, WHITE, sq("a4")), 2);
  EXPECT_EQ(first_map_difference(board), "");
}

// ---- Incremental upkeep: random placements and removals, compared after every step.

struct Random_run {
  const char* name;
  unsigned seed;
  // A code is drawn from this list with equal weight for each entry; leaving out kinds steers a
  // run towards the rays, as the slider runs do.
  std::vector<int16_t> pieces;  // codes that may be placed
  int max_pieces;               // the board is kept at most this full
  int steps;
};

// GoogleTest finds this overload through the type's namespace and uses it to print the parameter.
// Without it the struct would be shown as raw bytes.
void PrintTo(const Random_run& run, std::ostream* out) { *out << run.name; }

// These lists stand before random_runs because that table copies them when it is built, and
// objects of one source file are initialised in the order of their definitions.
const std::vector<int16_t> all_pieces = {WHITE_PAWN,   WHITE_KNIGHT, WHITE_BISHOP, WHITE_ROOK,
                                         WHITE_QUEEN,  WHITE_KING,   BLACK_PAWN,   BLACK_KNIGHT,
                                         BLACK_BISHOP, BLACK_ROOK,   BLACK_QUEEN,  BLACK_KING};
const std::vector<int16_t> sliders = {WHITE_BISHOP, WHITE_ROOK, WHITE_QUEEN,
                                      BLACK_BISHOP, BLACK_ROOK, BLACK_QUEEN};
const std::vector<int16_t> one_side_lines = {WHITE_BISHOP, WHITE_ROOK, WHITE_QUEEN, WHITE_PAWN};

// The seeds must differ from each other: they also name the test instances below.
const Random_run random_runs[] = {
    {"all pieces, sparse", 1, all_pieces, 10, 5000},
    {"all pieces, crowded", 2, all_pieces, 40, 5000},
    {"sliders only, sparse", 3, sliders, 8, 5000},
    {"sliders only, half full", 4, sliders, 28, 5000},
    {"white batteries and blockers", 5, one_side_lines, 16, 5000},
};

class RandomPlacement : public testing::TestWithParam<Random_run> {};

TEST_P(RandomPlacement, MapsEqualTheFromScratchCountAfterEveryStep) {
  const Random_run& run = GetParam();
  Board board;
  // The whole array is made border first and the 64 playing squares are emptied afterwards, which
  // leaves the frame around them in place.
  for (int16_t& cell : board.squares) cell = BORDER;
  std::vector<int16_t> playing;
  for (int file = 1; file <= 8; ++file)
    for (int rank = 1; rank <= 8; ++rank) playing.push_back(make_square(file, rank));
  for (int16_t square : playing) board.squares[square] = EMPTY;
  // The incremental calls change maps that are already right, so the maps have to agree with the
  // empty cells before the first step.
  rebuild_board_state(board);  // empty maps and piece sets

  // The sequence of mt19937 is fixed by the C++ standard, and plain remainders are used instead of
  // a library distribution, whose results may differ between libraries. A run and step from a
  // failure message can therefore be replayed.
  std::mt19937 random(run.seed);
  auto pick = [&](size_t n) { return size_t(random() % n); };
  // Kept in step with the cells by hand: one up for each piece put down, one down for each taken
  // off.
  int occupied = 0;
  for (int step = 0; step < run.steps; ++step) {
    int16_t square = playing[pick(playing.size())];
    std::string action;
    // On a full board another square is drawn until an occupied one comes up, so this step becomes
    // a removal. The search ends because a full board here holds at least 8 pieces.
    if (board.squares[square] == EMPTY && occupied >= run.max_pieces) {
      while (board.squares[square] == EMPTY) square = playing[pick(playing.size())];
    }
    if (board.squares[square] == EMPTY) {
      // The rules of chess do not limit the choice: a pawn may land on the first rank, and a side
      // may have several kings or none. The maps must be right for those boards too.
      int16_t piece = run.pieces[pick(run.pieces.size())];
      board.squares[square] = piece;
      add_attacks(board, square);
      ++occupied;
      action = "put " + std::to_string(piece) + " on " + square_name(square);
    } else {
      // Kept so that the check after remove_attacks can show that the call left the cell alone;
      // emptying it is the caller's part.
      int16_t old_piece = board.squares[square];
      remove_attacks(board, square);
      ASSERT_EQ(board.squares[square], old_piece) << "remove_attacks must leave the piece in place";
      board.squares[square] = EMPTY;
      --occupied;
      action = "took " + std::to_string(old_piece) + " off " + square_name(square);
      if (pick(3) == 0) {  // and sometimes put another piece there at once
        int16_t piece = run.pieces[pick(run.pieces.size())];
        // The board is also compared between the removal and the new piece. Otherwise a fault of
        // the removal would be reported as one of the placement, or be hidden by it.
        std::string difference = first_map_difference(board);
        ASSERT_EQ(difference, "") << run.name << ", step " << step << ", after " << action;
        board.squares[square] = piece;
        add_attacks(board, square);
        ++occupied;
        action += ", put " + std::to_string(piece) + " there";
      }
    }
    // Each comparison covers 64 squares for two sides, so a run of 5000 steps makes at least
    // 640,000 of them.
    std::string difference = first_map_difference(board);
    ASSERT_EQ(difference, "") << run.name << ", step " << step << ", after " << action;
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, RandomPlacement, testing::ValuesIn(random_runs),
                         [](const testing::TestParamInfo<Random_run>& info) {
                           // GoogleTest accepts only letters, digits and underscores in a test
                           // name, so the run's own name with its spaces and commas cannot serve
                           // here.
                           return "seed" + std::to_string(info.param.seed);
                         });

// ---- Occupancy bits: the bit scans the updates use must agree with walks over the cells.

TEST(OccupancyBits, NearestPieceAndLinesAgreeWithWalksOverTheCells) {
  std::mt19937 random(11);
  for (int trial = 0; trial < 200; ++trial) {
    Board board;
    for (int16_t& cell : board.squares) cell = BORDER;
    // A square is filled with a chance of density in 64, from 1 in 64 up to 60 in 64. Thin boards
    // give rays that run to the border, crowded ones give rays stopped on the next square.
    const int density = 1 + trial % 60;  // from a nearly empty board to a nearly full one
    for (int file = 1; file <= 8; ++file)
      for (int rank = 1; rank <= 8; ++rank)
        board.squares[make_square(file, rank)] =
            int(random() % 64) < density ? int16_t(WHITE_PAWN << (random() % 12)) : EMPTY;
    const uint64_t occupied = occupancy_of(board.squares);
    for (int file = 1; file <= 8; ++file)
      for (int rank = 1; rank <= 8; ++rank) {
        // q is tried both empty and occupied. The walks start one step away from it, so a piece on
        // q itself must not affect the answers.
        const int q = make_square(file, rank);
        ASSERT_EQ((occupied & square_bit(q)) != 0, board.squares[q] != EMPTY) << square_name(q);
        uint64_t lines[2] = {0, 0};  // the walks along the diagonals, along the files and ranks
        for (int i = 0; i < 8; ++i) {
          const int d = line_directions[i];
          uint64_t walked = 0;
          int s = q + d;
          // With q on e1 and the next piece up the file on e4, the walk gathers e2 and e3 and
          // stops with s on e4; the line below adds e4. With nothing above, it gathers e2 to e8
          // and s is the border cell beyond, which has no bit to add.
          for (; board.squares[s] == EMPTY; s += d) walked |= square_bit(s);
          if (board.squares[s] != BORDER) walked |= square_bit(s);
          // The answer is a cell, and for a line without a piece it is the border cell where the
          // walk stopped, not a special value.
          ASSERT_EQ(nearest_piece(occupied, q, i), s) << square_name(q) << " direction " << d;
          ASSERT_EQ(line_to_first_piece(occupied, q, i), walked)
              << square_name(q) << " direction " << d;
          // The first four entries of line_directions are the diagonals and the last four the
          // files and ranks. The two sums are compared with the whole-line functions after the
          // loop.
          lines[i < 4 ? 0 : 1] |= walked;
          // Here an empty line gives 0, unlike nearest_piece above, which gives the border cell.
          const uint64_t nearest = board.squares[s] == BORDER ? 0 : square_bit(s);
          ASSERT_EQ(nearest_in_line(occupied, bit_of(q), i), nearest)
              << square_name(q) << " direction " << d;
        }
        ASSERT_EQ(diagonal_reach(occupied, bit_of(q)), lines[0]) << square_name(q);
        ASSERT_EQ(straight_reach(occupied, bit_of(q)), lines[1]) << square_name(q);
      }
  }
}

// ---- In check.

TEST(InCheck, TrueExactlyWhenTheSideToMovesKingIsAttacked) {
  // The expected value is compared as a number, so in_check must return exactly 0 or 1, not just
  // something other than 0.
  struct Check_case {
    const char* name;
    const char* fen;
    int expected;
  };
  // The two bishop rows have the same pieces and differ in the side to move: the king on e8 is
  // attacked in both, but it counts as check only when Black is to move.
  const Check_case cases[] = {
      {"initial position", start, 0},
      {"white king checked by a knight", "4k3/8/8/8/8/5n2/8/4K3 w - - 0 1", 1},
      {"black king checked by a bishop", "4k3/8/8/1B6/8/8/8/4K3 b - - 0 1", 1},
      {"bishop on the diagonal but White to move", "4k3/8/8/1B6/8/8/8/4K3 w - - 0 1", 0},
      {"white king checked by a pawn", "8/8/8/8/5k2/8/3p4/4K3 w - - 0 1", 1},
      {"pawn straight ahead gives no check", "8/8/8/8/5k2/8/4p3/4K3 w - - 0 1", 0},
      {"rook check along the rank", "8/8/8/8/5k2/8/8/r3K3 w - - 0 1", 1},
      {"rook blocked by an own piece", "8/8/8/8/5k2/8/8/r1N1K3 w - - 0 1", 0},
      {"queen in front of its rook checks", "4r3/4q3/8/8/3k4/8/8/4K3 w - - 0 1", 1},
      {"black king checked by a queen far away", "7k/8/8/8/8/8/8/Q3K3 b - - 0 1", 1},
  };
  for (const Check_case& c : cases) {
    Board board = fixture_from_fen(c.fen);
    EXPECT_EQ(in_check(board), c.expected) << c.name;
  }
}

}  // namespace
