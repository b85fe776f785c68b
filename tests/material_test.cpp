// Mating material: dead positions, where neither side can mate, and the pieces besides pawns that
// the strong search's null move needs.
#include "board/material.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace {

using test_support::from_fen;

TEST(Material, DeadPositionsAndPiecesBesidesPawns) {
  struct Case {
    const char* fen;
    bool dead;
    bool pieces;  // the side to move has a piece besides pawns and its king
  };
  const Case cases[] = {
      {"8/8/4k3/8/8/3K4/8/8 w - - 0 1", true, false},
      {"8/8/4k3/8/8/3KB3/8/8 w - - 0 1", true, true},
      {"8/8/4k3/8/8/3KN3/8/8 b - - 0 1", true, false},
      {"8/8/4kb2/8/8/3KB3/8/8 w - - 0 1", true, true},    // bishops on squares of one colour
      {"8/8/4k1b1/8/8/3KB3/8/8 w - - 0 1", false, true},  // of both colours
      {"8/8/4kn2/8/8/3KN3/8/8 w - - 0 1", false, true},
      {"8/8/4k3/8/8/3KNN2/8/8 w - - 0 1", false, true},
      {"8/8/4k3/8/8/3KP3/8/8 w - - 0 1", false, false},
      {"8/8/4k3/8/8/R2K4/8/8 w - - 0 1", false, true},
      {"8/8/4k3/8/8/R2K4/8/8 b - - 0 1", false, false},
  };
  for (const Case& c : cases) {
    const Board board = from_fen(c.fen);
    EXPECT_EQ(dead_position(board), c.dead) << c.fen;
    EXPECT_EQ(has_pieces(board, board.side_to_move), c.pieces) << c.fen;
  }
}

}  // namespace
