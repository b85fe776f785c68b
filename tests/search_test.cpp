// The search tree and the killer table: values at the horizon, of mates, stalemates and
// repetitions, the one-sided cut-off, the replies kept for the next iteration, where killers are
// recorded, the bound on chains of check extensions, and no allocation once the pools are warm.
#include "search/search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/forsyth.h"
#include "board/make_move.h"
#include "console/game_end.h"
#include "eval/evaluate.h"
#include "game/history.h"
#include "movegen/fen.h"
#include "movegen/generator.h"
#include "movegen/killers.h"
#include "search/deepen.h"
#include "search/hash_table.h"
#include "tests/support/counting_new.h"
#include "tests/support/test_support.h"

namespace {

// The classic search's table of this file, of the console's size.
const std::unique_ptr<Hash_table> hash_table(new_hash_table());

using test_support::code_of;
using test_support::fixture_from_fen;
using test_support::from_fen;
using test_support::sq;

// The record of the tests' search thread.
Search_thread search_thread;

// The state computer_move sets up before an iteration.
void fresh_search() {
  hash_table->clear_hash_table();
  search_thread.begin_search(*hash_table);
  generator_state.killer_ply = 0;
  positions_evaluated = 0;
}

Move_elem plain_move(const char* from, const char* to) {
  return Move_elem{sq(from), sq(to), 0, nullptr, nullptr};
}

Board after(const Board& board, const Move_elem& move) {
  Board next = board;
  make_move(next, move);
  return next;
}

struct Reply {
  int16_t from, to;
  int32_t value;
  bool operator==(const Reply&) const = default;
};

std::vector<Reply> list_of(const Move_elem* head) {
  std::vector<Reply> out;
  for (; head != nullptr; head = head->next) out.push_back({head->from, head->to, head->value});
  return out;
}

// Releases a root move's kept replies.
void drop_replies(Move_elem& move) {
  free_move_list(move.replies);
  move.replies = nullptr;
}

// One iteration over all root moves, as the computer runs it; returns the best value.
int32_t search_root(const Board& board, int depth) {
  generator_state.killer_ply = 0;
  Board root_board = board;
  Move_elem* root = generate_moves(root_board);
  search_thread.begin_iteration();
  int32_t best = -31999;
  for (Move_elem* move = root; move != nullptr; move = move->next) {
    const int32_t v = search_node(search_thread, board, *move, depth, 1, best, board.side_to_move);
    if (v > best) {
      best = v;
      search_thread.best_values(0) = v;
    }
  }
  for (Move_elem* move = root; move != nullptr; move = move->next) drop_replies(*move);
  free_move_list(root);
  return best;
}

const char* const BACK_RANK = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";  // Ra1-a8 mates
const char* const KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

}  // namespace

// ---- The horizon.

TEST(SearchHorizon, QuietMoveIsEvaluatedAndCheckIsSearchedDeeper) {
  const Board board = from_fen(BACK_RANK);
  fresh_search();

  // A quiet move at depth 1 is the static value of the position it reaches: one evaluation.
  Move_elem quiet = plain_move("g1", "f1");
  EXPECT_EQ(search_node(search_thread, board, quiet, 1, 1, -31999, WHITE),
            evaluate_position(after(board, quiet), WHITE));

  // The mating check is extended past the horizon, where the reply list is empty: mate.
  Move_elem mate = plain_move("a1", "a8");
  EXPECT_EQ(search_node(search_thread, board, mate, 1, 1, -31999, WHITE), MATE_VALUE);
  EXPECT_EQ(mate.replies, nullptr);  // an extended candidate keeps no replies
}

// ---- Positions without a legal move.

TEST(SearchTerminal, MateAndStalemateValues) {
  struct Case {
    const char* fen;
    const char* from;
    const char* to;
    int depth;
    int32_t expected;
  };
  const Case cases[] = {
      {BACK_RANK, "a1", "a8", 2, MATE_VALUE},                               // the opponent is mated
      {"7k/8/5Q2/8/8/8/8/K7 w - - 0 1", "f6", "g6", 2, 0},                  // stalemate
      {"6k1/1p3ppp/8/8/8/8/8/R5K1 b - - 0 1", "b7", "b6", 3, -MATE_VALUE},  // Ra8 mates us
  };
  for (const Case& c : cases) {
    const Board board = fixture_from_fen(c.fen);
    fresh_search();
    Move_elem move = plain_move(c.from, c.to);
    EXPECT_EQ(search_node(search_thread, board, move, c.depth, 1, -31999, board.side_to_move),
              c.expected)
        << c.fen;
    drop_replies(move);
  }
}

// ---- Repetition near the root.

TEST(SearchRepetition, PositionSeenTwiceIsADrawAtLevelsOneAndTwo) {
  // Level 1: taking a free queen would be worth about 900, but the position has been seen twice.
  {
    Board board = from_fen("4k3/8/8/3q4/8/8/3Q4/4K3 w - - 0 1");
    Move_elem capture = plain_move("d2", "d5");
    fresh_search();
    EXPECT_GT(search_node(search_thread, board, capture, 1, 1, -31999, WHITE), 500);

    Game_history history;
    history.position_history.push_back(code_of(after(board, capture)));
    Two_rep_elem seen{1, nullptr, {}};
    std::snprintf(seen.code, sizeof seen.code, "%s", history.position_history[1].c_str());
    board.two_rep_list = &seen;
    fresh_search();
    EXPECT_EQ(search_node(search_thread, board, capture, 1, 1, -31999, WHITE), 0);
  }

  // Level 2: the reply that wins our queen leads to a position seen twice, so it is worth 0.
  {
    Board board = from_fen("3q2k1/8/8/8/3Q4/8/P7/7K w - - 0 1");
    Move_elem move = plain_move("a2", "a3");
    const Move_elem win_queen = plain_move("d8", "d4");
    auto value_of_queen_capture = [&]() {
      fresh_search();
      search_node(search_thread, board, move, 2, 1, -31999, WHITE);
      int32_t value = 12345;
      for (const Reply& r : list_of(move.replies))
        if (r.from == win_queen.from && r.to == win_queen.to) value = r.value;
      drop_replies(move);
      return value;
    };
    EXPECT_LT(value_of_queen_capture(), -500);

    Game_history history;
    history.position_history.push_back(code_of(after(after(board, move), win_queen)));
    Two_rep_elem seen{1, nullptr, {}};
    std::snprintf(seen.code, sizeof seen.code, "%s", history.position_history[1].c_str());
    board.two_rep_list = &seen;
    EXPECT_EQ(value_of_queen_capture(), 0);
  }
}

// ---- The one-sided cut-off and the replies kept for the next iteration.

namespace {

// A quiet position in which no reply to 1. d2-d3 gives check, so at depth 2 every searched
// reply costs exactly one evaluation.
const char* const QUIET = "r1bqkb1r/pppp1ppp/2n2n2/4p3/4P3/2N2N2/PPPP1PPP/R1BQKB1R w KQkq - 0 1";

struct Reply_setup {
  Board board;
  Move_elem move;
  std::vector<Reply> generated;  // the replies in generation order, with their static values
};

// The replies to the move with their values for `side`, in the order the search takes them.
Reply_setup reply_setup(int side) {
  Reply_setup s{from_fen(QUIET), plain_move("d2", "d3"), {}};
  Board next = after(s.board, s.move);
  generator_state.killer_ply = 0;
  Move_elem* replies = generate_moves(next);
  for (const Move_elem* r = replies; r != nullptr; r = r->next) {
    const Board reached = after(next, *r);
    EXPECT_FALSE(in_check(reached));
    s.generated.push_back({r->from, r->to, evaluate_position(reached, side)});
  }
  free_move_list(replies);
  return s;
}

// What the kept list must be after `searched` replies: those sorted by value (stable), then the
// others in generation order (their values are not looked at).
void expect_kept_list(const Reply_setup& s, size_t searched) {
  std::vector<Reply> expected(s.generated.begin(), s.generated.begin() + searched);
  std::stable_sort(expected.begin(), expected.end(),
                   [](const Reply& a, const Reply& b) { return a.value < b.value; });
  const std::vector<Reply> kept = list_of(s.move.replies);
  ASSERT_EQ(kept.size(), s.generated.size());
  for (size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(kept[i].from, i < searched ? expected[i].from : s.generated[i].from) << i;
    EXPECT_EQ(kept[i].to, i < searched ? expected[i].to : s.generated[i].to) << i;
    if (i < searched) {
      EXPECT_EQ(kept[i].value, expected[i].value) << i;
    }
  }
}

}  // namespace

TEST(SearchCutoff, MaximisingNodeStopsOnlyWhenAReplyExceedsTheBound) {
  // Seen from Black, the side to move after d2-d3, the level-1 node maximises.
  Reply_setup s = reply_setup(BLACK);
  // k: the first reply worth more than every reply before it.
  size_t k = 1;
  while (k < s.generated.size() && s.generated[k].value <= s.generated[k - 1].value) ++k;
  ASSERT_LT(k, s.generated.size());
  int32_t earlier_best = -32000;
  for (size_t i = 0; i < k; ++i) earlier_best = std::max(earlier_best, s.generated[i].value);
  ASSERT_GT(s.generated[k].value, earlier_best);
  const int32_t record = s.generated[k].value;

  // Bound one below reply k: it stops right after reply k and returns its value.
  fresh_search();
  search_thread.best_values(-1) = -31999;
  EXPECT_EQ(search_node(search_thread, s.board, s.move, 2, 1, record - 1, BLACK), record);
  EXPECT_EQ(positions_evaluated, int32_t(k + 1));
  expect_kept_list(s, k + 1);
  drop_replies(s.move);

  // Bound equal to reply k: that reply does not stop the node.
  fresh_search();
  search_thread.best_values(-1) = -31999;
  const int32_t value = search_node(search_thread, s.board, s.move, 2, 1, record, BLACK);
  EXPECT_GT(positions_evaluated, int32_t(k + 1));
  EXPECT_GE(value, record);
  drop_replies(s.move);
}

TEST(SearchCutoff, MinimisingCandidateKeepsRepliesSortedLowestFirst) {
  // Seen from White, the computer's side, the node minimises over Black's replies.
  Reply_setup s = reply_setup(WHITE);

  // The opening bound of an iteration stops nothing: every reply is searched and sorted.
  fresh_search();
  int32_t lowest = 32000;
  for (const Reply& r : s.generated) lowest = std::min(lowest, r.value);
  EXPECT_EQ(search_node(search_thread, s.board, s.move, 2, 1, -31999, WHITE), lowest);
  EXPECT_EQ(positions_evaluated, int32_t(s.generated.size()));
  expect_kept_list(s, s.generated.size());
  EXPECT_EQ(s.move.replies->value, lowest);
  drop_replies(s.move);

  // A bound just above the first reply that is lower than every reply before it: the node stops
  // there; the unsearched replies follow the sorted ones in generation order.
  size_t j = 1;
  while (j < s.generated.size() && s.generated[j].value >= s.generated[j - 1].value) ++j;
  ASSERT_LT(j, s.generated.size() - 1);
  fresh_search();
  EXPECT_EQ(search_node(search_thread, s.board, s.move, 2, 1, s.generated[j].value + 1, WHITE),
            s.generated[j].value);
  EXPECT_EQ(positions_evaluated, int32_t(j + 1));
  expect_kept_list(s, j + 1);
  drop_replies(s.move);
}

TEST(SearchCutoff, DeeperIterationReusesAndResortsTheKeptReplies) {
  Reply_setup s = reply_setup(WHITE);
  fresh_search();
  search_node(search_thread, s.board, s.move, 2, 1, -31999, WHITE);
  const size_t kept = list_of(s.move.replies).size();
  fresh_search();
  search_node(search_thread, s.board, s.move, 3, 1, -31999, WHITE);
  const std::vector<Reply> resorted = list_of(s.move.replies);
  ASSERT_EQ(resorted.size(), kept);  // the same records, none lost or added
  for (size_t i = 1; i < resorted.size(); ++i) EXPECT_LE(resorted[i - 1].value, resorted[i].value);
  drop_replies(s.move);
}

// ---- Killer moves.

namespace {
Move_elem killer_move(int key) {
  return Move_elem{int16_t(key / 256), int16_t(key % 256), 0, nullptr, nullptr};
}
std::vector<int> row_keys(int level) {
  std::vector<int> keys;
  for (int i = 0; i < search_thread.killers.rows[level].count; ++i)
    keys.push_back(search_thread.killers.rows[level].entries[i].key);
  return keys;
}
}  // namespace

TEST(Killers, OrderedByHitsWithTheOlderEntryAheadOnATie) {
  search_thread.killers.clear();
  const int a = 26 * 256 + 27, b = 38 * 256 + 39, c = 50 * 256 + 51;
  search_thread.killers.update(3, killer_move(a));
  search_thread.killers.update(3, killer_move(a));  // a: 2
  search_thread.killers.update(3, killer_move(b));  // b: 1, one behind a
  search_thread.killers.update(3, killer_move(b));  // b: 2, level with a: stays behind
  EXPECT_EQ(row_keys(3), (std::vector<int>{a, b}));
  search_thread.killers.update(3, killer_move(b));  // b: 3, passes a
  EXPECT_EQ(row_keys(3), (std::vector<int>{b, a}));
  search_thread.killers.update(3, killer_move(c));
  search_thread.killers.update(3, killer_move(c));
  search_thread.killers.update(3, killer_move(c));  // c: 3, level with b: passes a (2) only
  EXPECT_EQ(row_keys(3), (std::vector<int>{b, c, a}));
  EXPECT_EQ(search_thread.killers.rows[3].entries[1].hits, 3);
  EXPECT_TRUE(row_keys(4).empty());  // rows are per level
}

TEST(Killers, FullRowTakesNoNewMoveAndOnlyTheTopFiveCount) {
  search_thread.killers.clear();
  // Eleven different moves with 11, 10, ..., 1 hits.
  for (int m = 0; m < 11; ++m)
    for (int hit = 0; hit < 11 - m; ++hit)
      search_thread.killers.update(5, killer_move((26 + m) * 256 + 40));
  EXPECT_EQ(search_thread.killers.rows[5].count, KILLER_ENTRIES);
  for (int m = 0; m < 11; ++m) {
    const int16_t from = int16_t(26 + m);
    EXPECT_EQ(search_thread.killers.is_killer(5, from, 40), m < 5) << m;
    EXPECT_FALSE(search_thread.killers.is_killer(6, from, 40));
  }
  bool eleventh_recorded = false;
  for (int key : row_keys(5)) eleventh_recorded |= key == (26 + 10) * 256 + 40;
  EXPECT_FALSE(eleventh_recorded);

  // A row with fewer than five entries answers for all of them.
  search_thread.killers.update(7, killer_move(30 * 256 + 31));
  EXPECT_TRUE(search_thread.killers.is_killer(7, 30, 31));

  search_thread.killers.clear();
  for (int level = 0; level < KILLER_ROWS; ++level)
    EXPECT_EQ(search_thread.killers.rows[level].count, 0);
  EXPECT_FALSE(search_thread.killers.is_killer(5, 26, 40));
}

TEST(Killers, LevelsWithoutARowRecordNothing) {
  search_thread.killers.clear();
  const Move_elem move = killer_move(26 * 256 + 27);
  for (int level : {0, KILLER_ROWS, KILLER_ROWS + 5, -1}) {
    search_thread.killers.update(level, move);
    EXPECT_FALSE(search_thread.killers.is_killer(level, 26, 27)) << level;
  }
  for (int level = 0; level < KILLER_ROWS; ++level)
    EXPECT_EQ(search_thread.killers.rows[level].count, 0);
}

TEST(Killers, RecordedOnlyOnLevelsThreeToTwoAboveTheHorizon) {
  const Board board = from_fen(KIWIPETE);
  fresh_search();
  const int depth = 6;
  search_root(board, depth);
  bool some_recorded = false;
  for (int level = 0; level < KILLER_ROWS; ++level) {
    const bool allowed = level >= 3 && level <= depth - 2;
    if (allowed) {
      some_recorded |= search_thread.killers.rows[level].count > 0;
    } else {
      EXPECT_EQ(search_thread.killers.rows[level].count, 0) << level;
    }
  }
  EXPECT_TRUE(some_recorded);
}

// ---- The deepest levels.

TEST(SearchDepthBound, NoExtensionPastTheDeepestLevel) {
  const Board board = from_fen(BACK_RANK);

  // One level short of the deepest, the mating check is still extended and found.
  fresh_search();
  search_thread.best_values(MAX_LEVEL - 3) = 31999;
  Move_elem mate = plain_move("a1", "a8");
  EXPECT_EQ(search_node(search_thread, board, mate, MAX_LEVEL - 1, MAX_LEVEL - 1, -31999, WHITE),
            MATE_VALUE);

  // At the deepest level it is evaluated like a quiet move.
  fresh_search();
  EXPECT_EQ(search_node(search_thread, board, mate, MAX_LEVEL, MAX_LEVEL, -31999, WHITE),
            evaluate_position(after(board, mate), WHITE));

  // A depth beyond every setting is held at the deepest level.
  fresh_search();
  EXPECT_EQ(search_node(search_thread, board, mate, 1000, MAX_LEVEL, -31999, WHITE),
            evaluate_position(after(board, mate), WHITE));
}

TEST(SearchDepthBound, LongChainsOfChecksStayInsideBestValues) {
  // Queens against open kings: after Kf5-e5 checks and counter-checks go on far below the horizon.
  const Board board = from_fen("2q5/1q1Q4/8/2k2KQ1/4Q1q1/6Q1/3q4/8 w - - 0 1");
  constexpr int32_t untouched = 77777;
  // The deepest level whose running best a search entered at `level` with `depth` wrote.
  auto deepest_level_reached = [&](int level, int depth, int32_t* value) {
    for (int32_t& v : search_thread.best_values_store) v = untouched;
    fresh_search();
    for (int l = -1; l < level; ++l) search_thread.best_values(l) = (l % 2 != 0) ? 31999 : -31999;
    Move_elem move = plain_move("f5", "e5");
    *value = search_node(search_thread, board, move, depth, level, -31999, WHITE);
    int deepest = -1;
    for (int l = level; l <= MAX_LEVEL; ++l)
      if (search_thread.best_values(l) != untouched) deepest = l;
    return deepest;
  };

  // The deepest depth setting, one level above its horizon: the chain runs well past it and
  // finds that the king walks into a mate.
  int32_t value = 0;
  EXPECT_GE(deepest_level_reached(MAX_SEARCH_DEPTH - 1, MAX_SEARCH_DEPTH, &value),
            MAX_SEARCH_DEPTH + 6);
  EXPECT_EQ(value, -MATE_VALUE);

  // The same chain met four extensions deeper runs into the deepest level and stops there.
  EXPECT_EQ(deepest_level_reached(MAX_SEARCH_DEPTH + 3, MAX_SEARCH_DEPTH + 4, &value),
            MAX_LEVEL - 1);
  EXPECT_GE(value, -MATE_VALUE);
  EXPECT_LE(value, MATE_VALUE);
}

// ---- Memory.

TEST(SearchMemory, NoHeapAllocationOnceThePoolsAreWarm) {
  const Board board = from_fen(KIWIPETE);
  fresh_search();
  search_root(board, 4);  // fills the board and move pools
  fresh_search();
  const long before = allocations.load();
  search_root(board, 4);
  EXPECT_EQ(allocations.load() - before, 0);
}

// ---- The stop inside the search.

namespace {
int64_t frozen_clock() { return 0; }

Search_limits unlimited(int depth) {
  Search_limits limits{};
  limits.max_depth = depth;
  limits.clock = frozen_clock;
  limits.allotment = limits.limit = limits.hard_limit = NO_TIME_LIMIT;
  limits.node_limit = INT64_MAX;
  return limits;
}
}  // namespace

TEST(SearchStop, AStopBeforeTheStartStillLeavesASearchedMove) {
  // The stop is already set when the search starts.  The first candidate of the first iteration
  // is searched whole all the same, so a move is at hand; the stop then fires at the search's
  // next look at it, well within two intervals of nodes.
  Board board = from_fen("r1bqkb1r/pppp1ppp/2n2n2/4p3/4P3/2N2N2/PPPP1PPP/R1BQKB1R w KQkq - 0 1");
  generator_state.killer_ply = 0;
  Move_elem* root = generate_moves(board);
  const std::atomic<bool> stop{true};
  Search_limits limits = unlimited(20);
  limits.stop = &stop;
  fresh_search();
  const Search_outcome outcome = deepen(board, root, limits, *hash_table, nullptr);
  EXPECT_TRUE(outcome.stopped);
  EXPECT_TRUE(outcome.cut_short);
  ASSERT_NE(outcome.root, nullptr);
  EXPECT_LT(positions_evaluated, 2 * STOP_INTERVAL);
  EXPECT_TRUE(is_legal_move(board, outcome.root->from, outcome.root->to));
  free_root_list(outcome.root);
}

TEST(SearchStop, AnAbandonedCandidateIsNeverKept) {
  // A node limit that passes in the middle of a deep iteration: every move left in the list
  // carries a value of a finished search, the list is sorted, and the search does not run on.
  Board board = from_fen("r1bqkb1r/pppp1ppp/2n2n2/4p3/4P3/2N2N2/PPPP1PPP/R1BQKB1R w KQkq - 0 1");
  generator_state.killer_ply = 0;
  Move_elem* root = generate_moves(board);
  Search_limits limits = unlimited(8);
  limits.node_limit = 300000;
  fresh_search();
  const Search_outcome outcome = deepen(board, root, limits, *hash_table, nullptr);
  EXPECT_TRUE(outcome.stopped);
  EXPECT_TRUE(outcome.cut_short);
  EXPECT_LT(positions_evaluated, 300000 + 2 * STOP_INTERVAL);
  int count = 0;
  for (const Move_elem* m = outcome.root; m != nullptr; m = m->next) {
    ++count;
    if (m->next != nullptr) {
      EXPECT_GE(m->value, m->next->value);
    }
  }
  EXPECT_GE(count, 1);
  free_root_list(outcome.root);
}
