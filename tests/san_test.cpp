// SAN: the writer on a table of positions (every disambiguation case, promotions, captures,
// check and mate marks, castling, en passant), the reader on the variants users and files write
// and on the moves it must refuse, and round trips over every legal move of random positions.
#include "movegen/san.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/make_move.h"
#include "movegen/fen.h"
#include "movegen/generator.h"
#include "movegen/move_list.h"
#include "tests/support/test_support.h"
#include "tools/perft_count.h"

namespace {

using test_support::from_fen;
using test_support::sq;

struct Write_case {
  const char* fen;
  const char* move;  // from and to, "g1f3"
  const char* san;
};

const Write_case write_cases[] = {
    // Disambiguation: none when the twin cannot go there, file first, then rank, then both.
    {"k3r3/8/8/8/N7/8/4N3/4K3 w - -", "a4c3", "Nc3"},  // the e2 knight is pinned
    {"4k3/8/8/8/8/8/8/1N2KN2 w - -", "b1d2", "Nbd2"},
    {"4k3/8/8/8/8/8/8/1N2KN2 w - -", "f1d2", "Nfd2"},
    {"4k3/8/8/6N1/8/8/8/4K1N1 w - -", "g1f3", "N1f3"},
    {"4k3/8/8/6N1/8/8/8/4K1N1 w - -", "g5f3", "N5f3"},
    {"4k3/8/8/8/R6R/8/8/4K3 w - -", "a4d4", "Rad4"},
    {"4k3/8/8/8/R6R/8/8/4K3 w - -", "h4d4", "Rhd4"},
    {"8/8/1k6/8/4Q2Q/8/K7/7Q w - -", "h4e1", "Qh4e1"},  // a twin on its file and one on its rank
    {"8/8/1k6/8/4Q2Q/8/K7/7Q w - -", "e4e1", "Qee1"},
    {"8/8/1k6/8/4Q2Q/8/K7/7Q w - -", "h1e1", "Q1e1"},
    {"8/8/1k6/8/4Q2Q/8/K7/7Q w - -", "h4g5", "Qg5"},     // only one queen reaches g5
    {"4k3/8/8/4p3/8/5N2/8/4KN2 w - -", "f3e5", "Nxe5"},  // the other knight cannot reach e5
    {"4k3/8/8/4p3/8/3N1N2/8/4K3 w - -", "d3e5", "Ndxe5"},
    // Pawns: pushes, captures, en passant, promotions with and without capture and check.
    {"4k3/8/8/8/8/8/4P3/4K3 w - -", "e2e4", "e4"},
    {"4k3/8/8/3p4/4P3/8/8/4K3 w - -", "e4d5", "exd5"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5d6", "exd6"},
    {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3", "e4d3", "exd3"},
    {"8/P7/8/7k/8/8/8/4K3 w - -", "a7a8", "a8=Q"},
    {"4k3/P7/8/8/8/8/8/4K3 w - -", "a7a8", "a8=Q+"},
    {"r7/1P6/8/7k/8/8/8/4K3 w - -", "b7a8", "bxa8=Q"},
    {"r3k3/1P6/8/8/8/8/8/4K3 w - -", "b7a8", "bxa8=Q+"},
    {"4k3/8/8/8/8/8/p7/4K3 b - -", "a2a1", "a1=Q+"},
    {"k7/2P5/1K6/8/8/8/8/8 w - -", "c7c8", "c8=Q#"},
    // Check and mate.
    {"6k1/5ppp/8/8/8/8/8/R5K1 w - -", "a1a8", "Ra8#"},
    {"6k1/5pp1/8/8/8/8/8/R5K1 w - -", "a1a8", "Ra8+"},
    {"4k3/8/8/8/3q4/8/8/4K3 b - -", "d4e4", "Qe4+"},
    {"7k/8/8/8/8/3q4/8/K7 b - -", "d3c2", "Qc2"},  // stalemate is no mark
    // Castling both ways, for both sides, with check.
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1g1", "O-O"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1c1", "O-O-O"},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8g8", "O-O"},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8c8", "O-O-O"},
    {"5k2/8/8/8/8/8/8/4K2R w K -", "e1g1", "O-O+"},
    {"3k4/8/8/8/8/8/8/R3K3 w Q -", "e1c1", "O-O-O+"},
};

int16_t from_of(const char* move) { return sq(move); }
int16_t to_of(const char* move) { return sq(move + 2); }

TEST(WriteSan, TableOfPositions) {
  for (const Write_case& c : write_cases) {
    const Board board = from_fen(c.fen);
    EXPECT_EQ(write_san(board, from_of(c.move), to_of(c.move)), c.san) << c.fen << " " << c.move;
    // And the reader takes the text back to the same move.
    int16_t from = 0, to = 0;
    std::string why;
    EXPECT_TRUE(read_san(board, c.san, &from, &to, &why)) << c.fen << " " << c.san << ": " << why;
    EXPECT_EQ(from, from_of(c.move)) << c.fen << " " << c.san;
    EXPECT_EQ(to, to_of(c.move)) << c.fen << " " << c.san;
  }
}

struct Read_case {
  const char* fen;
  const char* text;
  const char* move;  // the move read, or nullptr when refused
  const char* why;   // a part of the reason when refused
};

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
const char* const CASTLES = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -";
const char* const PASSANT = "4k3/8/8/3pP3/8/8/8/4K3 w - d6";
const char* const PROMOTE = "4k3/P7/8/8/8/8/8/4K3 w - -";
const char* const KNIGHTS = "4k3/8/8/8/8/8/8/1N2KN2 w - -";
const char* const MATE = "6k1/5ppp/8/8/8/8/8/R5K1 w - -";

const Read_case read_cases[] = {
    // What users and files write.
    {START, "e4", "e2e4", nullptr},
    {START, " e4 ", "e2e4", nullptr},
    {START, "e2e4", "e2e4", nullptr},
    {START, "e2-e4", "e2e4", nullptr},
    {START, "Nf3", "g1f3", nullptr},
    {START, "Ng1f3", "g1f3", nullptr},
    {START, "Ng1-f3", "g1f3", nullptr},
    {START, "g1f3", "g1f3", nullptr},
    {START, "Nf3!", "g1f3", nullptr},
    {START, "Nf3?!", "g1f3", nullptr},
    {START, "e4!!", "e2e4", nullptr},
    {CASTLES, "O-O", "e1g1", nullptr},
    {CASTLES, "0-0", "e1g1", nullptr},
    {CASTLES, "O-O-O", "e1c1", nullptr},
    {CASTLES, "0-0-0", "e1c1", nullptr},
    {CASTLES, "e1g1", "e1g1", nullptr},
    {CASTLES, "Kg1", "e1g1", nullptr},
    {PASSANT, "exd6", "e5d6", nullptr},
    {PASSANT, "exd6 e.p.", "e5d6", nullptr},
    {PASSANT, "exd6e.p.", "e5d6", nullptr},
    {PASSANT, "e5d6", "e5d6", nullptr},
    {PROMOTE, "a8=Q+", "a7a8", nullptr},
    {PROMOTE, "a8=Q", "a7a8", nullptr},
    {PROMOTE, "a8Q", "a7a8", nullptr},
    {PROMOTE, "a7a8q", "a7a8", nullptr},
    {PROMOTE, "a7a8Q", "a7a8", nullptr},
    {PROMOTE, "a7a8=Q", "a7a8", nullptr},
    {KNIGHTS, "Nbd2", "b1d2", nullptr},
    {KNIGHTS, "N1d2", nullptr, "ambiguous"},
    {KNIGHTS, "Nfd2+", "f1d2", nullptr},
    {MATE, "Ra8#", "a1a8", nullptr},
    {MATE, "Ra8+", "a1a8", nullptr},  // a wrong mark is no reason to refuse
    {MATE, "Ra8", "a1a8", nullptr},
    {MATE, "Rxa8", nullptr, "illegal"},  // nothing to take there
    // Refusals, each naming the move.
    {KNIGHTS, "Nd2", nullptr, "ambiguous move 'Nd2'"},
    {START, "Ne5", nullptr, "illegal move 'Ne5'"},
    {START, "e5", nullptr, "illegal move 'e5'"},
    {START, "e2e5", nullptr, "illegal move 'e2e5'"},
    {START, "O-O", nullptr, "illegal move 'O-O'"},
    {START, "Zz9", nullptr, "malformed move 'Zz9'"},
    {START, "", nullptr, "malformed"},
    {START, "K", nullptr, "malformed"},
    {START, "e4e", nullptr, "malformed"},
    {START, "xe4", nullptr, "malformed"},
    {START, "N", nullptr, "malformed"},
    {"4k3/8/8/3p4/4P3/8/8/4K3 w - -", "d5", nullptr, "illegal"},  // a capture needs its file
    {PROMOTE, "a8", nullptr, "promotion piece missing in 'a8'"},
    {PROMOTE, "a7a8", nullptr, "promotion piece missing"},
    {PROMOTE, "a8=N", nullptr, "under-promotion 'a8=N'"},
    {PROMOTE, "a7a8r", nullptr, "under-promotion"},
    {START, "e4=Q", nullptr, "illegal move 'e4=Q'"},
};

TEST(ReadSan, VariantsAndRefusals) {
  for (const Read_case& c : read_cases) {
    const Board board = from_fen(c.fen);
    int16_t from = 0, to = 0;
    std::string why;
    const bool read = read_san(board, c.text, &from, &to, &why);
    if (c.move != nullptr) {
      EXPECT_TRUE(read) << c.fen << " '" << c.text << "': " << why;
      EXPECT_EQ(square_name(from) + square_name(to), c.move) << c.fen << " '" << c.text << "'";
    } else {
      EXPECT_FALSE(read) << c.fen << " '" << c.text << "'";
      EXPECT_NE(why.find(c.why), std::string::npos) << c.text << ": " << why;
      EXPECT_EQ(why.find('\n'), std::string::npos) << c.text;
    }
  }
}

// Every legal move of many random positions: its SAN is unique in the position and reads back to
// the move, as does its long algebraic form; the check marks agree with the position reached.
TEST(San, RoundTripsOverRandomPositions) {
  const char* const starts[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
      "1n2k1n1/1P4P1/8/8/8/8/1p4p1/1N2K1N1 w - - 0 1",  // promotions onto and past knights
  };
  std::mt19937 random(2026);
  int positions = 0;
  for (const char* fen : starts) {
    for (int game = 0; game < 30; ++game) {
      Board board = from_fen(fen);
      for (int ply = 0; ply < 80; ++ply) {
        generator_state.killer_ply = 0;
        Move_elem* moves = generate_moves(board);
        if (moves == nullptr) break;
        ++positions;
        std::vector<Move_elem> list;
        for (Move_elem* m = moves; m != nullptr; m = m->next) list.push_back(*m);
        free_move_list(moves);
        std::set<std::string> seen;
        for (const Move_elem& m : list) {
          const std::string san = write_san(board, m.from, m.to);
          EXPECT_TRUE(seen.insert(san).second) << write_fen(board) << ": " << san << " twice";
          int16_t from = 0, to = 0;
          std::string why;
          ASSERT_TRUE(read_san(board, san.c_str(), &from, &to, &why))
              << write_fen(board) << ": " << san << ": " << why;
          EXPECT_TRUE(from == m.from && to == m.to) << write_fen(board) << ": " << san;
          std::string long_form = square_name(m.from) + square_name(m.to);
          if (san.find("=Q") != std::string::npos) long_form += 'q';
          ASSERT_TRUE(read_san(board, long_form.c_str(), &from, &to, &why))
              << write_fen(board) << ": " << long_form << ": " << why;
          EXPECT_TRUE(from == m.from && to == m.to) << write_fen(board) << ": " << long_form;
          Board after = board;
          make_move(after, m);
          const bool check = san.back() == '+' || san.back() == '#';
          EXPECT_EQ(check, in_check(after) == 1) << write_fen(board) << ": " << san;
        }
        make_move(board, list[random() % list.size()]);
      }
    }
  }
  EXPECT_GT(positions, 1000);
}

}  // namespace
