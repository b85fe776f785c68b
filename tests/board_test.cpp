// The Board record: the initial position and its derived data, the pawn-structure score, the
// piece lists, the rebuild from the cells, the consistency checker and the board pool.
#include "board/board.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "board/attacks.h"
#include "board/piece_values.h"
#include "board/squares.h"
#include "movegen/fen.h"
#include "tests/support/test_support.h"

namespace {

using test_support::from_fen;
using test_support::is_playing_square;
using test_support::piece_list;
using test_support::sq;
using test_support::squares_of;

// The search copies Boards with one block copy, so the record must stay plain data.
static_assert(std::is_trivially_copyable_v<Board>);

// The codes of the back ranks are written as numbers, files a to h, so the test also pins the
// values of the piece codes and not just their names.
TEST(InitialPosition, CellsHoldTheStartingPiecesAndTheBorder) {
  Board board;
  set_initial_position(board);
  const int16_t back_white[8] = {16, 4, 8, 32, 64, 8, 4, 16};
  const int16_t back_black[8] = {1024, 256, 512, 2048, 4096, 512, 256, 1024};
  // Of the 144 cells, 64 are playing squares and the other 80 form the border, which is checked as
  // well.
  for (int cell = 0; cell < 144; ++cell) {
    if (!is_playing_square(cell)) {
      EXPECT_EQ(board.squares[cell], BORDER) << "border cell " << cell;
      continue;
    }
    // Files and ranks run from 1 to 8, hence the file - 1 when indexing the two rows.
    int file = file_table[cell], rank = rank_table[cell];
    int16_t expected = EMPTY;
    if (rank == 1) expected = back_white[file - 1];
    if (rank == 2) expected = WHITE_PAWN;
    if (rank == 7) expected = BLACK_PAWN;
    if (rank == 8) expected = back_black[file - 1];
    EXPECT_EQ(board.squares[cell], expected) << "cell " << cell;
  }
}

// The figures are written out instead of being computed, so a mistake shared by
// set_initial_position and the rebuild cannot hide.
TEST(InitialPosition, DerivedDataMatchesTheStartingPosition) {
  Board board;
  set_initial_position(board);
  EXPECT_EQ(board.side_to_move, 0);
  // 74 and 81 are the cells of e1 and e8.
  EXPECT_EQ(board.king_square[WHITE], 74);
  EXPECT_EQ(board.king_square[BLACK], 81);
  // The sum leaves out the kings and depends on where the pieces stand; the two sides are equal
  // because they mirror each other.
  EXPECT_EQ(board.total_piece_value[WHITE], 3905);
  EXPECT_EQ(board.total_piece_value[BLACK], 3905);
  for (int side = 0; side < 2; ++side) {
    // Entries 0 and 9 lie beside the a- and h-files and hold no pawns, so looking at the
    // neighbours of an edge file finds 0 there.
    EXPECT_EQ(board.pawn_structure[side][0], 0);
    EXPECT_EQ(board.pawn_structure[side][9], 0);
    for (int file = 1; file <= 8; ++file) EXPECT_EQ(board.pawn_structure[side][file], 1);
    EXPECT_EQ(board.can_castle[side][QUEEN_SIDE], 1);
    EXPECT_EQ(board.can_castle[side][KING_SIDE], 1);
    EXPECT_EQ(board.castled[side], 0);
    // All ten entries must be clear, the two beyond the board included.
    for (int file = 0; file < 10; ++file) EXPECT_EQ(board.en_passant[side][file], 0);
  }
  EXPECT_EQ(board.pawn_structure_value, 0);
  EXPECT_EQ(board.two_rep_list, nullptr);
  EXPECT_EQ(board.hash_board.hash_side(), 0);
  // The checker sets this to a reason when it finds a fault. It is tested for null before printing
  // because a sound board need not give one.
  const char* why = nullptr;
  EXPECT_TRUE(board_is_consistent(board, &why)) << (why ? why : "");
}

TEST(InitialPosition, PieceListsFollowTheKindOrderThenSquareOrder) {
  Board board;
  set_initial_position(board);
  // Bishops, knights, queen, rooks, pawns, king; within a kind files a to h.
  EXPECT_EQ(piece_list(board, WHITE), squares_of({"c1", "f1", "b1", "g1", "d1", "a1", "h1", "a2",
                                                  "b2", "c2", "d2", "e2", "f2", "g2", "h2", "e1"}));
  EXPECT_EQ(piece_list(board, BLACK), squares_of({"c8", "f8", "b8", "g8", "d8", "a8", "h8", "a7",
                                                  "b7", "c7", "d7", "e7", "f7", "g7", "h7", "e8"}));
  // Sixteen pieces fill slots 0 to 15, so the 0 that ends the list needs a seventeenth slot.
  EXPECT_EQ(board.piece_locations[WHITE][16], 0);
  EXPECT_EQ(board.piece_locations[BLACK][16], 0);
}

TEST(InitialPosition, SettingItAgainOverwritesAnyEarlierPosition) {
  // The starting point differs in pieces and side to move, and the next two lines set a castled
  // flag and an en passant flag as well. Anything set_initial_position forgot to write would stay
  // behind from here.
  Board board = from_fen("4k3/8/3q4/8/8/2N5/8/R3K2R b KQ - 0 1");
  board.castled[WHITE] = 1;
  board.en_passant[WHITE][3] = 1;
  set_initial_position(board);
  Board fresh;
  set_initial_position(fresh);
  // The cells are compared as one block, border included. The lists are compared through
  // piece_list.
  EXPECT_EQ(std::memcmp(board.squares, fresh.squares, sizeof board.squares), 0);
  EXPECT_EQ(board.castled[WHITE], 0);
  EXPECT_EQ(board.en_passant[WHITE][3], 0);
  EXPECT_EQ(piece_list(board, WHITE), piece_list(fresh, WHITE));
  EXPECT_TRUE(board_is_consistent(board));
}

// ---- Pawn-structure score.

struct Pawn_case {
  const char* name;
  int32_t white[8];  // pawns on files a..h
  int32_t black[8];
  // The score is seen from White's side: the black pawns on a and c give -100 where the same white
  // pawns give 100. So the 45 for three black pawns on the h-file means that they cost Black 45.
  int32_t expected;
};

// The rows show how the parts work together. White pawns on a and c score 100; adding b, which
// gives them a neighbour, lifts the total to 300. Two pawns on one file end at -5, below no pawns
// at all.
const Pawn_case pawn_cases[] = {
    {"no pawns", {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, 0},
    {"full rows", {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1}, 0},
    {"white a and c: isolated and passed", {1, 0, 1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, 100},
    {"white a, b, c: passed and supported",
     {1, 1, 1, 0, 0, 0, 0, 0},
     {0, 0, 0, 0, 0, 0, 0, 0},
     300},
    {"two white pawns on one file", {0, 0, 0, 0, 2, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, -5},
    {"black a and c mirror white", {0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 1, 0, 0, 0, 0, 0}, -100},
    {"three black pawns on the h-file", {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 3}, 45},
    {"white d and e against black e", {0, 0, 0, 1, 1, 0, 0, 0}, {0, 0, 0, 0, 1, 0, 0, 0}, 25},
    {"mixed structure", {2, 0, 1, 1, 0, 0, 1, 0}, {0, 1, 0, 0, 2, 1, 0, 1}, -25},
};

TEST(PawnStructure, FormulaGivesTheScoreOfEachStructure) {
  for (const Pawn_case& c : pawn_cases) {
    // The arrays have ten files while the cases list eight. Clearing them leaves the outer entries
    // 0 and 9 empty, and file 1 takes the first figure of a case.
    int32_t pawns[2][10] = {};
    for (int file = 1; file <= 8; ++file) {
      pawns[WHITE][file] = c.white[file - 1];
      pawns[BLACK][file] = c.black[file - 1];
    }
    EXPECT_EQ(pawn_structure_formula(pawns), c.expected) << c.name;
  }
}

// The Board's counts (a byte a file) are scored all files at once; the wider counts file by
// file.  The two agree on random structures and on every structure of at most one pawn a file.
TEST(PawnStructure, ByteCountsScoreAsWideCounts) {
  // A fixed seed, so a failing n names the same structure on the next run.
  std::mt19937 random(11);
  // The type of the array chooses the version of the formula: the byte counts go to one, their
  // widened copy to the other. The copy takes all ten files, so both see the same empty edges.
  auto agree = [](const int8_t narrow[2][10]) {
    int32_t wide[2][10];
    for (int side = 0; side < 2; ++side)
      for (int file = 0; file < 10; ++file) wide[side][file] = narrow[side][file];
    return pawn_structure_formula(narrow) == pawn_structure_formula(wide);
  };
  // About three counts in four are 0 or 1, and the rest lie between 0 and 6. This mixes ordinary
  // structures with heavily doubled ones.
  for (int n = 0; n < 200000; ++n) {
    int8_t pawns[2][10] = {};
    for (int side = 0; side < 2; ++side)
      for (int file = 1; file <= 8; ++file)
        pawns[side][file] = int8_t(random() % 4 == 0 ? random() % 7 : random() % 2);
    ASSERT_TRUE(agree(pawns)) << n;
  }
  // The low eight bits are White's files a to h and the high eight bits Black's, which makes
  // 65,536 structures. Bit 0 is White's a-file and bit 8 is Black's.
  for (unsigned bits = 0; bits < (1u << 16); ++bits) {
    int8_t pawns[2][10] = {};
    for (int file = 1; file <= 8; ++file) {
      pawns[WHITE][file] = int8_t((bits >> (file - 1)) & 1);
      pawns[BLACK][file] = int8_t((bits >> (file + 7)) & 1);
    }
    ASSERT_TRUE(agree(pawns)) << bits;
  }
}

TEST(PawnStructure, RebuildCountsPawnsPerFileAndScoresThem) {
  // White pawns a2, a3 (doubled), c4, d4, g2; black pawns b7, e7, e6, f5, h7: the "mixed" case.
  Board board = from_fen("4k3/1p2p2p/4p3/5p2/2PP4/P7/P5P1/4K3 w - - 0 1");
  // Indexed by file, with the unused entries 0 and 9 shown: the 2 at index 1 is White's doubled
  // a-pawn.
  const int32_t white[10] = {0, 2, 0, 1, 1, 0, 0, 1, 0, 0};
  const int32_t black[10] = {0, 0, 1, 0, 0, 2, 1, 0, 1, 0};
  for (int file = 0; file < 10; ++file) {
    EXPECT_EQ(board.pawn_structure[WHITE][file], white[file]) << "file " << file;
    EXPECT_EQ(board.pawn_structure[BLACK][file], black[file]) << "file " << file;
  }
  // The same figure as the "mixed structure" row above, reached here by way of the cells and the
  // rebuild.
  EXPECT_EQ(board.pawn_structure_value, -25);
}

// ---- Piece lists.

TEST(PieceLists, RemoveTakesOutTheFirstMatchAndKeepsTheOrder) {
  Board board = from_fen("4k3/8/8/8/8/8/8/R2QK3 w - - 0 1");
  // White's list: queen d1, rook a1, king e1.
  ASSERT_EQ(piece_list(board, WHITE), squares_of({"d1", "a1", "e1"}));
  // The later entries move up one slot, so a1 and e1 close the gap without changing places, and
  // the closing 0 moves from slot 3 to slot 2.
  remove_piece_location(board, WHITE, sq("d1"));
  EXPECT_EQ(piece_list(board, WHITE), squares_of({"a1", "e1"}));
  EXPECT_EQ(board.piece_locations[WHITE][2], 0);

  remove_piece_location(board, WHITE, sq("h5"));  // not in the list: nothing changes
  EXPECT_EQ(piece_list(board, WHITE), squares_of({"a1", "e1"}));
  // a1 is in White's list, not in Black's, so the side passed decides which list is touched.
  remove_piece_location(board, BLACK, sq("a1"));  // the other side's list is not searched
  EXPECT_EQ(piece_list(board, BLACK), squares_of({"e8"}));

  // With nothing behind it to move up, the removal has to write the closing 0 in the entry's own
  // slot.
  remove_piece_location(board, WHITE, sq("e1"));  // the last entry
  EXPECT_EQ(piece_list(board, WHITE), squares_of({"a1"}));
  EXPECT_EQ(board.piece_locations[WHITE][1], 0);
}

TEST(PieceLists, ReplaceKeepsTheSlotAndIgnoresAMissingSquare) {
  Board board;
  set_initial_position(board);
  // A move changes one entry where it stands, so the order of the others holds and no list has to
  // be built again.
  replace_piece_location(board, WHITE, sq("e2"), sq("e4"));
  std::vector<int16_t> expected = squares_of({"c1", "f1", "b1", "g1", "d1", "a1", "h1", "a2", "b2",
                                              "c2", "d2", "e4", "f2", "g2", "h2", "e1"});
  EXPECT_EQ(piece_list(board, WHITE), expected);
  replace_piece_location(board, WHITE, sq("e5"), sq("e6"));  // not in the list
  EXPECT_EQ(piece_list(board, WHITE), expected);
  // Taken before the call, so that the comparison below shows Black's list unchanged and not
  // merely equal to a list written by hand.
  std::vector<int16_t> black = piece_list(board, BLACK);
  replace_piece_location(board, BLACK, sq("e1"), sq("e3"));  // White's square, Black's list
  EXPECT_EQ(piece_list(board, BLACK), black);
}

TEST(PieceLists, FillScansKindByKindInSquareOrder) {
  // White: king g1, queen b3, rooks a1 f1, bishops c1 e2, knight c3, pawns a2 f2 g2.
  // Black: king g8, queen a8, knights b8 f6, pawns a7 e5 h7.
  Board board = from_fen("qn4k1/p6p/5n2/4p3/8/1QN5/P3BPP1/R1B2RK1 b - - 0 1");
  // All 17 slots get a figure that is not 0, so the fill has to write the closing 0 itself instead
  // of finding one left over.
  for (int side = 0; side < 2; ++side)
    for (int i = 0; i < 17; ++i) board.piece_locations[side][i] = 77;  // scribble over both lists
  fill_piece_locations(board);
  // Within a kind the scan goes by file before rank: Black's pawns come out as a7, e5, h7, where a
  // scan by rank would put e5 first.
  EXPECT_EQ(piece_list(board, WHITE),
            squares_of({"c1", "e2", "c3", "b3", "a1", "f1", "a2", "f2", "g2", "g1"}));
  // Ten white pieces fill slots 0 to 9. What lies behind the closing 0 is not checked, so nothing
  // should read past it.
  EXPECT_EQ(board.piece_locations[WHITE][10], 0);
  EXPECT_EQ(piece_list(board, BLACK), squares_of({"b8", "f6", "a8", "a7", "e5", "h7", "g8"}));
  EXPECT_EQ(board.piece_locations[BLACK][7], 0);
}

TEST(KingSquares, FoundFromTheCellsAndKeptForASideWithoutKing) {
  Board board = from_fen("8/8/3k4/8/8/8/8/6K1 w - - 0 1");
  // Both entries are spoilt first, so the right answers below must come from the scan and not from
  // from_fen.
  board.king_square[WHITE] = 0;
  board.king_square[BLACK] = 0;
  find_king_squares(board);
  EXPECT_EQ(board.king_square[WHITE], sq("g1"));
  EXPECT_EQ(board.king_square[BLACK], sq("d6"));

  // A side without a king keeps whatever square it had. 1234 lies outside the 144 cells, so seeing
  // it again shows that the entry was not written.
  board.squares[sq("d6")] = EMPTY;  // Black has no king now
  board.king_square[BLACK] = 1234;
  find_king_squares(board);
  EXPECT_EQ(board.king_square[BLACK], 1234);
}

TEST(Rebuild, RecomputesMaterialPawnsAndMapsFromTheCells) {
  Board board;
  set_initial_position(board);
  // A full copy made before the scrambling; the rebuilt fields are compared with it.
  Board reference = board;
  // Scramble every field the rebuild owns, then rebuild.
  board.total_piece_value[WHITE] = -1;
  // Neither of these totals can be mistaken for the 3905 of the starting position, so an untouched
  // or half-updated sum shows.
  board.total_piece_value[BLACK] = 99999;
  // The outer entries 0 and 9 are filled too. The comparison below covers the whole array, so the
  // rebuild has to clear them and not just count files 1 to 8.
  for (auto& side : board.pawn_structure)
    for (int8_t& count : side) count = 7;
  board.pawn_structure_value = 1234;
  // A step of 8 in an entry is one attacker more, as the "attack count" corruption below relies
  // on. Each byte therefore starts as a count of 5 with 3 in the low bits.
  std::memset(board.attack_map, 5 * 8 + 3, sizeof board.attack_map);
  rebuild_board_state(board);
  EXPECT_EQ(board.total_piece_value[WHITE], reference.total_piece_value[WHITE]);
  EXPECT_EQ(board.total_piece_value[BLACK], reference.total_piece_value[BLACK]);
  EXPECT_EQ(
      std::memcmp(board.pawn_structure, reference.pawn_structure, sizeof board.pawn_structure), 0);
  // Both sides have one pawn on every file, so the scores cancel out.
  EXPECT_EQ(board.pawn_structure_value, 0);
  for (int cell = 0; cell < 144; ++cell) {
    if (!is_playing_square(cell)) continue;
    // The count and the cheapest attacker are read through their accessors for each side, and the
    // failure message names the cell.
    for (int side = 0; side < 2; ++side) {
      EXPECT_EQ(attack_count(board, side, cell), attack_count(reference, side, cell)) << cell;
      EXPECT_EQ(cheapest_attacker(board, side, cell), cheapest_attacker(reference, side, cell))
          << cell;
    }
  }
}

TEST(Rebuild, MaterialOfASetUpPositionCountsPlacedValuesWithoutKings) {
  // White: queen d5 920, knight a1 270, pawn e7 300; Black: rook h8 500, bishop e5 345, pawn d2
  // 300.
  Board board = from_fen("4k2r/4P3/8/3Qb3/8/8/3p4/N3K3 w - - 0 1");
  // White comes to 1490 and Black, on the next line, to 1145. Neither sum has a part for a king,
  // and both pawns, one step from promotion, count 300.
  EXPECT_EQ(board.total_piece_value[WHITE], 920 + 270 + 300);
  EXPECT_EQ(board.total_piece_value[BLACK], 500 + 345 + 300);
}

// ---- The consistency checker, on which every incremental test relies: each kind of
// corruption must be found.

struct Corruption {
  // Names the damage in the failure message.
  const char* name;
  // Changes one thing on a sound board. The lambdas in the table capture nothing, so they convert
  // to this plain function pointer.
  void (*spoil)(Board&);
};

// The rows are worked out for the starting position with White to move. Slot 3 of White's list is
// g1, so writing the empty e4 there breaks one entry; clearing slot 15 of Black's list drops the
// king; the duplicate puts c8 over f8. An en passant flag is wrong for the side to move, and for
// the other side two flags at once are wrong as well.
const Corruption corruptions[] = {
    {"material", [](Board& b) { b.total_piece_value[BLACK] += 1; }},
    {"pawn count", [](Board& b) { b.pawn_structure[WHITE][3] += 1; }},
    {"pawn score", [](Board& b) { b.pawn_structure_value += 5; }},
    {"king square", [](Board& b) { b.king_square[WHITE] = sq("d1"); }},
    {"attack count", [](Board& b) { b.attack_map[BLACK][bit_of(sq("e5"))] += 8; }},
    {"wimpiest",
     [](Board& b) {
       // f3 has three white attackers, the cheapest of them a pawn. The count is written back
       // unchanged and only the cheapest becomes a knight, so a checker that looked at counts
       // alone would miss it.
       set_attack_entry(b, WHITE, sq("f3"), attack_count(b, WHITE, sq("f3")), WHITE_KNIGHT);
     }},
    {"hash board square", [](Board& b) { b.hash_board.set_hash_nibble(sq("e4"), 1); }},
    {"hash board side", [](Board& b) { b.hash_board.set_hash_side(1); }},
    {"piece list entry", [](Board& b) { b.piece_locations[WHITE][3] = sq("e4"); }},
    {"piece list end", [](Board& b) { b.piece_locations[BLACK][15] = 0; }},
    {"piece list duplicate",
     [](Board& b) { b.piece_locations[BLACK][1] = b.piece_locations[BLACK][0]; }},
    {"en passant of the side to move", [](Board& b) { b.en_passant[WHITE][4] = 1; }},
    {"two en passant flags", [](Board& b) { b.en_passant[BLACK][2] = b.en_passant[BLACK][3] = 1; }},
    {"en passant beyond the board", [](Board& b) { b.en_passant[BLACK][9] = 1; }},
};

TEST(Consistency, EveryKindOfCorruptionIsReported) {
  Board sound;
  set_initial_position(sound);
  // If the untouched board already failed, the expected failures below would prove nothing.
  ASSERT_TRUE(board_is_consistent(sound));
  for (const Corruption& c : corruptions) {
    // A fresh copy for every row, so that no damage carries over and each kind has to be found by
    // itself.
    Board board = sound;
    c.spoil(board);
    const char* why = nullptr;
    EXPECT_FALSE(board_is_consistent(board, &why)) << c.name;
    EXPECT_NE(why, nullptr) << c.name;
    // The reason pointer may be left out, and the fault must still be reported.
    EXPECT_FALSE(board_is_consistent(board)) << c.name << " (without a reason pointer)";
  }
}

// ---- Board pool.

TEST(BoardPool, FreedRecordComesBackUnchangedApartFromItsLink) {
  Board* first = new_board();
  ASSERT_NE(first, nullptr);
  set_initial_position(*first);
  // A mark that a fresh starting position would not have: its pawn score is 0. If the pool set
  // records up anew, the mark would be lost.
  first->pawn_structure_value = 4321;
  Board snapshot;
  // Copied byte by byte, padding included, because the comparison below looks at raw bytes and an
  // ordinary assignment need not keep the padding.
  std::memcpy(static_cast<void*>(&snapshot), first, sizeof(Board));

  // From here on the record belongs to the pool. The pointer is used again only to compare
  // addresses.
  free_board(first);
  Board* again = new_board();
  EXPECT_EQ(again, first);
  snapshot.next_free = again->next_free;  // the link is the one field the pool may change
  EXPECT_EQ(std::memcmp(static_cast<const void*>(&snapshot), again, sizeof(Board)), 0);
  // Handed back so that the test leaves no record taken from the pool.
  free_board(again);
}

TEST(BoardPool, RecordsComeBackLastFreedFirst) {
  Board* a = new_board();
  Board* b = new_board();
  Board* c = new_board();
  // Three records in use at the same time must be three different ones.
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  EXPECT_NE(a, c);
  free_board(a);
  free_board(b);
  free_board(c);
  // Freed as a, b, c and handed out as c, b, a: the pool works as a stack. The three calls must
  // stay in this order, since each takes the record on top.
  EXPECT_EQ(new_board(), c);
  EXPECT_EQ(new_board(), b);
  EXPECT_EQ(new_board(), a);
  // All three were taken out again above, so they are freed once more; each record is freed once
  // for each time it was handed out.
  free_board(a);
  free_board(b);
  free_board(c);
}

}  // namespace
