// The move generator and the legality tests: the order of the initial moves, the priority class
// of each kind of move, castling, en passant, pins and checks, and is_legal_move.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/board.h"
#include "board/make_move.h"
#include "board/squares.h"
#include "movegen/fen.h"
#include "movegen/generator.h"
#include "movegen/killers.h"
#include "movegen/move_list.h"
#include "tests/support/test_support.h"
#include "tools/perft_count.h"

namespace {

using test_support::fixture_from_fen;
using test_support::from_fen;
using test_support::pool_size;
using test_support::sq;

// Four characters such as "e2e4", the same form as the moves in the case tables, so names compare
// as plain strings. A promotion has no suffix: a pawn reaching the last rank is just "a7a8".
std::string move_name(const Move_elem& move) {
  return square_name(move.from) + square_name(move.to);
}

// The generated list as move names, in list order; the list is freed.
std::vector<std::string> generated(Board& board) {
  // generator_state is shared by all the tests and keeps what the previous one left. Level 0 gives
  // the plain classes, and class_of leaves the killers pointer null, so the level has to be 0
  // before generating.
  generator_state.killer_ply = 0;
  Move_elem* moves = generate_moves(board);
  std::vector<std::string> names;
  for (Move_elem* m = moves; m != nullptr; m = m->next) names.push_back(move_name(*m));
  // The names are copies, so the records can go back to the pool here and callers have nothing to
  // free.
  free_move_list(moves);
  return names;
}

// For tests where the order of the list doesn't matter. A set also merges repeated names, so a
// move generated twice can't be noticed through this function.
std::set<std::string> generated_set(Board& board) {
  std::vector<std::string> names = generated(board);
  return {names.begin(), names.end()};
}

// The moves of the piece on one square, as a set.
std::set<std::string> moves_from(Board& board, const char* square) {
  std::set<std::string> result;
  // The first two characters of a name are its from-square. The whole side is generated and then
  // filtered, so a piece without moves gives an empty set.
  for (const std::string& name : generated(board))
    if (name.compare(0, 2, square) == 0) result.insert(name);
  return result;
}

// The count in a set is 0 or 1, so this is a plain membership test.
bool offers(Board& board, const char* move) { return generated_set(board).count(move) == 1; }

// Class (1..5) that add_move gives the move, or 0 when it makes no record; `killer_level` > 0
// records the move as a killer of that level first.
int class_of(Board& board, const char* move, int killer_level = 0) {
  // sq reads the square at the start of the text it is given. For "e3d5" the first call yields e3,
  // and the second, two characters further on, yields d5.
  int16_t from = sq(move), to = sq(move + 2);
  // A fresh table for each call, so a killer recorded for one case can't affect the next.
  // generator_state points to this local only until the pointer is cleared below, after add_move.
  Killer_table killers;
  generator_state.killers = &killers;
  if (killer_level != 0) {
    // Built on the stack and not taken from the pool, so preparing a killer doesn't disturb the
    // pool counts that some tests compare.
    Move_elem killer{from, to, 0, nullptr, nullptr};
    killers.update(killer_level, killer);
  }
  // A head that is set after add_move must come from this call, so all of them start null. A
  // leftover head would be reported as the class of the wrong move.
  for (Move_elem*& head : generator_state.priority_lists) head = nullptr;
  // add_move is called here without generate_moves around it, so the mask of enemy pieces, the
  // from-square and the killer level are put in place by hand.
  generator_state.opponent_mask = side_masks(board.side_to_move).opponent;
  generator_state.current_from = from;
  // The level the killer was stored under, so the test of the current level finds it. With 0 the
  // plain class results.
  generator_state.killer_ply = killer_level;
  add_move(board, from, to);
  generator_state.killer_ply = 0;
  // The table dies when this function returns, so the shared state must not keep its address.
  generator_state.killers = nullptr;
  int found = 0;
  // The lists are indexed from 0 and the classes from 1: a record found in priority_lists[2] is
  // reported as class 3.
  for (int i = 0; i < 5; ++i)
    if (generator_state.priority_lists[i] != nullptr) {
      // Fails when a second list is filled too, since `found` then already holds the first class.
      EXPECT_EQ(found, 0) << "one move went into two classes";
      found = i + 1;
      free_move_list(generator_state.priority_lists[i]);
      generator_state.priority_lists[i] = nullptr;
    }
  // Still 0 when all five lists stayed empty, which is how a refused candidate shows.
  return found;
}

// ---- Order of the list.

TEST(GenerateMoves, InitialPositionInItsExactOrder) {
  Board board;
  set_initial_position(board);
  // All twenty moves are class 3, so this is one class list read from its front, where the last
  // generated move stands. The pieces therefore run backwards, from the h-pawn to the a-pawn and
  // then from the g1 knight to the b1 knight.
  const std::vector<std::string> expected = {"h2h3", "h2h4", "g2g3", "g2g4", "f2f3", "f2f4", "e2e3",
                                             "e2e4", "d2d3", "d2d4", "c2c3", "c2c4", "b2b3", "b2b4",
                                             "a2a3", "a2a4", "g1h3", "g1f3", "b1c3", "b1a3"};
  EXPECT_EQ(generated(board), expected);
  // Confirms that the order above comes from a single class and not from several lists joined
  // together.
  for (const std::string& move : expected) EXPECT_EQ(class_of(board, move.c_str()), 3) << move;
}

// Small positions whose whole list is known: pieces in list order, directions in table order,
// castling after the king's steps (queen's side first), each class reversed, class 1 first.
TEST(GenerateMoves, SmallPositionsInTheirExactOrder) {
  struct Order_case {
    const char* name;
    const char* fen;
    // A vector and not a set, because the order is what these cases check.
    std::vector<std::string> moves;
  };
  // In the second case e1c1 is generated before e1g1, and the reversal puts e1g1 in front; both
  // are class 2 and lead the list. In the third case d8d1 and d8d2 enter squares next to the white
  // king and are class 5. The black king's steps share that class and come before them, because
  // the king is generated after the queen and the class list is reversed.
  const Order_case cases[] = {
      {"knight and king",
       "4k3/8/8/8/3N4/8/8/K7 w - - 0 1",
       {"d4f5", "d4e6", "d4c6", "d4e2", "d4f3", "d4b5", "d4b3", "d4c2", "a1b1", "a1b2", "a1a2"}},
      {"rooks, pawns and both castlings",
       "4k3/8/8/8/8/8/P6P/R3K2R w KQ - 0 1",
       {"e1g1", "e1c1", "h2h3", "h2h4", "a2a3", "a2a4", "h1f1", "h1g1", "a1d1", "a1c1", "a1b1",
        "e1f1", "e1f2", "e1e2", "e1d2", "e1d1"}},
      {"black queen: diagonals before lines",
       "3qk3/8/8/8/8/8/8/4K3 b - - 0 1",
       {"d8d3", "d8d4", "d8d5", "d8d6", "d8d7", "d8h4", "d8g5", "d8f6", "d8e7", "d8a5", "d8b6",
        "d8c7", "d8a8", "d8b8", "d8c8", "e8e7", "e8f7", "e8f8", "e8d7", "d8d1", "d8d2"}},
  };
  for (const Order_case& c : cases) {
    Board board = from_fen(c.fen);
    EXPECT_EQ(generated(board), c.moves) << c.name;
  }
}

TEST(GenerateMoves, BoardIsUnchangedAndEveryRecordComesFromThePool) {
  Board board = from_fen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  Board before;
  // A byte copy takes any padding along as well, which an ordinary copy need not do. Without that
  // the memcmp below could report a difference in bytes that mean nothing.
  std::memcpy(static_cast<void*>(&before), &board, sizeof(Board));
  Move_elem* moves = generate_moves(board);
  EXPECT_EQ(std::memcmp(static_cast<const void*>(&before), &board, sizeof(Board)), 0);
  int n = 0;
  for (Move_elem* m = moves; m != nullptr; m = m->next, ++n) {
    // A record from the pool still has the value of its last use, since new_move clears only
    // `replies`. A zero here therefore means that the generator has set the value itself.
    EXPECT_EQ(m->value, 0);
    EXPECT_EQ(m->replies, nullptr);
  }
  // The number of legal moves in this well-known test position.
  EXPECT_EQ(n, 48);
  // Measured while the 48 records are in use, so freeing them must raise the count by exactly 48.
  int pool = pool_size();
  free_move_list(moves);
  EXPECT_EQ(pool_size(), pool + 48);
  // The next generation takes its records from the pool.
  moves = generate_moves(board);
  // Back at the level of the first generation: the second one took 48 records net, and no refused
  // candidate kept one.
  EXPECT_EQ(pool_size(), pool);
  free_move_list(moves);
}

// In every list the classes never decrease, and within a class the pieces come in the reverse of
// their piece-list order (each class list is built by pushing on its front).
TEST(GenerateMoves, ListIsJoinedByClassEachInReverseGenerationOrder) {
  const char* const fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
      "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
  };
  for (const char* fen : fens) {
    Board board = from_fen(fen);
    std::vector<std::string> names = generated(board);
    int side = board.side_to_move;
    // Finds the slot in the side's piece list that holds the from-square of a move. sq looks only
    // at the first square of the name, so the full move name can be passed.
    auto list_index = [&](const std::string& name) {
      for (int i = 0; i < 16; ++i)
        if (board.piece_locations[side][i] == sq(name.c_str())) return i;
      return -1;
    };
    // Start values that let the first move pass: 0 is below every class, and 99 is above the slots
    // 0 to 15.
    int last_class = 0, last_index = 99;
    for (const std::string& name : names) {
      // The class is worked out again by a separate add_move call without killers, the same
      // conditions under which the list was generated.
      int c = class_of(board, name.c_str());
      ASSERT_GE(c, last_class) << fen << ": " << name;
      // Slots fall only within one class. A new class starts again with the piece generated last,
      // so the limit is lifted.
      if (c != last_class) last_index = 99;
      int index = list_index(name);
      // Equal slots are allowed because one piece can have several moves in the same class, and
      // these stand next to each other.
      ASSERT_LE(index, last_index) << fen << ": " << name << " in class " << c;
      last_class = c;
      last_index = index;
    }
  }
}

// ---- Priority classes.

struct Class_case {
  // Used only as the failure text; both squares are read from `move`.
  const char* name;
  const char* fen;
  const char* move;
  int plain;   // class without the killer test
  int killer;  // class when the move is a killer of the level
};

// A lower class stands earlier in the list. The two even exchanges differ only in the bishop on
// a2: with one attacker against the one defending pawn c6 the class is 1, with two attackers it is
// 2. As a killer, a move of class 1 stays there, and one of class 2 or 3 rises by one. Class 4
// rises by two except for the outnumbered capture, and class 5 by one except for the king's step,
// which goes from 5 to 3.
const Class_case class_cases[] = {
    {"capture of an undefended piece", "4k3/8/8/3p4/8/4N3/8/4K3 w - - 0 1", "e3d5", 2, 1},
    {"winning capture of a defended piece", "4k3/8/2p5/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 2, 1},
    {"even exchange, defended as often as attacked", "4k3/8/2p5/3b4/8/4N3/8/4K3 w - - 0 1", "e3d5",
     1, 1},
    {"even exchange, more attackers", "4k3/8/2p5/3b4/8/4N3/B7/4K3 w - - 0 1", "e3d5", 2, 1},
    {"dearer capture, no other attacker", "4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", 5, 4},
    {"dearer capture, outnumbered", "4k3/8/2p1p3/3p4/1N6/8/8/3RK3 w - - 0 1", "d1d5", 4, 3},
    {"dearer capture, the exchange loses", "4k3/8/2p5/3p4/8/4N3/8/3QK3 w - - 0 1", "d1d5", 3, 2},
    {"dearer capture, the exchange pays", "q3k3/8/8/3n4/8/8/B7/3RK3 w - - 0 1", "d1d5", 1, 1},
    {"black dearer capture, no other attacker", "3qk3/8/8/3P4/2P5/8/8/4K3 b - - 0 1", "d8d5", 5, 4},
    {"move into attack, no other defender", "4k3/8/8/8/3p4/8/8/1N2K3 w - - 0 1", "b1c3", 5, 4},
    {"move into attack by a cheaper piece", "4k3/8/8/5n2/8/4P3/8/3QK3 w - - 0 1", "d1d4", 5, 4},
    {"escape of an undefended piece", "4k3/8/8/4p3/3N4/8/8/4K3 w - - 0 1", "d4b3", 3, 2},
    {"escape from a cheaper attacker", "4k3/8/8/4p3/3N4/2P5/8/4K3 w - - 0 1", "d4b3", 3, 2},
    {"no escape: defended, attacker not cheaper", "4k3/6b1/8/8/3N4/2P5/8/4K3 w - - 0 1", "d4b3", 4,
     2},
    {"castling", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", 2, 1},
    {"other king move", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1e2", 5, 3},
    {"advancing move", "4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", "b1c3", 3, 2},
    {"black advancing move", "1n2k3/8/8/8/8/8/8/4K3 b - - 0 1", "b8c6", 3, 2},
    {"retreat", "4k3/8/8/8/8/2N5/8/4K3 w - - 0 1", "c3b1", 4, 2},
    {"sideways rook move", "4k3/8/8/8/8/R7/8/4K3 w - - 0 1", "a3h3", 4, 2},
    {"pawn to the last rank", "4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8", 4, 2},
    {"en passant is classed as a move to an empty square", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
     "e5d6", 4, 2},
};

// Each position is classed three times: without a killer, with the move as a killer of the current
// level, and with the move as a killer of some other level. The third run must give the plain
// class again.
TEST(PriorityClasses, EachKindOfMoveGoesToItsClass) {
  for (const Class_case& c : class_cases) {
    Board board = from_fen(c.fen);
    EXPECT_EQ(class_of(board, c.move), c.plain) << c.name;
    EXPECT_EQ(class_of(board, c.move, 3), c.killer) << c.name << " (killer)";
    // The killer test asks only the row of the current level.
    Killer_table killers;
    Move_elem killer{sq(c.move), sq(c.move + 2), 0, nullptr, nullptr};
    // Stored under level 5 while the generator is told it is at level 3, so the move is in the
    // table but in a row that must not be consulted.
    killers.update(5, killer);
    generator_state.killers = &killers;
    generator_state.killer_ply = 3;
    for (Move_elem*& head : generator_state.priority_lists) head = nullptr;
    generator_state.opponent_mask = side_masks(board.side_to_move).opponent;
    generator_state.current_from = sq(c.move);
    add_move(board, sq(c.move), sq(c.move + 2));
    generator_state.killer_ply = 0;
    generator_state.killers = nullptr;
    // Only the plain class is looked up, at index class minus one. A match in the wrong row would
    // put the record into another list and leave this one empty, except for the rows where both
    // classes are 1.
    EXPECT_NE(generator_state.priority_lists[c.plain - 1], nullptr)
        << c.name << " (killer of another level)";
    // The loop variable is a reference so that the null reaches the array itself; a copy would
    // leave heads pointing to freed records. Empty lists need no test, since free_move_list
    // accepts null.
    for (Move_elem*& head : generator_state.priority_lists) {
      free_move_list(head);
      head = nullptr;
    }
  }
}

TEST(PriorityClasses, KillersComeFirstInTheirNewClass) {
  // Retreats are class 4, or class 2 as killers: ahead of the advancing (class 3) moves.
  Board board = from_fen("4k3/8/8/8/8/2N5/8/4K3 w - - 0 1");
  Killer_table killers;
  Move_elem killer{sq("c3"), sq("b1"), 0, nullptr, nullptr};
  killers.update(2, killer);
  generator_state.killers = &killers;
  generator_state.killer_ply = 2;
  // Called directly because generated() would first put the killer level back to 0.
  Move_elem* moves = generate_moves(board);
  generator_state.killer_ply = 0;
  generator_state.killers = nullptr;
  // Stops the test here if there is no list, as the next check dereferences the first record.
  ASSERT_NE(moves, nullptr);
  EXPECT_EQ(move_name(*moves), "c3b1");
  free_move_list(moves);
}

TEST(PriorityClasses, IllegalCandidateGetsNoRecord) {
  Board board = from_fen("4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1");  // the knight is pinned
  int pool = pool_size();
  // The knight shields e1 from the rook on e7, and a jump to c3 would open the file.
  EXPECT_EQ(class_of(board, "e2c3"), 0);
  // The count may grow, when a record is made while the pool is empty and then given back, but it
  // must not shrink: that would mean the refused move kept a record.
  EXPECT_GE(pool_size(), pool);
}

// ---- Castling.

struct Castling_case {
  const char* name;
  const char* fen;
  // Castling is written as the king's own step of two squares; the rook is not mentioned.
  const char* move;
  // Expected both from the generated list and from is_legal_move.
  bool offered;
};

// What counts is the king's path: its own square, the one it crosses and the one it reaches. A
// rook on f8 covers f1 and so stops e1g1, but e1c1 passes over d1 and c1 and stays possible. On
// the queen's side b1 must be empty for the rook, yet it may be attacked because the king never
// stands there.
const Castling_case castling_cases[] = {
    {"king's side, free and safe", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", true},
    {"queen's side, free and safe", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", true},
    {"black king's side", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", true},
    {"black queen's side", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", true},
    {"no right", "r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "e1g1", false},
    {"king in check", "r3k2r/8/8/8/8/8/4q3/R3K2R w KQkq - 0 1", "e1g1", false},
    {"king in check, queen's side", "r3k2r/8/8/8/8/8/4q3/R3K2R w KQkq - 0 1", "e1c1", false},
    {"f1 attacked", "r3kr2/8/8/8/8/8/8/R3K2R w KQq - 0 1", "e1g1", false},
    {"f1 attacked, queen's side still free", "r3kr2/8/8/8/8/8/8/R3K2R w KQq - 0 1", "e1c1", true},
    {"g1 attacked", "r3k1r1/8/8/8/8/8/8/R3K2R w KQq - 0 1", "e1g1", false},
    {"h1 attacked is fine", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", true},
    {"f1 occupied", "r3k2r/8/8/8/8/8/8/R3KB1R w KQkq - 0 1", "e1g1", false},
    {"g1 occupied", "r3k2r/8/8/8/8/8/8/R3K1NR w KQkq - 0 1", "e1g1", false},
    {"d1 attacked", "r2rk3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", false},
    {"c1 attacked", "r1r1k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", false},
    {"b1 attacked is fine", "rr2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", true},
    {"b1 occupied", "r3k2r/8/8/8/8/8/8/RN2K2R w KQkq - 0 1", "e1c1", false},
    {"c1 occupied", "r3k2r/8/8/8/8/8/8/R1B1K2R w KQkq - 0 1", "e1c1", false},
    {"d1 occupied", "r3k2r/8/8/8/8/8/8/R2QK2R w KQkq - 0 1", "e1c1", false},
    {"black: b8 attacked is fine", "r3k2r/8/8/8/8/8/8/1R2K2R b Kkq - 0 1", "e8c8", true},
    {"black: d8 attacked", "r3k2r/8/8/8/8/8/8/3RK2R b Kkq - 0 1", "e8c8", false},
    {"black: f8 attacked by a pawn", "r3k2r/6P1/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", false},
    {"black: c8 attacked by a bishop", "r3k2r/8/8/8/6B1/8/8/R3K2R b KQkq - 0 1", "e8c8", false},
    {"black: king's side untouched by that bishop", "r3k2r/8/8/8/6B1/8/8/R3K2R b KQkq - 0 1",
     "e8g8", true},
};

TEST(Castling, OfferedOnlyWithTheRightAFreePathAndSafeSquares) {
  for (const Castling_case& c : castling_cases) {
    Board board = from_fen(c.fen);
    EXPECT_EQ(offers(board, c.move), c.offered) << c.name;
    EXPECT_EQ(is_legal_move(board, sq(c.move), sq(c.move + 2)), c.offered ? 1 : 0) << c.name;
  }
}

// ---- En passant.

TEST(EnPassant, OfferedOnlyRightAfterTheDoubleStep) {
  Board board;
  set_initial_position(board);
  // The position is reached by playing moves and not from a FEN, so the chance to capture has to
  // come from make_move handling d7d5.
  for (const char* move : {"e2e4", "a7a6", "e4e5", "d7d5"}) {
    Move_elem elem{sq(move), sq(move + 2), 0, nullptr, nullptr};
    make_move(board, elem);
  }
  // Copied while the capture is still possible. One more move by each side is played on the copy,
  // so White is to move again but the chance has passed.
  Board later = board;
  EXPECT_TRUE(offers(board, "e5d6"));
  EXPECT_EQ(is_legal_move(board, sq("e5"), sq("d6")), 1);
  for (const char* move : {"g1f3", "a6a5"}) {
    Move_elem elem{sq(move), sq(move + 2), 0, nullptr, nullptr};
    make_move(later, elem);
  }
  EXPECT_FALSE(offers(later, "e5d6"));
  EXPECT_EQ(is_legal_move(later, sq("e5"), sq("d6")), 0);
  // A single step next to the pawn gives nothing either.
  Board single = from_fen("4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1");
  Move_elem step{sq("d7"), sq("d6"), 0, nullptr, nullptr};
  make_move(single, step);
  Move_elem step2{sq("d6"), sq("d5"), 0, nullptr, nullptr};
  // White's move between the two black steps. It is declared last but played second.
  Move_elem wait{sq("e1"), sq("e2"), 0, nullptr, nullptr};
  make_move(single, wait);
  make_move(single, step2);
  // The pawns stand side by side just as after d7d5; only the way the black pawn got there
  // differs.
  EXPECT_FALSE(offers(single, "e5d6"));
}

TEST(EnPassant, BothDirectionsForBothColours) {
  struct Ep_case {
    // The side to move is the one making the double step; make_move then passes the turn to the
    // side that captures.
    const char* fen;
    const char* double_step;
    const char* capture;
  };
  // The last two rows work at the edge of the board, where a pawn has only one capturing direction
  // or lands on the outermost file.
  const Ep_case cases[] = {
      {"4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1", "d7d5", "e5d6"},  // white takes towards a
      {"4k3/5p2/8/4P3/8/8/8/4K3 b - - 0 1", "f7f5", "e5f6"},  // white takes towards h
      {"4k3/8/8/8/3p4/8/2P5/4K3 w - - 0 1", "c2c4", "d4c3"},  // black takes towards a
      {"4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1", "e2e4", "d4e3"},  // black takes towards h
      {"4k3/1p6/8/P7/8/8/8/4K3 b - - 0 1", "b7b5", "a5b6"},   // from the a-file
      {"4k3/8/8/8/6p1/8/7P/4K3 w - - 0 1", "h2h4", "g4h3"},   // onto the h-file
  };
  for (const Ep_case& c : cases) {
    Board board = from_fen(c.fen);
    Move_elem elem{sq(c.double_step), sq(c.double_step + 2), 0, nullptr, nullptr};
    make_move(board, elem);
    EXPECT_TRUE(offers(board, c.capture)) << c.double_step << " " << c.capture;
  }
}

TEST(EnPassant, LegalityLooksAtThePawnThatIsTaken) {
  struct Ep_legal_case {
    const char* name;
    const char* fen;
    // Usually an en passant capture, but one row holds the plain step e5e6 to contrast with the
    // capture from the same position.
    const char* capture;
    bool legal;
  };
  // In the first row the king on a5 and the rook on h5 have two pawns between them, so neither is
  // pinned alone. Taking on c6 empties b5 and c5 together and opens the rank. In the third row the
  // pawn on d5 gives check to e4, and the capture ends it although the capturing pawn lands on d6
  // and not on the checking pawn's square.
  const Ep_legal_case cases[] = {
      {"both pawns leave the rank between king and rook", "8/8/8/KPp4r/8/8/8/4k3 w - c6 0 1",
       "b5c6", false},
      {"black: both pawns leave the rank", "8/8/8/8/R2Pp2k/8/8/4K3 b - d3 0 1", "e4d3", false},
      {"taking the pawn that gives check", "8/8/8/3pP3/4K3/8/8/k7 w - d6 0 1", "e5d6", true},
      {"the taken pawn shielded the king on a diagonal", "7k/5b2/8/3pP3/8/8/K7/8 w - d6 0 1",
       "e5d6", false},
      {"the capturing pawn stays on the line of its pin", "7k/2b5/8/3pP3/5K2/8/8/8 w - d6 0 1",
       "e5d6", true},
      {"the pinned pawn may not step off that line", "7k/2b5/8/3pP3/5K2/8/8/8 w - d6 0 1", "e5e6",
       false},
      {"a rook behind the pawn taken, king elsewhere", "4k3/8/8/r2pP3/8/8/8/4K3 w - d6 0 1", "e5d6",
       true},
  };
  for (const Ep_legal_case& c : cases) {
    Board board = from_fen(c.fen);
    EXPECT_EQ(offers(board, c.capture), c.legal) << c.name;
    EXPECT_EQ(is_legal_move(board, sq(c.capture), sq(c.capture + 2)), c.legal ? 1 : 0) << c.name;
  }
}

// ---- Pins and checks.

TEST(Legality, PinnedPieceMovesOnlyAlongItsLine) {
  struct Pin_case {
    const char* name;
    const char* fen;
    const char* piece;
    // The complete set for this one piece, so both a missing and an extra move fail; an empty set
    // means that the piece can't move at all.
    std::set<std::string> moves;
  };
  // The file pin of the pawn leaves e2e3 and e2e4 but rules out the capture on d3. In the diagonal
  // pin it is the other way round: the advances leave the line d1-e2-f3, and only taking the
  // bishop on f3 stays on it. The knight attacked from h2 keeps all its moves, because its king on
  // e1 is not on that rank.
  const Pin_case cases[] = {
      {"rook pinned on a file",
       "4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1",
       "e2",
       {"e2e3", "e2e4", "e2e5", "e2e6", "e2e7", "e2e8"}},
      {"rook pinned on a rank",
       "6k1/8/8/8/K2R3r/8/8/8 w - - 0 1",
       "d4",
       {"d4b4", "d4c4", "d4e4", "d4f4", "d4g4", "d4h4"}},
      {"bishop pinned on a diagonal",
       "6k1/8/5q2/8/8/2B5/8/K7 w - - 0 1",
       "c3",
       {"c3b2", "c3d4", "c3e5", "c3f6"}},
      {"bishop pinned on a file", "4r1k1/8/8/8/8/8/4B3/4K3 w - - 0 1", "e2", {}},
      {"knight attacked along a rank that misses the king",
       "6k1/8/8/8/8/8/4N2r/4K3 w - - 0 1",
       "e2",
       {"e2c1", "e2c3", "e2d4", "e2f4", "e2g3", "e2g1"}},
      {"knight pinned on the file", "4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1", "e2", {}},
      {"pawn pinned on the file may advance",
       "4r1k1/8/8/8/8/3p4/4P3/4K3 w - - 0 1",
       "e2",
       {"e2e3", "e2e4"}},
      {"pawn pinned on a diagonal may take the pinner",
       "6k1/8/8/8/8/5b2/4P3/3K4 w - - 0 1",
       "e2",
       {"e2f3"}},
      {"black queen pinned on a diagonal",
       "8/8/1k6/2q5/8/8/8/4K1B1 b - - 0 1",
       "c5",
       {"c5d4", "c5e3", "c5f2", "c5g1"}},
  };
  for (const Pin_case& c : cases) {
    Board board = from_fen(c.fen);
    EXPECT_EQ(moves_from(board, c.piece), c.moves) << c.name;
  }
}

TEST(Legality, InCheckOnlyMovesThatEndTheCheck) {
  struct Check_case {
    const char* name;
    const char* fen;
    // All moves of the side, not just the king's.
    std::set<std::string> moves;
  };
  // The first row keeps both castling rights, yet neither castling may appear while the king is in
  // check. In the double check the knight could take the rook on a1 or block the bishop on d2, but
  // each of these answers only one of the two checks.
  const Check_case cases[] = {
      // Knight check: king steps to safe squares or the knight is taken; nothing else.
      {"knight check", "4k3/8/8/8/8/3n4/P7/R3K2R w KQ - 0 1", {"e1d2", "e1e2", "e1f1", "e1d1"}},
      {"knight check, the knight can be taken",
       "4k3/8/8/8/8/5n2/6P1/4K3 w - - 0 1",
       {"g2f3", "e1d1", "e1e2", "e1f1", "e1f2"}},  // d2 is the knight's too
      // The king may not step back along the checking rook's line.
      {"rook check along the file",
       "4r1k1/8/8/8/8/8/8/4K3 w - - 0 1",
       {"e1d1", "e1d2", "e1f1", "e1f2"}},
      {"rook check, block or take",
       "4r1k1/8/8/8/8/8/3B4/R3K3 w - - 0 1",
       {"d2e3", "e1d1", "e1f1", "e1f2"}},  // the rook a1 cannot reach the e-file; d2e3 blocks
      {"double check: only the king moves", "4k3/8/8/8/1b6/1N6/8/r3K3 w - - 0 1", {"e1e2", "e1f2"}},
  };
  for (const Check_case& c : cases) {
    Board board = from_fen(c.fen);
    EXPECT_EQ(generated_set(board), c.moves) << c.name;
  }
}

// Checkmate and stalemate give the same null, so a caller has to test for check itself to tell
// them apart.
TEST(Legality, NoLegalMoveGivesNull) {
  for (const char* fen : {
           "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",  // checkmate
           "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",                                 // stalemate
           "k7/P7/K7/8/8/8/8/8 b - - 0 1",                                   // stalemate by a pawn
       }) {
    Board board = from_fen(fen);
    // generate_moves is called directly here, so the reset that generated() does has to be
    // repeated.
    generator_state.killer_ply = 0;
    EXPECT_EQ(generate_moves(board), nullptr) << fen;
  }
}

TEST(Legality, SquareAttackedAgreesWithTheAttackMaps) {
  for (const char* fen : {
           "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
           "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
           "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
           "4r3/4q3/8/1b6/3k4/8/2N5/RQ2K3 w - - 0 1",
       }) {
    Board board = fixture_from_fen(fen);
    for (int file = 1; file <= 8; ++file)
      for (int rank = 1; rank <= 8; ++rank) {
        // Files and ranks count from 1, so the two loops cover all 64 squares, occupied ones
        // included.
        int16_t square = make_square(file, rank);
        // square_attacked takes the square before the side and attack_count the side before the
        // square. Both are integers, so a swap would compile. The count is reduced to 1 or 0
        // because square_attacked answers only yes or no.
        for (int side = 0; side < 2; ++side)
          EXPECT_EQ(square_attacked(board, square, side),
                    attack_count(board, side, square) > 0 ? 1 : 0)
              << fen << " " << square_name(square) << " side " << side;
      }
  }
}

// ---- is_legal_move.

TEST(IsLegalMove, RefusalsAndAcceptances) {
  struct Legal_case {
    const char* name;
    const char* fen;
    const char* move;
    // is_legal_move returns an int: 1 for legal and 0 for refused.
    int expected;
  };
  const char* const kiwipete =
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
  // These are free from-to pairs, not generated moves, so the function must also refuse an empty
  // from-square, a piece of the wrong colour and steps the piece can't make. The rook captures
  // show both outcomes: on d2 the king would be taken by the rook on e2, while the lone rook on e2
  // can be captured.
  const Legal_case cases[] = {
      {"empty from-square", kiwipete, "e3e4", 0},
      {"opponent's piece", kiwipete, "a8b8", 0},
      {"square out of the piece's reach", kiwipete, "e5e7", 0},
      {"own piece on the to-square", kiwipete, "d2c3", 0},
      {"pawn straight onto a piece", kiwipete, "e4e5", 0},
      {"ordinary move", kiwipete, "e5f7", 1},
      {"castling with the right and safe squares", kiwipete, "e1g1", 1},
      {"king step to a safe square", kiwipete, "e1f1", 1},
      {"king into an attacked square", "4k3/8/8/8/8/8/r7/4K3 w - - 0 1", "e1e2", 0},
      {"king beside the attacked rank", "4k3/8/8/8/8/8/r7/4K3 w - - 0 1", "e1d1", 1},
      {"pawn capture", kiwipete, "d5e6", 1},
      {"double step", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4", 1},
      {"triple step", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e5", 0},
      {"backwards pawn", "4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", "e4e3", 0},
      {"black piece when White is to move",
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e7e5", 0},
      {"pinned piece leaving its line", "4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1", "e2d2", 0},
      {"pinned piece along its line", "4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1", "e2e8", 1},
      {"king into a rook's line through its own square", "4r1k1/8/8/8/8/8/8/4K3 w - - 0 1", "e1e2",
       0},
      {"move that ignores a check", "4r1k1/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a2", 0},
      {"castling through an attacked square", "r3kr2/8/8/8/8/8/8/R3K2R w KQq - 0 1", "e1g1", 0},
      {"castling out of check", "r3k2r/8/8/8/8/8/4q3/R3K2R w KQkq - 0 1", "e1c1", 0},
      {"king capturing a defended piece", "4k3/8/8/8/8/8/3rr3/4K3 w - - 0 1", "e1d2", 0},
      {"king capturing an undefended piece", "4k3/8/8/8/8/8/4r3/4K3 w - - 0 1", "e1e2", 1},
      {"promotion", "4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8", 1},
  };
  for (const Legal_case& c : cases) {
    Board board = from_fen(c.fen);
    Board before;
    // As above, a byte copy: the question must leave the position exactly as it was, whether the
    // answer is yes or no.
    std::memcpy(static_cast<void*>(&before), &board, sizeof(Board));
    int pool = pool_size();
    EXPECT_EQ(is_legal_move(board, sq(c.move), sq(c.move + 2)), c.expected) << c.name;
    EXPECT_EQ(std::memcmp(static_cast<const void*>(&before), &board, sizeof(Board)), 0) << c.name;
    EXPECT_GE(pool_size(), pool) << c.name << ": a record was kept";
  }
}

// is_legal_move says yes to exactly the generated moves, for every from-to pair of the side.
TEST(IsLegalMove, AgreesWithTheGeneratorOnEveryPair) {
  for (const char* fen : {
           "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
           "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
           "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
           "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
           "8/8/8/KPp4r/8/8/8/4k3 w - c6 0 1",
       }) {
    Board board = from_fen(fen);
    // Generated once for each position; the pairs below are only looked up in it.
    std::set<std::string> legal = generated_set(board);
    for (int from_file = 1; from_file <= 8; ++from_file)
      for (int from_rank = 1; from_rank <= 8; ++from_rank)
        for (int to_file = 1; to_file <= 8; ++to_file)
          for (int to_rank = 1; to_rank <= 8; ++to_rank) {
            // 64 times 64 pairs, or 4096 calls for a position, including those where both squares
            // are the same. All use the same board, so the answers also depend on each call
            // leaving it intact.
            int16_t from = make_square(from_file, from_rank), to = make_square(to_file, to_rank);
            std::string name = square_name(from) + square_name(to);
            // In the last position b5c6 is the telling pair: it has the form of an en passant
            // capture but must be refused, because it opens the rank to the king.
            EXPECT_EQ(is_legal_move(board, from, to), legal.count(name) ? 1 : 0)
                << fen << " " << name;
          }
  }
}

}  // namespace
