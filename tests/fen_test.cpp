// FEN: the reader builds the very Board that the console's set-up builds, refuses what the set-up
// refuses (and malformed fields, and en passant squares no pawn has just passed), and the writer
// gives back what was read.  Also the generator's guard against an en passant flag whose target
// square is occupied.
#include "movegen/fen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/board.h"
#include "board/forsyth.h"
#include "board/make_move.h"
#include "board/squares.h"
#include "console/setup.h"
#include "movegen/generator.h"
#include "movegen/move_list.h"
#include "tests/support/test_support.h"
#include "tools/perft_count.h"

namespace {

using test_support::output_with_input;
using test_support::run_dialogue;
using test_support::sq;

// Every field of the Board that describes the position: the playing squares of the per-square
// tables, the piece lists up to their ending 0, the rest byte for byte.
void expect_same_board(const Board& a, const Board& b, const std::string& name) {
#define SAME_FIELD(field) \
  EXPECT_EQ(std::memcmp(&a.field, &b.field, sizeof a.field), 0) << name << ": " #field
  SAME_FIELD(squares);
  SAME_FIELD(hash_board.words);
  SAME_FIELD(hash_board.side);
  SAME_FIELD(side_to_move);
  SAME_FIELD(can_castle);
  SAME_FIELD(castled);
  SAME_FIELD(en_passant);
  SAME_FIELD(total_piece_value);
  SAME_FIELD(pawn_structure);
  SAME_FIELD(pawn_structure_value);
  SAME_FIELD(king_square);
  SAME_FIELD(side_pieces);
  SAME_FIELD(knight_pieces);
  SAME_FIELD(diagonal_pieces);
  SAME_FIELD(straight_pieces);
#undef SAME_FIELD
  for (int side = 0; side < 2; ++side) {
    EXPECT_EQ(test_support::piece_list(a, side), test_support::piece_list(b, side)) << name;
    for (int file = 1; file <= 8; ++file)
      for (int rank = 1; rank <= 8; ++rank) {
        const int square = make_square(file, rank);
        EXPECT_EQ(attack_count(a, side, square), attack_count(b, side, square)) << name;
        EXPECT_EQ(cheapest_attacker(a, side, square), cheapest_attacker(b, side, square)) << name;
      }
  }
  EXPECT_EQ(a.two_rep_list, b.two_rep_list) << name;
}

// The moves generated on a Board, in their order, as "e2e4 g1f3 ...".
std::string move_order(Board board) {
  generator_state.killer_ply = 0;
  Move_elem* moves = generate_moves(board);
  std::string text;
  for (Move_elem* m = moves; m != nullptr; m = m->next)
    text += square_name(m->from) + square_name(m->to) + " ";
  free_move_list(moves);
  return text;
}

// ---- The same Board as the set-up.

struct Set_up_case {
  const char* fen;
  const char* answers;  // to the set-up's confirmation and castling questions
};

TEST(ReadFen, BuildsTheBoardTheSetUpBuilds) {
  const Set_up_case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "y y y y y\n"},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w Kq - 0 1", "y n y y n\n"},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 b - - 0 1", "y\n"},
      {"4k3/8/8/8/8/8/8/4K2R b K - 0 1", "y y\n"},
  };
  for (const Set_up_case& c : cases) {
    Board read;
    std::string why;
    ASSERT_TRUE(read_fen(c.fen, read, nullptr, &why)) << c.fen << ": " << why;
    // The same position typed at the console: side letter, then its position code or the FEN's
    // placement field.
    const std::string code = test_support::code_of(read);
    const std::string placement = std::string(c.fen).substr(0, std::string(c.fen).find(' '));
    for (const std::string& typed_squares : {code.substr(1), placement}) {
      const std::string answers = std::string(1, code[0]) + " " + typed_squares + " " + c.answers;
      Board typed;
      set_initial_position(typed);
      Game_history history;
      output_with_input(answers, [&] { run_dialogue([&] { set_up_position(typed, history); }); });
      expect_same_board(read, typed, std::string(c.fen) + " typed as " + typed_squares);
      EXPECT_EQ(move_order(read), move_order(typed)) << c.fen;
    }
    EXPECT_EQ(write_fen(read), c.fen);
  }
}

// ---- Fields and counters.

TEST(ReadFen, MissingFieldsAndCounters) {
  struct Case {
    const char* fen;
    const char* written;  // write_fen of the Board read, with the counters read
    int halfmove_clock;
    int move_number;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 1},
      {"r3k3/8/8/8/8/8/8/4K2R b Kq", "r3k3/8/8/8/8/8/8/4K2R b Kq - 0 1", 0, 1},
      {"4k3/8/8/8/4P3/8/8/4K3 b - e3", "4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1", 0, 1},
      {"  4k3/8/8/8/8/8/8/4K3   w  -  -  17   42 ", "4k3/8/8/8/8/8/8/4K3 w - - 17 42", 17, 42},
      {"4k3/8/8/8/8/8/8/4K3 w - - 5", "4k3/8/8/8/8/8/8/4K3 w - - 5 1", 5, 1},
      // Rights where king or rook has left home are dropped, as the set-up never asks for them.
      {"4k2r/8/8/8/8/8/8/R3K1R1 w KQkq - 0 1", "4k2r/8/8/8/8/8/8/R3K1R1 w Qk - 0 1", 0, 1},
      {"4k3/8/8/8/8/8/8/R4K1R w KQ - 3 9", "4k3/8/8/8/8/8/8/R4K1R w - - 3 9", 3, 9},
  };
  for (const Case& c : cases) {
    Board board;
    Fen_counters counters;
    std::string why;
    ASSERT_TRUE(read_fen(c.fen, board, &counters, &why)) << c.fen << ": " << why;
    EXPECT_EQ(counters.halfmove_clock, c.halfmove_clock) << c.fen;
    EXPECT_EQ(counters.move_number, c.move_number) << c.fen;
    EXPECT_EQ(write_fen(board, counters.halfmove_clock, counters.move_number), c.written);
    EXPECT_TRUE(board_is_consistent(board)) << c.fen;
  }
}

// Each refusal leaves the Board as it was and gives a one-line reason.
TEST(ReadFen, Refusals) {
  const char* const cases[] = {
      "",
      "4k3/8/8/8/8/8/8/4K3",                      // no side
      "4k3/8/8/8/8/8/8/4K3 x",                    // bad side
      "4k3/8/8/8/8/8/8/4K3 w - - 0 1 extra",      // seven fields
      "4k3/8/8/8/8/8/8 w",                        // seven ranks
      "4k3/8/8/8/8/8/8/4K3/8 w",                  // nine ranks
      "4k3/8/8/8/8/8/8/4K3/ w",                   // a trailing slash
      "4k4/8/8/8/8/8/8/4K3 w",                    // nine squares
      "4k2/8/8/8/8/8/8/4K3 w",                    // seven squares
      "4k3/8/8/8/8/8/8/4K2X w",                   // not a piece
      "4k3/8/8/8/8/8/8/4K09 w",                   // digits 0 and 9
      "4k3/8/8/8/8/8/8/8 w",                      // no white king
      "4k3/8/8/8/8/8/8/3KK3 w",                   // two white kings
      "P3k3/8/8/8/8/8/8/4K3 w",                   // pawn on rank 8
      "4k3/8/8/8/8/8/8/p3K3 b",                   // pawn on rank 1
      "k7/8/8/8/8/8/8/RK6 w",                     // Black, not to move, in check
      "k7/8/8/8/8/8/8/rK6 b",                     // White, not to move, in check
      "4k3/8/8/8/8/8/8/4K3 w KQX",                // bad castling letter
      "4k3/8/8/8/8/8/8/4K3 w KK",                 // repeated castling letter
      "4k3/8/8/8/8/8/8/4K3 w - e9",               // not a square
      "4k3/8/8/8/8/8/8/4K3 w - 17 x",             // bad half-move clock
      "4k3/8/8/8/8/8/8/4K3 w - - -1 1",           // negative clock
      "4k3/8/8/8/8/8/8/4K3 w - - 0 0",            // move number 0
      "4k3/8/8/8/8/8/8/4K3 w - - 99999999999 1",  // clock too large
  };
  Board board;
  set_initial_position(board);
  const Board before = board;
  for (const char* fen : cases) {
    std::string why;
    EXPECT_FALSE(read_fen(fen, board, nullptr, &why)) << fen;
    EXPECT_FALSE(why.empty()) << fen;
    EXPECT_EQ(why.find('\n'), std::string::npos) << fen;
    expect_same_board(board, before, fen);
  }
  // Sixteen pieces a side fit the piece lists; a seventeenth does not.
  std::string why;
  EXPECT_TRUE(read_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", board, nullptr, &why));
  EXPECT_FALSE(read_fen("4k3/pppppppp/8/8/8/7N/PPPPPPPP/RNBQKBNR w", board, nullptr, &why));
  EXPECT_NE(why.find("16"), std::string::npos) << why;
}

// The en passant square is honoured only where a pawn of the side not to move has just passed:
// the square and the one behind it empty, the pawn just beyond, rank 6 with White to move and 3
// with Black to move.
TEST(ReadFen, EnPassantSquareOnlyWhereAPawnHasJustPassed) {
  struct Case {
    const char* fen;
    bool accepted;
    const char* moves;  // with the flag honoured: the number of legal moves
    int count;
  };
  const Case cases[] = {
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", true, "", 7},     // e5 takes d5 en passant
      {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3", true, "", 7},     // e4 takes d4 en passant
      {"4k3/8/8/3pP3/8/8/8/4K3 w - -", true, "", 6},      // no flag, no capture
      {"7k/8/3N4/3pP3/8/8/8/4K3 w - d6", false, "", 0},   // own knight on the square
      {"7k/8/3n4/3pP3/8/8/8/4K3 w - d6", false, "", 0},   // enemy knight on the square
      {"4k3/3n4/8/3pP3/8/8/8/4K3 w - d6", false, "", 0},  // the square it came from is taken
      {"4k3/8/8/4P3/8/8/8/4K3 w - d6", false, "", 0},     // no pawn on d5
      {"4k3/8/8/3NP3/8/8/8/4K3 w - d6", false, "", 0},    // a knight, not a pawn, on d5
      {"4k3/8/8/3PP3/8/8/8/4K3 w - d6", false, "", 0},    // a white pawn on d5
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d3", false, "", 0},    // rank 3 with White to move
      {"4k3/8/8/8/3Pp3/8/8/4K3 b - d6", false, "", 0},    // rank 6 with Black to move
      {"4k3/8/8/3pP3/8/8/8/4K3 b - d6", false, "", 0},    // Black to move, own pawn's square
  };
  for (const Case& c : cases) {
    Board board;
    std::string why;
    EXPECT_EQ(read_fen(c.fen, board, nullptr, &why), c.accepted) << c.fen << ": " << why;
    if (!c.accepted) {
      EXPECT_NE(why.find("en passant"), std::string::npos) << c.fen << ": " << why;
      continue;
    }
    generator_state.killer_ply = 0;
    EXPECT_EQ(perft(board, 1), uint64_t(c.count)) << c.fen;
    // Written back with its en passant square.
    std::string fen = c.fen;
    EXPECT_EQ(write_fen(board), fen + " 0 1");
  }
}

// After a double step the writer gives the square passed; after any other move none.
TEST(WriteFen, EnPassantSquareAfterADoubleStep) {
  Board board;
  set_initial_position(board);
  Move_elem e4{sq("e2"), sq("e4"), 0, nullptr, nullptr};
  make_move(board, e4);
  EXPECT_EQ(write_fen(board, 0, 1), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
  Move_elem nf6{sq("g8"), sq("f6"), 0, nullptr, nullptr};
  make_move(board, nf6);
  EXPECT_EQ(write_fen(board, 1, 2), "rnbqkb1r/pppppppp/5n2/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 1 2");
  Board again;
  ASSERT_TRUE(read_fen(write_fen(board, 1, 2).c_str(), again));
  EXPECT_EQ(write_fen(again, 1, 2), write_fen(board, 1, 2));
}

// The placement alone, as the console reads a typed FEN placement.
TEST(ReadFenPlacement, PlacesOnlyThePlayingSquares) {
  Board board;
  set_initial_position(board);
  board.side_to_move = BLACK;
  std::string why;
  ASSERT_TRUE(read_fen_placement("4k3/8/8/8/8/8/8/4K2R", board, &why));
  EXPECT_EQ(board.side_to_move, BLACK);
  EXPECT_EQ(board.squares[E1], WHITE_KING);
  EXPECT_EQ(board.squares[H1], WHITE_ROOK);
  EXPECT_EQ(board.squares[E8], BLACK_KING);
  EXPECT_EQ(board.squares[A1], EMPTY);
  EXPECT_EQ(board.squares[0], BORDER);
  for (const char* bad : {"4k3/8/8/8/8/8/8/4K2R w", "4k3/8/8/8/8/8/4K2R", "P3k3/8/8/8/8/8/8/4K3",
                          "4k3/8/8/8/8/8/8/4K2R/"}) {
    EXPECT_FALSE(read_fen_placement(bad, board, &why)) << bad;
  }
}

// ---- The generator and a flag whose target square is occupied.

// Whatever the flags say, the generator never lists an en passant capture onto an occupied
// square: neither a pawn taking its own piece nor a second copy of an ordinary capture.  Such
// a Board cannot come from the FEN reader; it is made here by setting the flag by hand.  Debug
// builds stop at the flag.
TEST(Generator, NoEnPassantCaptureOntoAnOccupiedSquare) {
  struct Case {
    const char* fen;
    int count;  // the legal moves
  };
  const Case cases[] = {
      {"7k/8/3n4/3pP3/8/8/8/4K3 w - -", 7},  // five king moves, e6 and exd6 once
      {"7k/8/3N4/3pP3/8/8/8/4K3 w - -", 0},  // the count is not the point: see below
  };
  for (const Case& c : cases) {
    Board board;
    ASSERT_TRUE(read_fen(c.fen, board));
    board.en_passant[BLACK][4] = 1;  // "d7-d5 was just played"
#ifdef NDEBUG
    generator_state.killer_ply = 0;
    Move_elem* moves = generate_moves(board);
    int count = 0, onto_d6 = 0;
    for (Move_elem* m = moves; m != nullptr; m = m->next) {
      ++count;
      if (m->from == sq("e5") && m->to == sq("d6")) ++onto_d6;
    }
    free_move_list(moves);
    const bool own_piece = board.squares[sq("d6")] == WHITE_KNIGHT;
    EXPECT_EQ(onto_d6, own_piece ? 0 : 1) << c.fen;
    if (!own_piece) {
      EXPECT_EQ(count, c.count) << c.fen;
    }
#else
    EXPECT_DEATH(
        {
          generator_state.killer_ply = 0;
          free_move_list(generate_moves(board));
        },
        "en passant")
        << c.fen;
#endif
  }
}

}  // namespace
