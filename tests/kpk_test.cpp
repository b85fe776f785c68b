// The king and pawn against king table: against a solver of its own, built on the program's FEN
// reader, move generator and make_move, over every placement of the three pieces with either
// side to move; and well-known positions of the ending with their textbook results.
#include "eval/kpk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/board.h"
#include "board/make_move.h"
#include "board/occupancy.h"
#include "board/squares.h"
#include "movegen/fen.h"
#include "movegen/move_array.h"

namespace {

// The FEN of White's king and pawn and Black's king on bit squares.
std::string fen_of(int white_king, int pawn, int black_king, bool white_to_move) {
  char cells[64];
  for (char& cell : cells) cell = '.';
  cells[white_king] = 'K';
  cells[pawn] = 'P';
  cells[black_king] = 'k';
  std::string fen;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const char cell = cells[8 * file + rank];
      if (cell == '.') {
        ++empty;
        continue;
      }
      if (empty > 0) fen += char('0' + empty);
      empty = 0;
      fen += cell;
    }
    if (empty > 0) fen += char('0' + empty);
    if (rank > 0) fen += '/';
  }
  return fen + (white_to_move ? " w - - 0 1" : " b - - 0 1");
}

// The bit square of each of White's king, White's pawn or queen, and Black's king on a Board;
// -1 for a piece that is not there.
struct Placement {
  int white_king = -1, pawn = -1, queen = -1, black_king = -1;
};
Placement placement_of(const Board& board) {
  Placement found;
  for (int b = 0; b < 64; ++b) {
    const int16_t piece = board.squares[square_of(b)];
    if (piece == WHITE_KING) found.white_king = b;
    if (piece == WHITE_PAWN) found.pawn = b;
    if (piece == WHITE_QUEEN) found.queen = b;
    if (piece == BLACK_KING) found.black_king = b;
  }
  return found;
}

// The reference solution.  Every placement the FEN reader accepts is a node; the real generator
// gives its moves and make_move its children.  A child is a node, or settled at once: Black's
// capture of the pawn is a draw; a promotion is a win unless Black can then take the queen or
// has no move outside check (stalemate).  Passes over all nodes mark a White-to-move node won
// when one child is won and a Black-to-move node when it has children and all are won (a Black
// node without moves is won only when Black is in check), until a pass changes nothing.
class Reference {
 public:
  static constexpr int32_t WIN = -1, DRAW = -2;  // settled children
  static int index(bool white_to_move, int white_king, int pawn, int black_king) {
    return ((white_to_move ? 0 : 1) * 64 + white_king) * 4096 + pawn * 64 + black_king;
  }

  Reference() : legal_(2 * 64 * 4096, false), won_(2 * 64 * 4096, false) {
    std::vector<int> nodes;
    std::vector<int32_t> child_start{0}, children;
    std::vector<bool> checkmated;
    for (int side = 0; side < 2; ++side)
      for (int king = 0; king < 64; ++king)
        for (int pawn = 0; pawn < 64; ++pawn)
          for (int weak = 0; weak < 64; ++weak) {
            const int r = pawn & 7;
            if (r == 0 || r == 7 || king == pawn || king == weak || pawn == weak) continue;
            Board board;
            if (!read_fen(fen_of(king, pawn, weak, side == 0).c_str(), board)) continue;
            legal_[size_t(index(side == 0, king, pawn, weak))] = true;
            nodes.push_back(index(side == 0, king, pawn, weak));
            Move_array moves;
            generate_legal_moves(board, moves);
            checkmated.push_back(moves.count == 0 && side == 1 && in_check(board));
            for (int i = 0; i < moves.count; ++i) {
              Board child = board;
              make_move(child,
                        Move_elem{moves.moves[i].from, moves.moves[i].to, 0, nullptr, nullptr});
              children.push_back(settle(child));
            }
            child_start.push_back(int32_t(children.size()));
          }
    for (bool changed = true; changed;) {
      changed = false;
      for (size_t n = 0; n < nodes.size(); ++n) {
        if (won_[size_t(nodes[n])]) continue;
        const bool white = nodes[n] < 64 * 4096;
        bool won = white ? false : child_start[n] < child_start[n + 1];
        for (int32_t c = child_start[n]; c < child_start[n + 1]; ++c) {
          const int32_t child = children[size_t(c)];
          const bool child_won = child == WIN || (child >= 0 && won_[size_t(child)]);
          if (white && child_won) won = true;
          if (!white && !child_won) won = false;
        }
        if (checkmated[n] || won) {
          won_[size_t(nodes[n])] = true;
          changed = true;
        }
      }
    }
  }

  bool legal(int i) const { return legal_[size_t(i)]; }
  bool won(int i) const { return won_[size_t(i)]; }

 private:
  // The node of a child, or WIN or DRAW when the move settles the game.
  static int32_t settle(Board& child) {
    const Placement after = placement_of(child);
    if (after.queen >= 0) {
      Move_array replies;
      generate_legal_moves(child, replies);
      if (replies.count == 0) return in_check(child) ? WIN : DRAW;
      for (int i = 0; i < replies.count; ++i)
        if (replies.moves[i].to == square_of(after.queen)) return DRAW;
      return WIN;
    }
    if (after.pawn < 0) return DRAW;
    return index(child.side_to_move == WHITE, after.white_king, after.pawn, after.black_king);
  }

  std::vector<bool> legal_;  // [index]: the FEN reader accepts the placement
  std::vector<bool> won_;    // [index]: White wins
};

TEST(Kpk, AgreesWithTheReferenceOnEveryPlacement) {
  const Reference reference;
  int64_t wins[2] = {0, 0}, draws[2] = {0, 0}, illegal = 0, mismatches = 0;
  for (int side = 0; side < 2; ++side)
    for (int king = 0; king < 64; ++king)
      for (int pawn = 0; pawn < 64; ++pawn) {
        const int r = pawn & 7;
        if (r == 0 || r == 7) continue;
        for (int weak = 0; weak < 64; ++weak) {
          const int i = Reference::index(side == 0, king, pawn, weak);
          const bool expected = reference.legal(i) && reference.won(i);
          if (!reference.legal(i))
            ++illegal;
          else if (expected)
            ++wins[side];
          else
            ++draws[side];
          if (kpk_win(king, pawn, weak, side == 0) != expected && ++mismatches <= 10)
            ADD_FAILURE() << fen_of(king, pawn, weak, side == 0) << ": the table says "
                          << (expected ? "draw" : "win");
        }
      }
  EXPECT_EQ(mismatches, 0);
  std::cout << "White to move: " << wins[0] << " wins, " << draws[0]
            << " draws; Black to move: " << wins[1] << " wins, " << draws[1] << " draws; "
            << illegal << " illegal of " << 2 * 64 * 48 * 64 << "\n";
  // A position of each kind is there: the counts are not empty by a fault of the enumeration.
  EXPECT_GT(wins[0], 0);
  EXPECT_GT(draws[0], 0);
  EXPECT_GT(wins[1], 0);
  EXPECT_GT(draws[1], 0);
}

// Squares outside the board and pawns on the first or last rank are refused, not read.
TEST(Kpk, OutOfRangeSquaresAreDraws) {
  const int e1 = bit_number(5, 1), e2 = bit_number(5, 2), e8 = bit_number(5, 8);
  const int a1 = bit_number(1, 1), h8 = bit_number(8, 8), h5 = bit_number(8, 5);
  EXPECT_TRUE(kpk_win(e1, e2, h5, true));  // the pawn runs: the same kings with legal pawns win
  for (bool white : {true, false}) {
    EXPECT_FALSE(kpk_win(-1, e2, h8, white));
    EXPECT_FALSE(kpk_win(e1, 64, h8, white));
    EXPECT_FALSE(kpk_win(e1, e2, 64, white));
    EXPECT_FALSE(kpk_win(e1, e2, -64, white));
    EXPECT_FALSE(kpk_win(e1, a1, h8, white));  // a pawn on the first rank
    EXPECT_FALSE(kpk_win(e1, e8, h8, white));  // a pawn on the last rank
  }
}

// Textbook positions.  A position with a black pawn is asked with its ranks mirrored and the
// colours exchanged, as a caller does.
struct Known {
  const char* name;
  const char* fen;
  bool pawn_side_wins;
};

const Known known_positions[] = {
    // The pawn on the seventh, the defending king in front of it.
    {"king beside the pawn, White to move: Ke6 would stalemate", "4k3/4P3/3K4/8/8/8/8/8 w", false},
    {"king beside the pawn, Black to move: ...Kf7 Kd7", "4k3/4P3/3K4/8/8/8/8/8 b", true},
    {"king behind the pawn, Black to move: stalemate", "4k3/4P3/4K3/8/8/8/8/8 b", false},
    {"king behind the pawn, White to move: Kf6 and Kf7", "4k3/4P3/4K3/8/8/8/8/8 w", true},
    // A king on a key square (two ranks in front of its pawn) wins whoever moves.
    {"king on the sixth before a fifth-rank pawn, White to move", "4k3/8/4K3/4P3/8/8/8/8 w", true},
    {"king on the sixth before a fifth-rank pawn, Black to move", "4k3/8/4K3/4P3/8/8/8/8 b", true},
    {"key square d6 of a pawn on e4", "4k3/8/3K4/8/4P3/8/8/8 b", true},
    // The opposition in front of a pawn on its second rank.
    {"Black keeps the opposition", "8/8/8/4k3/8/4K3/4P3/8 w", false},
    {"Black must give way", "8/8/8/4k3/8/4K3/4P3/8 b", true},
    {"the king in front on the sixth against the opposition", "4k3/8/4K3/8/8/8/4P3/8 w", true},
    // A rook pawn: the defending king in the corner draws, whoever moves.
    {"rook pawn, king in the corner, White to move", "k7/8/1K6/P7/8/8/8/8 w", false},
    {"rook pawn, king in the corner, Black to move", "k7/8/1K6/P7/8/8/8/8 b", false},
    {"rook pawn, defending king shut out on the f-file", "8/1K6/8/P7/8/5k2/8/8 b", true},
    // The square of the pawn, the white king too far away to help.
    {"outside the square after a4-a5", "8/8/8/5k2/P7/8/8/7K w", true},
    {"steps into the square of a4", "8/8/8/5k2/P7/8/8/7K b", false},
    {"the double step leaves the king outside the square", "8/8/8/6k1/8/8/P7/7K w", true},
    {"into the square of a2, counted from a3", "8/8/8/6k1/8/8/P7/7K b", false},
    // A promotion the king takes, and a pawn the king takes.
    {"a8=Q is taken", "8/Pk6/8/8/8/8/8/7K w", false},
    {"the undefended pawn is taken", "8/Pk6/8/8/8/8/8/7K b", false},
    // Black's pawn: the first two positions with the colours exchanged.
    {"black pawn, Black's king beside it, Black to move", "8/8/8/8/8/3k4/4p3/4K3 b", false},
    {"black pawn, Black's king beside it, White to move", "8/8/8/8/8/3k4/4p3/4K3 w", true},
};

TEST(Kpk, KnownPositions) {
  for (const Known& known : known_positions) {
    Board board;
    ASSERT_TRUE(read_fen(known.fen, board)) << known.name;
    const Placement white = placement_of(board);
    int strong_king = white.white_king, pawn = white.pawn, weak_king = white.black_king;
    bool strong_to_move = board.side_to_move == WHITE;
    if (pawn < 0) {  // Black has the pawn
      for (int b = 0; b < 64; ++b)
        if (board.squares[square_of(b)] == BLACK_PAWN) pawn = kpk_mirror_rank(b);
      strong_king = kpk_mirror_rank(white.black_king);
      weak_king = kpk_mirror_rank(white.white_king);
      strong_to_move = !strong_to_move;
    }
    EXPECT_EQ(kpk_win(strong_king, pawn, weak_king, strong_to_move), known.pawn_side_wins)
        << known.name << ": " << known.fen;
  }
}

}  // namespace
