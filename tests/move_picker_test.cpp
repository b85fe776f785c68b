// The strong search's move picker on a table of positions (checks, promotions, en passant,
// castling on both wings, a position from random play): every legal move given exactly once, the
// table's move first whenever it is legal there and never when it is not, the stages in their
// order (good captures, killers, the counter move, quiet moves by history, bad captures), and the
// quiescence mode giving exactly the generator's captures, promotions and quiet checks, and the
// quiet moves the search has the picker skip left out exactly.  The legality test of a move from
// elsewhere agrees with the generator on every pair of squares.
#include "search/move_picker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "board/attacks.h"
#include "board/exchange.h"
#include "board/make_move.h"
#include "board/zobrist.h"
#include "movegen/fen.h"
#include "movegen/move_array.h"

namespace {

using namespace strong;

const char* const POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    // Castling on both wings for both sides, with captures and pins about.
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
    // En passant, one of them leaving the king open along the rank.
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "8/8/8/K1pP3r/8/8/8/4k3 w - c6 0 1",
    // Promotions, by a step and by captures.
    "1r2k3/P1P5/8/8/8/8/1p5p/4K1R1 w - - 0 1",
    "1r2k3/P1P5/8/8/8/8/1p5p/4K1R1 b - - 0 1",
    // In check: a single check, a double check, a check that a capture or a block answers.
    "rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3",
    "4k3/8/8/8/8/5n2/8/r3K3 w - - 0 1",
    "3rk3/8/8/8/8/8/3P4/r2K4 w - - 0 1",
    "4k3/8/8/8/1b6/8/3P4/4K1N1 w - - 0 1",
    // Many captures, winning and losing.
    "r1bq1rk1/pp2nppp/2n1p3/2ppP3/3P4/P1PB1N2/2P2PPP/R1BQK2R w KQ - 0 8",
    "2rr3k/pp3pp1/1nnqbNQp/3pN3/2pP4/2P5/PPB4P/R4RK1 w - - 0 1",
};

Board board_of(const char* fen) {
  Board board;
  EXPECT_TRUE(read_fen(fen, board)) << fen;
  board.key = piece_key(board);
  return board;
}

// The positions of the table and some reached from them by random moves.
std::vector<Board> boards() {
  std::vector<Board> result;
  std::mt19937 random(7);
  for (const char* fen : POSITIONS) {
    Board board = board_of(fen);
    result.push_back(board);
    for (int ply = 0; ply < 12; ++ply) {
      Move_array moves;
      generate_legal_moves(board, moves);
      if (moves.count == 0) break;
      const Scored_move& m = moves.moves[random() % unsigned(moves.count)];
      make_move(board, Move_elem{m.from, m.to, 0, nullptr, nullptr});
      if (ply % 4 == 3) result.push_back(board);
    }
  }
  return result;
}

std::vector<std::pair<int16_t, int16_t>> moves_of(const Move_array& list) {
  std::vector<std::pair<int16_t, int16_t>> moves;
  for (int i = 0; i < list.count; ++i) moves.emplace_back(list.moves[i].from, list.moves[i].to);
  std::sort(moves.begin(), moves.end());
  return moves;
}

bool contains(const Move_array& list, int16_t from, int16_t to) {
  for (int i = 0; i < list.count; ++i)
    if (list.moves[i].from == from && list.moves[i].to == to) return true;
  return false;
}

// Histories filled with values that differ from move to move.
struct Histories {
  int main[64][64];
  int16_t continuation[2][PIECE_TO];
  explicit Histories(unsigned seed) {
    std::mt19937 random(seed);
    for (auto& row : main)
      for (int& h : row) h = int(random() % 20001) - 10000;
    for (auto& row : continuation)
      for (int16_t& h : row) h = int16_t(int(random() % 8001) - 4000);
  }
};

struct Given {
  std::vector<Picked_move> moves;
  std::vector<int> histories;
};

Given pick_all(Board& board, const Picker_input& input, bool quiescence = false,
               bool checks = false) {
  Move_picker picker(board, input, quiescence, checks);
  Given given;
  for (Picked_move m; picker.next(m);) {
    given.moves.push_back(m);
    given.histories.push_back(picker.history());
  }
  return given;
}

std::vector<std::pair<int16_t, int16_t>> sorted_moves(const Given& given) {
  std::vector<std::pair<int16_t, int16_t>> moves;
  for (const Picked_move& m : given.moves) moves.emplace_back(m.from, m.to);
  std::sort(moves.begin(), moves.end());
  return moves;
}

int history_of(const Board& board, const Histories& h, int16_t from, int16_t to) {
  const int index = piece_to_index(board.squares[from], to);
  return h.main[bit_of(from)][bit_of(to)] + h.continuation[0][index] + h.continuation[1][index];
}

// Every rule of the main order, on one position and one input.
void check_order(Board& board, const Picker_input& input, const Histories& h,
                 const std::string& what) {
  Move_array legal;
  generate_legal_moves(board, legal);
  const Given given = pick_all(board, input);
  ASSERT_EQ(sorted_moves(given), moves_of(legal)) << what;
  const bool table_legal = contains(legal, input.table_from, input.table_to);
  Pick_stage last = Pick_stage::TABLE;
  int last_history = 0;
  std::vector<std::pair<int16_t, int16_t>> killers_given;
  for (size_t i = 0; i < given.moves.size(); ++i) {
    const Picked_move& m = given.moves[i];
    const bool tactical = is_tactical(board, m.from, m.to);
    EXPECT_GE(int(m.stage), int(last)) << what << " move " << i;
    switch (m.stage) {
      case Pick_stage::TABLE:
        EXPECT_EQ(i, 0u) << what;
        EXPECT_TRUE(m.from == input.table_from && m.to == input.table_to) << what;
        break;
      case Pick_stage::GOOD_CAPTURE:
      case Pick_stage::BAD_CAPTURE:
        EXPECT_TRUE(tactical) << what << " move " << i;
        EXPECT_EQ(exchange_gain(board, m.from, m.to) >= 0, m.stage == Pick_stage::GOOD_CAPTURE)
            << what << " move " << i;
        break;
      case Pick_stage::KILLER:
        EXPECT_FALSE(tactical) << what;
        killers_given.emplace_back(m.from, m.to);
        break;
      case Pick_stage::COUNTER:
        EXPECT_FALSE(tactical) << what;
        EXPECT_TRUE(m.from == input.counter_from && m.to == input.counter_to) << what;
        break;
      case Pick_stage::QUIET:
        EXPECT_FALSE(tactical) << what;
        EXPECT_EQ(given.histories[i], history_of(board, h, m.from, m.to)) << what;
        if (last == Pick_stage::QUIET) {
          EXPECT_LE(given.histories[i], last_history) << what;
        }
        last_history = given.histories[i];
        break;
    }
    if (m.stage == Pick_stage::KILLER || m.stage == Pick_stage::COUNTER) {
      EXPECT_EQ(given.histories[i], history_of(board, h, m.from, m.to)) << what;
    }
    last = m.stage;
  }
  // The table's move first exactly when it is legal; each legal quiet killer and counter move
  // that is not the table's (or an earlier killer) in its stage.
  EXPECT_EQ(!given.moves.empty() && given.moves[0].stage == Pick_stage::TABLE, table_legal) << what;
  auto stage_of = [&](int16_t from, int16_t to) {
    for (const Picked_move& m : given.moves)
      if (m.from == from && m.to == to) return m.stage;
    return Pick_stage::TABLE;
  };
  // Legal, quiet and not the table's move.
  auto special = [&](int16_t from, int16_t to) {
    return contains(legal, from, to) && !is_tactical(board, from, to) &&
           !(table_legal && from == input.table_from && to == input.table_to);
  };
  const bool killer0 = special(input.killers[0][0], input.killers[0][1]);
  const bool killer1 =
      special(input.killers[1][0], input.killers[1][1]) &&
      !(input.killers[1][0] == input.killers[0][0] && input.killers[1][1] == input.killers[0][1]);
  std::vector<std::pair<int16_t, int16_t>> killers_expected;
  if (killer0) killers_expected.emplace_back(input.killers[0][0], input.killers[0][1]);
  if (killer1) killers_expected.emplace_back(input.killers[1][0], input.killers[1][1]);
  EXPECT_EQ(killers_given, killers_expected) << what;
  const bool counter_killer =
      (input.counter_from == input.killers[0][0] && input.counter_to == input.killers[0][1]) ||
      (input.counter_from == input.killers[1][0] && input.counter_to == input.killers[1][1]);
  if (special(input.counter_from, input.counter_to) && !counter_killer) {
    EXPECT_EQ(stage_of(input.counter_from, input.counter_to), Pick_stage::COUNTER) << what;
  }
}

Picker_input input_of(const Histories& h) {
  Picker_input input;
  input.history = h.main;
  input.continuation[0] = h.continuation[0];
  input.continuation[1] = h.continuation[1];
  return input;
}

// ---- The main order: with no statistics, with every legal move as the table's move and the
// quiet ones as killers and counter moves, and with moves from nowhere (a hash collision's, off
// the board, of the other side, a capture as a killer, one move in several roles).
TEST(MovePicker, GivesEveryLegalMoveOnceInStageOrder) {
  int index = 0;
  for (Board board : boards()) {
    const Histories h(unsigned(++index));
    const std::string what = write_fen(board);
    Move_array legal;
    generate_legal_moves(board, legal);
    check_order(board, input_of(h), h, what + " (nothing known)");
    std::vector<Scored_move> quiets;
    for (int i = 0; i < legal.count; ++i)
      if (!is_tactical(board, legal.moves[i].from, legal.moves[i].to))
        quiets.push_back(legal.moves[i]);
    for (int i = 0; i < legal.count; ++i) {
      Picker_input input = input_of(h);
      input.table_from = legal.moves[i].from;
      input.table_to = legal.moves[i].to;
      if (!quiets.empty()) {
        // Killers and counter move among the quiet moves, sometimes one of them the table's.
        const Scored_move& k0 = quiets[size_t(i) % quiets.size()];
        const Scored_move& k1 = quiets[size_t(i * 7 + 3) % quiets.size()];
        const Scored_move& c = quiets[size_t(i * 5 + 1) % quiets.size()];
        input.killers[0][0] = k0.from;
        input.killers[0][1] = k0.to;
        input.killers[1][0] = k1.from;
        input.killers[1][1] = k1.to;
        input.counter_from = c.from;
        input.counter_to = c.to;
      }
      check_order(board, input, h, what + " (table move " + std::to_string(i) + ")");
    }
    // Moves that are not legal here: every pair of squares from one side's piece squares and a
    // few numbers off the board, as table's move, killers and counter move at once.
    const int16_t odd[][2] = {{0, 0}, {26, 26}, {-1, 40}, {26, 200}, {143, 27}, {1, 2}};
    for (const auto& o : odd) {
      Picker_input input = input_of(h);
      input.table_from = o[0];
      input.table_to = o[1];
      input.killers[0][0] = o[1];
      input.killers[0][1] = o[0];
      input.counter_from = o[0];
      input.counter_to = o[1];
      check_order(board, input, h, what + " (off the board)");
    }
    for (int from = 0; from < 144; from += 5)
      for (int to = 1; to < 144; to += 3) {
        Picker_input input = input_of(h);
        input.table_from = int16_t(from);
        input.table_to = int16_t(to);
        input.killers[0][0] = int16_t(to);
        input.killers[0][1] = int16_t(from);
        input.killers[1][0] = int16_t(from);
        input.killers[1][1] = int16_t(to);
        input.counter_from = int16_t(from + 1);
        input.counter_to = int16_t(to);
        check_order(board, input, h,
                    what + " (pair " + std::to_string(from) + "-" + std::to_string(to) + ")");
      }
  }
}

// ---- A position with a table move, killers, a counter move and captures both good and bad:
// the whole order written out.
TEST(MovePicker, OrdersAKnownPositionAsTheStagesSay) {
  // White's captures: exd5 and Nxd5 (good: the pawn for a pawn, the knight backed by the e4
  // pawn), Nxe5 (bad: the d6 pawn and the c6 knight guard e5).
  Board board = board_of("r2qkb1r/pp1b1pp1/2np1n2/2ppp3/4P3/2N2N2/PPPP1PPP/R1BQKB1R w KQkq - 0 1");
  const Histories h(99);
  Picker_input input = input_of(h);
  input.table_from = make_square(7, 1);  // g1-f3: nothing stands on g1
  input.table_to = make_square(6, 3);
  input.killers[0][0] = make_square(6, 1);  // Bf1-b5
  input.killers[0][1] = make_square(2, 5);
  input.killers[1][0] = make_square(5, 1);  // castling short, with the bishop still on f1
  input.killers[1][1] = make_square(7, 1);
  input.counter_from = make_square(1, 2);  // a2-a3
  input.counter_to = make_square(1, 3);
  check_order(board, input, h, "known position");
  const Given given = pick_all(board, input);
  ASSERT_GE(given.moves.size(), 6u);
  // No table move, the two good captures, one killer, the counter move, the other quiet moves
  // and last the bad capture.
  EXPECT_EQ(given.moves[0].stage, Pick_stage::GOOD_CAPTURE);
  EXPECT_EQ(given.moves[1].stage, Pick_stage::GOOD_CAPTURE);
  const size_t k = 2;
  EXPECT_EQ(given.moves[k].stage, Pick_stage::KILLER);
  EXPECT_EQ(given.moves[k].from, make_square(6, 1));
  EXPECT_EQ(given.moves[k + 1].stage, Pick_stage::COUNTER);
  EXPECT_EQ(given.moves[k + 1].from, make_square(1, 2));
  EXPECT_EQ(given.moves[k + 2].stage, Pick_stage::QUIET);
  EXPECT_EQ(given.moves.back().stage, Pick_stage::BAD_CAPTURE);
  EXPECT_EQ(given.moves.back().from, make_square(6, 3));
  EXPECT_EQ(given.moves.end()[-2].stage, Pick_stage::QUIET);
}

// ---- Quiescence: exactly the generator's tactical moves (with and without quiet checks), the
// table's move first only when it is one of them.
TEST(MovePicker, QuiescenceGivesTheTacticalMovesOnce) {
  int index = 0;
  for (Board board : boards()) {
    if (in_check(board)) continue;
    const Histories h(unsigned(++index));
    const std::string what = write_fen(board);
    Move_array legal;
    generate_legal_moves(board, legal);
    for (const bool checks : {false, true}) {
      Move_array tactical;
      generate_tactical_moves(board, tactical, checks);
      for (int i = -1; i < legal.count; ++i) {
        Picker_input input = input_of(h);
        if (i >= 0) {
          input.table_from = legal.moves[i].from;
          input.table_to = legal.moves[i].to;
          input.killers[0][0] = legal.moves[i].from;
          input.killers[0][1] = legal.moves[i].to;
        }
        const Given given = pick_all(board, input, true, checks);
        ASSERT_EQ(sorted_moves(given), moves_of(tactical)) << what << " checks " << checks;
        const bool table_first = !given.moves.empty() && given.moves[0].stage == Pick_stage::TABLE;
        EXPECT_EQ(table_first, i >= 0 && contains(tactical, input.table_from, input.table_to))
            << what;
        // The captures and promotions before the quiet checks, most valuable victim first.
        bool quiet_seen = false;
        for (const Picked_move& m : given.moves) {
          if (m.stage == Pick_stage::TABLE) continue;
          EXPECT_NE(m.stage, Pick_stage::BAD_CAPTURE) << what;
          const bool is_capture = is_tactical(board, m.from, m.to);
          EXPECT_EQ(is_capture, m.stage == Pick_stage::GOOD_CAPTURE) << what;
          if (is_capture) {
            EXPECT_FALSE(quiet_seen) << what;
          }
          quiet_seen |= !is_capture;
        }
      }
    }
  }
}

// ---- Skipping quiet moves: from the point where the search asks for it, the quiet stage gives
// exactly the moves that late-move pruning still searches (direct checks, pawns reaching their
// sixth or seventh rank), and every other stage gives what it gave before, in the same order.
TEST(MovePicker, SkippedQuietMovesLeaveExactlyThoseTheSearchStillSearches) {
  int index = 0;
  for (Board board : boards()) {
    const Histories h(unsigned(++index));
    const std::string what = write_fen(board);
    Picker_input input = input_of(h);
    // Killers and a counter move from the quiet moves, so that the stages before the quiet
    // one give moves that the quiet stage would leave out.
    std::vector<Picked_move> quiets;
    for (const Picked_move& m : pick_all(board, input).moves)
      if (m.stage == Pick_stage::QUIET) quiets.push_back(m);
    if (quiets.size() >= 3) {
      input.killers[0][0] = quiets[0].from;
      input.killers[0][1] = quiets[0].to;
      input.killers[1][0] = quiets[2].from;
      input.killers[1][1] = quiets[2].to;
      input.counter_from = quiets[1].from;
      input.counter_to = quiets[1].to;
    }
    const Given whole = pick_all(board, input);
    auto kept = [&](const Picked_move& m) {
      const int rank = board.side_to_move == WHITE ? rank_table[m.to] : 9 - rank_table[m.to];
      return ((board.squares[m.from] & PAWN_MASK) && rank >= 6) ||
             gives_direct_check(board, m.from, m.to);
    };
    for (size_t at = 0; at <= whole.moves.size(); ++at) {
      Move_picker picker(board, input);
      std::vector<Picked_move> given;
      for (Picked_move m;;) {
        if (given.size() == at) picker.skip_quiets();
        if (!picker.next(m)) break;
        given.push_back(m);
      }
      // The whole order without the quiet-stage moves from `at` on that are not kept.
      std::vector<Picked_move> expected;
      for (size_t i = 0; i < whole.moves.size(); ++i)
        if (i < at || whole.moves[i].stage != Pick_stage::QUIET || kept(whole.moves[i]))
          expected.push_back(whole.moves[i]);
      // The quiet moves compared as sets (moves of equal history may trade places), every other
      // stage move by move.
      auto keys = [](const std::vector<Picked_move>& moves, bool quiet) {
        std::vector<std::pair<int16_t, int16_t>> result;
        for (const Picked_move& m : moves)
          if ((m.stage == Pick_stage::QUIET) == quiet) result.emplace_back(m.from, m.to);
        if (quiet) std::sort(result.begin(), result.end());
        return result;
      };
      const std::string where = what + " skipped from move " + std::to_string(at);
      EXPECT_EQ(keys(given, false), keys(expected, false)) << where;
      EXPECT_EQ(keys(given, true), keys(expected, true)) << where;
    }
  }
}

// ---- The legality test of a move from elsewhere agrees with the generator on every pair of
// squares of every position.
TEST(MovePicker, LegalityOfAnyMoveAgreesWithTheGenerator) {
  for (Board board : boards()) {
    Move_array legal;
    generate_legal_moves(board, legal);
    const Board before = board;
    for (int from = -2; from < 146; ++from)
      for (int to = -2; to < 146; ++to)
        ASSERT_EQ(is_legal_array_move(board, int16_t(from), int16_t(to)),
                  contains(legal, int16_t(from), int16_t(to)))
            << write_fen(board) << " " << from << "-" << to;
    EXPECT_EQ(std::vector<int16_t>(board.squares, board.squares + 144),
              std::vector<int16_t>(before.squares, before.squares + 144));
  }
}

}  // namespace
