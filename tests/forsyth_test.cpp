// The Forsyth code: writing and reading positions, the refusals of the reader, and the set-up
// dialogue's rebuilt Board.
#include "board/forsyth.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "board/board.h"
#include "board/squares.h"
#include "console/setup.h"
#include "game/history.h"
#include "movegen/fen.h"
#include "tests/support/test_support.h"

namespace {

using test_support::code_of;
using test_support::from_fen;
using test_support::output_with_input;
using test_support::run_dialogue;

bool same_placement(const Board& a, const Board& b) {
  if (a.side_to_move != b.side_to_move) return false;
  for (int file = 1; file <= 8; ++file)
    for (int rank = 1; rank <= 8; ++rank)
      if (a.squares[make_square(file, rank)] != b.squares[make_square(file, rank)]) return false;
  return true;
}

// ---- Writing and reading.

struct Example {
  const char* fen;
  const char* code;
};

const Example examples[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", "WRNBQKBNRPPPPPPPP32pppppppprnbqkbnr"},
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b", "BRNBQKBNRPPPP1PPP12P19pppppppprnbqkbnr"},
    {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w",
     "WRNBQKBNRPPPP1PPP12P7p11pppp1ppprnbqkbnr"},
    {"7k/P7/8/8/8/8/8/6K1 w", "W6K41P14k"},
    {"4k3/8/8/8/8/8/8/4K3 b", "B4K55k"},
    // A run of 62 squares, the longest there is, and a lone piece on h8 after a run.
    {"7k/8/8/8/8/8/8/K7 w", "WK62k"},
    // Every piece but the pawns, of both colours, with runs across rank ends.
    {"r1bqk3/1n4b1/8/8/8/8/1N4B1/R1BQK3 w", "WR1BQK4N4B34n4b1r1bqk"},
};

TEST(ForsythCode, ExamplesAreWrittenAndReadBack) {
  for (const Example& example : examples) {
    Board board = from_fen(example.fen);
    EXPECT_EQ(code_of(board), example.code) << example.fen;

    Board read;
    set_initial_position(read);  // a full board, so that every stale square would show
    read.side_to_move = board.side_to_move == WHITE ? BLACK : WHITE;
    ASSERT_EQ(read_forsyth_code(read, example.code), 1) << example.code;
    EXPECT_TRUE(same_placement(read, board)) << example.code;
    EXPECT_EQ(code_of(read), example.code);
  }
}

TEST(ForsythCode, ReaderTouchesOnlyThePlayingSquaresAndTheSide) {
  Board board;
  set_initial_position(board);
  Board before = board;
  ASSERT_EQ(read_forsyth_code(board, "B4K55k"), 1);
  for (int square = 0; square < 144; ++square) {
    if (file_table[square] == 0) {
      EXPECT_EQ(board.squares[square], BORDER) << square;
    }
  }
  EXPECT_EQ(std::memcmp(board.can_castle, before.can_castle, sizeof board.can_castle), 0);
  EXPECT_EQ(board.king_square[WHITE], before.king_square[WHITE]);  // derived data left alone
  EXPECT_EQ(board.side_to_move, BLACK);
  EXPECT_EQ(board.squares[E1], WHITE_KING);
  EXPECT_EQ(board.squares[E8], BLACK_KING);
}

// Runs of ten or more squares take two digits, and one run crosses as many rank ends as it needs.
TEST(ForsythCode, LongRunsAndRunsAcrossRanks) {
  EXPECT_EQ(code_of(from_fen("7k/8/8/8/8/8/P7/5K2 w")), "W5K2P54k");  // g1..h1, b2..g8
  EXPECT_EQ(code_of(from_fen("k7/8/8/8/8/8/8/K7 w")), "WK55k");       // run b1..h7
  EXPECT_EQ(code_of(from_fen("k7/8/8/8/8/1K6/8/8 w")), "W17K38k");    // a1..a3, c3..h7

  Board empty;
  set_initial_position(empty);
  for (int file = 1; file <= 8; ++file)
    for (int rank = 1; rank <= 8; ++rank) empty.squares[make_square(file, rank)] = EMPTY;
  empty.side_to_move = BLACK;
  EXPECT_EQ(code_of(empty), "B");  // no piece: the side letter alone

  Board board;
  set_initial_position(board);
  ASSERT_EQ(read_forsyth_code(board, "W17K"), 1);
  EXPECT_EQ(board.squares[make_square(2, 3)], WHITE_KING);  // b3
  ASSERT_EQ(read_forsyth_code(board, "W63k"), 1);           // exactly 64 squares
  EXPECT_EQ(board.squares[H8], BLACK_KING);
  ASSERT_EQ(read_forsyth_code(board, "WKk"), 1);  // kings on a1 and b1
  EXPECT_EQ(board.squares[A1], WHITE_KING);
  EXPECT_EQ(board.squares[B1], BLACK_KING);
  // Runs written with leading zeros or split in two still count their squares.
  ASSERT_EQ(read_forsyth_code(board, "W0004K"), 1);
  EXPECT_EQ(board.squares[E1], WHITE_KING);
}

TEST(ForsythCode, ReaderRefusals) {
  const char* refused[] = {
      "WKK",                     // two white kings
      "W4K50kk",                 // two black kings
      "W4KP",                    // white pawn on rank 1
      "W4K2p",                   // black pawn on rank 1
      "W4K51P2k",                // white pawn on rank 8
      "W4K51pk",                 // black pawn on rank 8
      "W64K",                    // a piece beyond h8 after a run
      "W63kK",                   // a piece beyond h8 after exactly 64 squares
      "W4K2",                    // ends in a number
      "W4K55k3",                 // ends in a number after the last piece
      "W99999999999999999999K",  // an enormous run
      "w4K55k",                  // lower-case side letter
      "b4K55k",
      "X4K55k",    // no side letter at all
      "",          // nothing
      "W4K5x49k",  // a letter that is no piece
      "W4K5-49k",
      "W4K 55k",
  };
  for (const char* code : refused) {
    Board board;
    set_initial_position(board);
    EXPECT_EQ(read_forsyth_code(board, code), 0) << '"' << code << '"';
  }
}

TEST(PieceCode, BadValueGivesHashAndAReport) {
  std::ostringstream errors;
  std::streambuf* saved = std::cerr.rdbuf(errors.rdbuf());
  char letter = piece_code(3);
  std::cerr.rdbuf(saved);
  EXPECT_EQ(letter, '#');
  EXPECT_EQ(errors.str(), "Error in piece_code.\n");
}

// ---- The set-up dialogue on a Board, with scripted answers.

// The history of the game the set-up dialogue starts.
Game_history set_up_history;

// Runs set_up_position with `answers` on standard input; returns what it wrote.
std::string set_up_with(Board& board, const std::string& answers) {
  return output_with_input(answers,
                           [&] { run_dialogue([&] { set_up_position(board, set_up_history); }); });
}

// A Board that has been played on: every derived field must be rebuilt, not kept.
Board played_board() {
  Board board = from_fen("r3k2r/pp3ppp/8/3pP3/8/8/PPP2PPP/R3K2R w KQkq d6");
  board.castled[WHITE] = 1;
  board.two_rep_list = reinterpret_cast<Two_rep_elem*>(&board);  // any non-null link
  return board;
}

TEST(SetUpPosition, RebuildsEveryDerivedField) {
  Board board = played_board();
  set_up_history.move_number = 17;
  // Black to move.  Refused: a pawn on rank 8, a second white king, White (not to move) in check
  // from a rook on e2; then a placement typed and not confirmed; at last the accepted one.
  std::string output = set_up_with(board,
                                   "b\n"
                                   "4K51P2k\n"
                                   "4K3K51k\n"
                                   "4K7r47k\n"
                                   "4K55k n\n"
                                   "R3K2RPPP2PPP32ppp2pppr3k2r y\n"
                                   "Y n\n"
                                   "n Y\n");
  EXPECT_TRUE(board_is_consistent(board)) << output;
  EXPECT_EQ(code_of(board), "BR3K2RPPP2PPP32ppp2pppr3k2r");
  EXPECT_EQ(board.can_castle[WHITE][QUEEN_SIDE], 1);
  EXPECT_EQ(board.can_castle[WHITE][KING_SIDE], 0);
  EXPECT_EQ(board.can_castle[BLACK][QUEEN_SIDE], 0);
  EXPECT_EQ(board.can_castle[BLACK][KING_SIDE], 1);
  EXPECT_EQ(board.castled[WHITE], 0);
  for (int side = 0; side < 2; ++side)
    for (int file = 0; file < 10; ++file) EXPECT_EQ(board.en_passant[side][file], 0);
  EXPECT_EQ(board.two_rep_list, nullptr);
  EXPECT_EQ(set_up_history.move_number, 1);
  EXPECT_EQ(board.king_square[WHITE], E1);
  EXPECT_EQ(board.king_square[BLACK], E8);
  Hash_board expected_key;
  expected_key.load_hash_board(board);
  EXPECT_EQ(std::memcmp(expected_key.words, board.hash_board.words, sizeof expected_key.words), 0);
  EXPECT_EQ(board.hash_board.side, BLACK);

  std::string refusal = "Bad Forsyth code.  Try again.\n";
  size_t refusals = 0;
  for (size_t at = output.find(refusal); at != std::string::npos; at = output.find(refusal, at + 1))
    ++refusals;
  EXPECT_EQ(refusals, 3u) << output;
}

// Castling questions come only where king and rook stand on their starting squares.
TEST(SetUpPosition, AsksOnlyTheCastlingQuestionsThatApply) {
  Board board = played_board();
  // White: king e1 with rook h1 only; Black: king on d8, so no question for Black.
  std::string output = set_up_with(board, "w 4K2R51k y y\n");
  EXPECT_EQ(output.find("queen's side"), std::string::npos) << output;
  EXPECT_NE(output.find("Can white castle on the king's side? (Y or N) "), std::string::npos);
  EXPECT_EQ(output.find("Can black"), std::string::npos) << output;
  EXPECT_EQ(board.can_castle[WHITE][KING_SIDE], 1);
  EXPECT_EQ(board.can_castle[WHITE][QUEEN_SIDE], 0);
  EXPECT_EQ(board.can_castle[BLACK][QUEEN_SIDE], 0);
  EXPECT_EQ(board.can_castle[BLACK][KING_SIDE], 0);
  EXPECT_TRUE(board_is_consistent(board));
  EXPECT_EQ(code_of(board), "W4K2R51k");
}

}  // namespace
