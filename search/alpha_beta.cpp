// The strong search.  One Worker record per thread holds everything its nodes touch; the
// workers share only the transposition table, the stop flag and their node counts.
#include "search/alpha_beta.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <type_traits>

#include "board/attacks.h"
#include "board/exchange.h"
#include "board/make_move.h"
#include "board/material.h"
#include "board/occupancy.h"
#include "board/piece_values.h"
#include "board/zobrist.h"
#include "eval/strong_eval.h"
#include "movegen/move_array.h"
#include "search/move_picker.h"
#include "search/parameters.h"
#include "search/transposition.h"

namespace strong {
namespace {

// ---- How often a worker looks at its limits, and how much of the game it remembers (the
// parameters that weigh the search itself are the rows of search/parameters.h).
constexpr int POLL_INTERVAL = 1024;  // nodes between two looks at the node limit
constexpr int CLOCK_INTERVAL = 256;  // nodes between two looks at the clock and stop flag
constexpr int GAME_KEYS_KEPT = 128;  // earlier positions a worker compares against

// Late-move reductions by remaining depth and move number.
struct Reductions {
  int8_t r[64][64];
};
Reductions make_reductions(const Parameters& p) {
  const double base = p.lmr_base / 1000.0, divisor = p.lmr_divisor / 1000.0;
  Reductions t{};
  for (int d = 1; d < 64; ++d)
    for (int m = 1; m < 64; ++m) t.r[d][m] = int8_t(base + std::log(d) * std::log(m) / divisor);
  return t;
}

int mated_in(int ply) { return -MATE + ply; }
int mate_in(int ply) { return MATE - ply; }

// A move for make_move.
Move_elem as_move_elem(int16_t from, int16_t to) {
  return Move_elem{from, to, 0, nullptr, nullptr};
}

// What the search keeps of one ply of the line from the root, one entry a ply.  A node reaches
// its own entry as `ss`, its parent's as `ss - 1` and its grandparent's as `ss - 2`; the two
// entries before the root's exist and read as none (no move, no static value).
struct Stack {
  // The piece-and-target (piece_to_index) of the move this node is searching now, NO_PIECE_TO
  // for a null move: the continuation histories of its children and grandchildren are indexed
  // by it.
  int piece_to;
  // The node's static value, NO_EVAL when it is in check: a node compares its own with its
  // grandparent's to see whether its side's position is improving.
  int static_value;
  int fifty;             // half-moves since the last capture or pawn move, at this node
  Move excluded;         // the move the singular test leaves out of this node, from 0 when none
  Move killers[2];       // the last two quiet moves that cut off at this ply, latest first
  int pv_length;         // the moves in pv
  Move pv[MAX_PLY + 1];  // the best line found from this node, its own move first
};

// The entries before the root's in Worker::stack.
constexpr int STACK_BEFORE_ROOT = 2;

// A position a move leads to.  Made from a copy of the parent's Board alone (an aggregate's
// initialisation would clear the whole record before the copy).
struct Child {
  explicit Child(const Board& parent) : board(parent) {}
  Board board;
  uint64_t key = 0;  // position_key of board
};

// What the pruning of a node's moves reads of the node (steps 9 and 9b of search).
struct Node_facts {
  bool root;       // ply 0
  bool pv_node;    // searched with a window wider than null
  bool checked;    // the side to move is in check
  bool improving;  // its static value has risen since its last move
  int depth;       // the remaining depth
};

// What the pruning and the reductions read of one move of a node.
struct Move_facts {
  int16_t mover;       // the piece that moves
  int relative_rank;   // the target's rank, 1 to 8 from the mover's side
  bool tactical;       // a capture or a promotion
  bool killer;         // given by the picker as a killer
  bool advanced_pawn;  // a pawn reaching its sixth or seventh rank: never pruned or reduced
};

Move_facts facts_of(const Board& board, const Picked_move& m) {
  Move_facts facts;
  facts.mover = board.squares[m.from];
  facts.relative_rank = board.side_to_move == WHITE ? rank_table[m.to] : 9 - rank_table[m.to];
  facts.tactical = is_tactical(board, m.from, m.to);
  facts.killer = m.stage == Pick_stage::KILLER;
  facts.advanced_pawn = (facts.mover & PAWN_MASK) && facts.relative_rank >= 6;
  return facts;
}

struct Root_move {
  Move move;
  int value = -INFINITE_VALUE;           // of this iteration, -INFINITE_VALUE while unknown
  int previous_value = -INFINITE_VALUE;  // of the last finished iteration
  int seldepth = 0;
  int pv_length = 0;
  Move pv[MAX_PLY];
};

// A worker's node count, alone on its cache line so that the workers' counting does not slow
// one another down.
struct alignas(64) Node_count {
  std::atomic<int64_t> nodes{0};
};

// What every worker of one search shares.
struct Shared {
  const Limits* limits;
  Transposition_table* table;
  std::atomic<bool> stop{false};   // every worker returns at once
  std::vector<Node_count>* nodes;  // per worker, written only by its worker
};

}  // namespace

// What a worker learns of the game's moves and pawns, valid from one search to the next.
struct Worker_memory {
  int history[2][64][64] = {};  // how well a quiet move did, by side, from and to
  // How well a quiet move did after a given move one or two plies earlier, and the reply that
  // last refuted each move.
  int16_t continuation[PIECE_TO + 1][PIECE_TO] = {};
  Move counter[PIECE_TO + 1] = {};
  strong::Pawn_table pawn_table;  // the evaluation's pawn terms, by the pawns
};

namespace {

// One search thread's state.
struct Worker {
  int id = 0;  // 0 the main worker
  Shared* shared = nullptr;
  Board root_board;  // the worker's own copy of the root position
  int64_t nodes = 0;
  int poll_countdown = CLOCK_INTERVAL;
  int seldepth = 0;
  int root_depth = 0;
  int pv_index = 0;  // the MultiPV line being searched
  std::vector<Root_move> root_moves;
  Progress* progress = nullptr;  // the main worker's only
  int completed_depth = 0;
  Move reported_best{0, 0};       // first move of the last best line reported
  std::vector<Move> reported_pv;  // and that line

  // The line from the root, an entry a ply (stack_at).
  Stack stack[STACK_BEFORE_ROOT + MAX_PLY + 2] = {};

  // Keys of the game's positions before the root, then of the line from the root.
  uint64_t keys[GAME_KEYS_KEPT + MAX_PLY + 2] = {};
  int game_key_count = 0;

  // What it learns of the moves, kept from search to search when the caller keeps a Memory.
  Worker_memory* memory = nullptr;
  int (&history)[2][64][64];
  int16_t (&continuation)[PIECE_TO + 1][PIECE_TO];
  Move (&counter)[PIECE_TO + 1];
  strong::Pawn_table& pawn_table;

  Parameters params;        // the search's parameters, the worker's own copy
  Reductions reductions{};  // late-move reductions made from params

  explicit Worker(Worker_memory& m)
      : memory(&m),
        history(m.history),
        continuation(m.continuation),
        counter(m.counter),
        pawn_table(m.pawn_table) {}

  Stack* stack_at(int ply) { return stack + STACK_BEFORE_ROOT + ply; }
  // Makes the entries read as none, the root's and those before it included.
  void clear_stack() {
    for (Stack& entry : stack) {
      entry.piece_to = NO_PIECE_TO;
      entry.static_value = NO_EVAL;
    }
  }

  bool stopped() const { return shared->stop.load(std::memory_order_relaxed); }

  void count_node() {
    ++nodes;
    (*shared->nodes)[id].nodes.store(nodes, std::memory_order_relaxed);
    if (--poll_countdown <= 0) {
      poll_countdown = CLOCK_INTERVAL;
      poll();
    }
  }

  int64_t total_nodes() const {
    int64_t total = 0;
    for (const Node_count& n : *shared->nodes) total += n.nodes.load(std::memory_order_relaxed);
    return total;
  }

  int64_t elapsed() const { return shared->limits->clock() - shared->limits->start; }

  // Every worker stops them all at the outside stop or the hard limit, so that none waits for a
  // main worker that the system has not let run; the node limit is the main worker's, looked at
  // every POLL_INTERVAL of its nodes.
  void poll() {
    const Limits& l = *shared->limits;
    if ((l.stop != nullptr && l.stop->load()) ||
        (l.hard_limit != NO_STRONG_TIME_LIMIT && elapsed() >= l.hard_limit) ||
        (id == 0 && nodes % POLL_INTERVAL == 0 && l.node_limit != INT64_MAX &&
         total_nodes() >= l.node_limit))
      shared->stop.store(true);
  }

  // The main worker stops only once its first iteration has given a move; a helper, whose lines
  // are never played, at once.
  bool may_stop() const { return id != 0 || completed_depth >= 1; }
  // True when the search is to unwind now: the stop flag is up and this worker may stop.
  bool should_stop() const { return stopped() && may_stop(); }

  // What holds at every node, checked in debug builds: the window lies within the values and is
  // not empty, the ply within the line's entries, and the key is the board's own.
  static void check_node([[maybe_unused]] const Board& board, [[maybe_unused]] uint64_t key,
                         [[maybe_unused]] int alpha, [[maybe_unused]] int beta,
                         [[maybe_unused]] int ply) {
    assert(-INFINITE_VALUE <= alpha && alpha < beta && beta <= INFINITE_VALUE);
    assert(0 <= ply && ply < MAX_PLY);
    assert(key == position_key(board));
  }
  // What a search of a node returns (a stopped one's 0 included): a value no further than a mate.
  static void check_value([[maybe_unused]] int value) { assert(-MATE <= value && value <= MATE); }

  bool is_repetition(const Stack* ss, int ply) const {
    const int at = game_key_count + ply;
    const uint64_t key = keys[at];
    const int back = std::min(ss->fifty, at);
    for (int i = 4; i <= back; i += 2)
      if (keys[at - i] == key) return true;
    return false;
  }

  // `key` is the position_key of `board`, which the parent has already computed.
  int search(const Board& board, uint64_t key, int alpha, int beta, int depth, int ply,
             bool null_allowed);
  int quiesce(const Board& board, uint64_t key, int alpha, int beta, int ply, bool checks);
  // The position the move from..to of `board` (whose key is `key`) leads to, its table bucket
  // fetched while the move is made.  Always inline, as every node but the root's comes from it.
  [[gnu::always_inline]] inline Child make_child(const Board& board, uint64_t key, int16_t from,
                                                 int16_t to) const;
  // Step 6 of search: the value of passing, searched with a null window at beta and a depth cut
  // the more the deeper the node and the further its value lies above beta.
  int null_move_value(const Board& board, Stack* ss, int beta, int eval, int depth, int ply);
  // Step 10b of search: 1 when every move but the table's, searched shallower, fails below the
  // table's value less a margin (the table's move is then searched a ply deeper), else 0.
  int singular_extension(const Board& board, uint64_t key, Stack* ss, Move tt_move, int tt_value,
                         int depth, int ply);
  // Steps 9 and 9b of search: whether the move is left out unmade, as a late quiet move near
  // the horizon or as one that loses material by exchange, with `searched` moves searched before
  // it and `best` the best value so far.
  [[gnu::always_inline]] inline bool prunes_unmade(const Board& board, const Node_facts& node,
                                                   const Picked_move& m, const Move_facts& move,
                                                   int searched, int best) const;
  // Step 9's test of the node alone: whether its late quiet moves are pruned from here on (every
  // one but a killer, a direct check and a pawn reaching its sixth or seventh rank).
  bool prunes_late_quiets(const Node_facts& node, int searched, int best) const {
    const int depth = node.depth;
    return !node.root && !node.checked && !node.pv_node && best > -MATE_IN_MAX_PLY &&
           depth <= params.late_move_depth &&
           searched >= (params.late_move_base + depth * depth) / (node.improving ? 1 : 2) + 1;
  }
  // Step 11 of search: the value of the child, from the parent's view: the first move searched
  // with the whole window, a later one with a null window (first `r` plies shallower) and again
  // in full only when it beats alpha.
  [[gnu::always_inline]] inline int search_child(const Child& child, int alpha, int beta,
                                                 int new_depth, int r, bool first, int ply);
  // A root move searched: its value, depth reached and line, where they count.
  void record_root_move(Move move, int value, int alpha, int searched, const Stack* ss);
  // Searches MultiPV line pv_index in aspiration windows (step 2 of iterate).
  void aspiration_search(int depth, int search_depth);
  // A root line as the progress reports it, at iteration `depth`, `line` 1 for the best.
  Report report_of(const Root_move& rm, int depth, int line) const;

  // How many plies shallower a late quiet move is searched first (step 11 of search): more the
  // deeper the node and the later the move, less in a principal-variation node, for an
  // improving position, for a move its history scores well and for the counter move (the larger
  // of those two); never down to the horizon or below.
  [[gnu::always_inline]] int late_move_reduction(int depth, int searched, int new_depth,
                                                 bool pv_node, bool improving, int history,
                                                 bool counter_move) const {
    int r = reductions.r[std::min(depth, 63)][std::min(searched, 63)];
    if (pv_node) --r;
    if (!improving) ++r;
    int less = history > params.lmr_history ? 1 : 0;
    if (counter_move) less = std::max(less, params.lmr_counter_move);
    r -= less;
    if (history < -params.lmr_history) ++r;
    return std::clamp(r, 0, new_depth - 1);
  }
  // What the move picker of the node at `ss` reads.
  Picker_input picker_input(const Board& board, Move tt_move, const Stack* ss) const;
  // `quiets` holds the quiet moves tried before `best`, which cut off.
  void update_quiet_stats(const Board& board, Move best, const Move* quiets, int quiet_count,
                          Stack* ss, int depth);
  void iterate();
};

// True when a table entry's bound settles a node: an exact value, or a bound on the side of the
// window `value` lies beyond.
bool table_cuts(Bound bound, int value, int alpha, int beta) {
  return bound == BOUND_EXACT || (bound == BOUND_LOWER && value >= beta) ||
         (bound == BOUND_UPPER && value <= alpha);
}

// What a node's best value is for the table: a lower bound when it reached beta, exact when it
// raised alpha, an upper bound otherwise.
Bound bound_of(int best, int old_alpha, int beta) {
  return best >= beta ? BOUND_LOWER : best > old_alpha ? BOUND_EXACT : BOUND_UPPER;
}

// Writes the line of `first` followed by the child's line into `line`; returns its length.
int set_line(Move* line, Move first, const Stack* child) {
  assert(0 <= child->pv_length && child->pv_length < MAX_PLY);
  line[0] = first;
  for (int k = 0; k < child->pv_length; ++k) line[k + 1] = child->pv[k];
  return 1 + child->pv_length;
}

// Orders root moves by their value, best first, keeping the order of equal ones.
void sort_root_moves(std::vector<Root_move>::iterator first,
                     std::vector<Root_move>::iterator last) {
  std::stable_sort(first, last,
                   [](const Root_move& a, const Root_move& b) { return a.value > b.value; });
}

Picker_input Worker::picker_input(const Board& board, Move tt_move, const Stack* ss) const {
  Picker_input in;
  in.table_from = tt_move.from;
  in.table_to = tt_move.to;
  for (int k = 0; k < 2; ++k) {
    in.killers[k][0] = ss->killers[k].from;
    in.killers[k][1] = ss->killers[k].to;
  }
  const Move counter_move = counter[(ss - 1)->piece_to];
  in.counter_from = counter_move.from;
  in.counter_to = counter_move.to;
  in.history = history[board.side_to_move];
  in.continuation[0] = continuation[(ss - 1)->piece_to];
  in.continuation[1] = continuation[(ss - 2)->piece_to];
  in.good_capture_loss = params.good_capture_loss;
  return in;
}

void Worker::update_quiet_stats(const Board& board, Move best, const Move* quiets, int quiet_count,
                                Stack* ss, int depth) {
  const int side = board.side_to_move;
  if (!(ss->killers[0] == best)) {
    ss->killers[1] = ss->killers[0];
    ss->killers[0] = best;
  }
  if ((ss - 1)->piece_to != NO_PIECE_TO) counter[(ss - 1)->piece_to] = best;
  const int bonus =
      std::min(depth * depth, params.history_bonus_depth) * params.history_bonus_scale;
  const int limit = params.history_limit;
  // Each score moves towards the bonus by its share of the limit, so that it stays within
  // +-limit (+-limit + 1 with rounding; the limit's largest value leaves room in an int16_t).
  auto gravity = [limit](auto& h, int amount) {
    amount = std::clamp(amount, -limit, limit);
    h = static_cast<std::remove_reference_t<decltype(h)>>(h + amount -
                                                          h * std::abs(amount) / limit);
  };
  auto adjust = [&](int16_t from, int16_t to, int amount) {
    gravity(history[side][bit_of(from)][bit_of(to)], amount);
    const int index = piece_to_index(board.squares[from], to);
    for (int back = 1; back <= 2; ++back) {
      const int previous = (ss - back)->piece_to;
      if (previous != NO_PIECE_TO) gravity(continuation[previous][index], amount);
    }
  };
  adjust(best.from, best.to, bonus);
  // The quiet moves tried before the best one did not cut off (the move a singular test leaves
  // out was not tried at all).
  for (int i = 0; i < quiet_count; ++i) {
    const Move m = quiets[i];
    if (m == best || ss->excluded == m) continue;
    adjust(m.from, m.to, -bonus);
  }
}

int Worker::quiesce(const Board& board, uint64_t key, int alpha, int beta, int ply, bool checks) {
  check_node(board, key, alpha, beta, ply);
  Stack* const ss = stack_at(ply);
  // 1. The node counts; a stopped search unwinds at once.
  count_node();
  if (should_stop()) return 0;
  if (ply > seldepth) seldepth = ply;
  if (ply >= MAX_PLY - 1) return strong::evaluate(board, &pawn_table);
  if (dead_position(board)) return 0;

  // 2. The table may already know the answer.
  Tt_data tt{};
  const bool hit = shared->table->probe(key, &tt);
  if (hit) {
    const int v = value_from_table(tt.value, ply);
    if (table_cuts(tt.bound, v, alpha, beta)) return v;
  }

  // 3. Standing pat: the side to move need not capture, unless it is in check, when every
  // evasion is searched.
  const bool checked = in_check(board) != 0;
  int best = -INFINITE_VALUE;
  int stand_pat = 0;
  if (!checked) {
    if (hit && tt.eval != NO_EVAL) {
      stand_pat = tt.eval;  // the table holds the static value
    } else {
      // Material alone may settle it: the other terms take more than lazy_margin away in fewer
      // than one quiet position in 500, so far above beta the node ends without them.
      bool material_only = false;
      stand_pat = strong::evaluate(board, &pawn_table, beta + params.lazy_margin, material_only);
      if (material_only) return stand_pat - params.lazy_margin;
    }
    if (stand_pat >= beta) return stand_pat;
    if (stand_pat > alpha) alpha = stand_pat;
    best = stand_pat;
  }

  // 4. Captures and promotions (every move in check), best first; at the horizon itself also
  // the quiet checks that do not lose the piece, so that a mate threat is seen there.
  // Out of check a losing capture is skipped, and so are captures that cannot reach alpha: the
  // exchange is weighed only of a capture that gets past the cheaper test.
  Move_picker picker(board, picker_input(board, {tt.from, tt.to}, ss), !checked, checks);
  Move best_move{0, 0};
  const int old_alpha = alpha;
  int tried = 0;
  for (Picked_move m; picker.next(m);) {
    ++tried;
    if (!checked && !is_tactical(board, m.from, m.to)) {
      // A quiet move (a check, perhaps the table's move or a killer): only where the piece is
      // safe.
      if (exchange_gain(board, m.from, m.to) < 0) continue;
    } else if (!checked) {
      // A capture that cannot lift the value to alpha, or (the table's move excepted) that
      // loses material by exchange.
      const int16_t victim = board.squares[m.to];
      const bool promotes =
          (board.squares[m.from] & PAWN_MASK) && (rank_table[m.to] == 1 || rank_table[m.to] == 8);
      if (!promotes &&
          stand_pat + (victim != EMPTY ? piece_worth(victim) : 100) + params.delta_margin <= alpha)
        continue;
      if (m.stage != Pick_stage::TABLE && exchange_gain(board, m.from, m.to) < 0) continue;
    }
    const Child child = make_child(board, key, m.from, m.to);
    ss->piece_to = piece_to_index(board.squares[m.from], m.to);
    const int value = -quiesce(child.board, child.key, -beta, -alpha, ply + 1, false);
    check_value(value);
    if (should_stop()) return 0;
    if (value > best) {
      best = value;
      if (value > alpha) {
        alpha = value;
        best_move = {m.from, m.to};
        if (value >= beta) break;
      }
    }
  }
  if (checked && tried == 0) return mated_in(ply);
  // Every evasion is searched, so a node in check has a value as well.
  assert(best > -INFINITE_VALUE);
  shared->table->store(key, best_move.from, best_move.to, value_to_table(best, ply),
                       checked ? NO_EVAL : stand_pat, 0, bound_of(best, old_alpha, beta));
  return best;
}

Child Worker::make_child(const Board& board, uint64_t key, int16_t from, int16_t to) const {
  // The bucket of the likely key is fetched first, so that the memory is on its way while the
  // position is copied and the move made; a move whose key differs fetches its own after.
  const uint64_t likely_key = likely_key_after(board, key, from, to);
  shared->table->prefetch(likely_key);
  Child child(board);
  make_move(child.board, as_move_elem(from, to));
  child.key = position_key(child.board);
  if (child.key != likely_key) shared->table->prefetch(child.key);
  return child;
}

int Worker::null_move_value(const Board& board, Stack* ss, int beta, int eval, int depth, int ply) {
  const int r = params.null_move_base + depth / params.null_move_depth_divisor +
                std::min(params.null_move_eval_most, (eval - beta) / params.null_move_eval_divisor);
  Board child = board;
  make_null_move(child);
  (ss + 1)->fifty = 0;  // a null move breaks the repetition chain
  ss->piece_to = NO_PIECE_TO;
  return -search(child, position_key(child), -beta, -beta + 1, depth - 1 - r, ply + 1, false);
}

int Worker::singular_extension(const Board& board, uint64_t key, Stack* ss, Move tt_move,
                               int tt_value, int depth, int ply) {
  const int singular_beta = tt_value - params.singular_margin * depth;
  ss->excluded = tt_move;
  const int value =
      search(board, key, singular_beta - 1, singular_beta, (depth - 1) / 2, ply, false);
  ss->excluded = {0, 0};
  // The shallower search's line is not this node's.
  ss->pv_length = 0;
  return value < singular_beta ? 1 : 0;
}

bool Worker::prunes_unmade(const Board& board, const Node_facts& node, const Picked_move& m,
                           const Move_facts& move, int searched, int best) const {
  if (node.root || node.checked || move.advanced_pawn || best <= -MATE_IN_MAX_PLY) return false;
  const int depth = node.depth;
  // 9. Late quiet moves of a node near the horizon are not searched at all: the ordering puts
  // the moves likely to cut off first, and these seldom do.  (Once the node's test holds, the
  // picker leaves most of them out itself: see search.)
  if (!move.tactical && !move.killer && prunes_late_quiets(node, searched, best) &&
      !gives_direct_check(board, m.from, m.to))
    return true;
  // 9b. A move that loses material by exchange is not searched: a capture losing more than a
  // pawn a ply, a quiet move that leaves its piece to be taken.
  if (depth > params.see_depth || searched == 0) return false;
  if (move.tactical)
    return m.stage == Pick_stage::BAD_CAPTURE &&
           exchange_gain(board, m.from, m.to) < -params.see_capture_margin * depth;
  return !move.killer &&
         quiet_exchange_loss(board, m.from, m.to) > params.see_quiet_margin * depth * depth &&
         !gives_direct_check(board, m.from, m.to);
}

int Worker::search_child(const Child& child, int alpha, int beta, int new_depth, int r, bool first,
                         int ply) {
  if (first) return -search(child.board, child.key, -beta, -alpha, new_depth, ply + 1, true);
  int value = -search(child.board, child.key, -alpha - 1, -alpha, new_depth - r, ply + 1, true);
  if (value > alpha && r > 0)
    value = -search(child.board, child.key, -alpha - 1, -alpha, new_depth, ply + 1, true);
  if (value > alpha && value < beta)
    value = -search(child.board, child.key, -beta, -alpha, new_depth, ply + 1, true);
  return value;
}

void Worker::record_root_move(Move move, int value, int alpha, int searched, const Stack* ss) {
  // The root move's value counts only where it is exact or raised alpha: a move that failed low
  // in a null window is only known to be worse than the best, and sorts after it.
  Root_move& rm = *std::find_if(root_moves.begin() + pv_index, root_moves.end(),
                                [&](const Root_move& r) { return r.move == move; });
  if (searched == 1 || value > alpha) {
    rm.value = value;
    rm.seldepth = seldepth;
    rm.pv_length = set_line(rm.pv, move, ss + 1);
  } else {
    rm.value = -INFINITE_VALUE;
  }
}

int Worker::search(const Board& board, uint64_t key, int alpha, int beta, int depth, int ply,
                   bool null_allowed) {
  check_node(board, key, alpha, beta, ply);
  // No deeper than the last iteration, which a helper may search a ply deeper still.
  assert(depth <= MAX_STRONG_DEPTH + 1);
  const bool pv_node = beta - alpha > 1;
  const bool root = ply == 0;
  Stack* const ss = stack_at(ply);
  ss->pv_length = 0;

  // 1. At the horizon the quiescence search takes over, so that the line ends in a quiet
  // position.  A stopped search unwinds at once.
  if (depth <= 0) return quiesce(board, key, alpha, beta, ply, true);
  count_node();
  if (should_stop()) return 0;
  if (ply > seldepth) seldepth = ply;
  keys[game_key_count + ply] = key;

  if (!root) {
    // 2. Draws: the fifty-move rule, a repetition of the game or of the line, no mating
    // material.  Mate-distance pruning: no line from here beats a mate found nearer the root.
    if (ss->fifty >= 100 || is_repetition(ss, ply) || dead_position(board)) return 0;
    if (ply >= MAX_PLY - 1) return strong::evaluate(board, &pawn_table);
    alpha = std::max(alpha, mated_in(ply));
    beta = std::min(beta, mate_in(ply + 1));
    if (alpha >= beta) return alpha;
  }

  // 3. The table: a deep enough bound ends a node off the principal variation at once (not near
  // the fifty-move rule, which the stored value does not see); its move is searched first.
  const Move excluded_move = ss->excluded;
  const bool singular_test = excluded_move.from != 0;
  // The singular test searches a null window below the root.
  assert(!singular_test || (!pv_node && !root));
  Tt_data tt{};
  const bool hit = !singular_test && shared->table->probe(key, &tt);
  const int tt_value = hit ? value_from_table(tt.value, ply) : 0;
  Move tt_move = hit ? Move{tt.from, tt.to} : Move{0, 0};
  if (root) tt_move = root_moves[pv_index].move;
  if (!pv_node && hit && tt.depth >= depth && ss->fifty < 90 &&
      table_cuts(tt.bound, tt_value, alpha, beta))
    return tt_value;

  // 4. The static evaluation, which the pruning steps below weigh.
  const bool checked = in_check(board) != 0;
  int eval = 0;
  int static_value = 0;
  if (!checked) {
    static_value = hit && tt.eval != NO_EVAL ? tt.eval : strong::evaluate(board, &pawn_table);
    // A static value in the mates' range would be taken for a mate.
    assert(std::abs(static_value) < MATE_IN_MAX_PLY);
    eval = static_value;
    // A table value bounds the position more tightly than its static value (for the pruning
    // below only: the table keeps the static value, which holds at any ply).
    if (hit && ((tt.bound == BOUND_LOWER && tt_value > eval) ||
                (tt.bound == BOUND_UPPER && tt_value < eval)))
      eval = tt_value;
  }
  // Improving: the static value has risen since this side's last move, so cut-offs are likelier
  // and the pruning below may be bolder; otherwise it is more careful.
  ss->static_value = checked ? NO_EVAL : static_value;
  const bool improving =
      !checked && ((ss - 2)->static_value == NO_EVAL || static_value > (ss - 2)->static_value);

  if (!pv_node && !checked && !singular_test) {
    // 5. Reverse futility: far above beta near the horizon, the opponent will not catch up.
    if (depth <= params.reverse_futility_depth &&
        eval - params.reverse_futility_margin * (depth - (improving ? 1 : 0)) >= beta &&
        eval < MATE_IN_MAX_PLY)
      return eval;
    // 6. Null move: when passing still holds beta, a real move will too.  Not with king and
    // pawns alone, where passing may be the only bad thing to do (zugzwang); a mate found by
    // passing is no proof, so it counts as beta.
    if (null_allowed && depth >= params.null_move_depth && eval >= beta &&
        has_pieces(board, board.side_to_move)) {
      const int value = null_move_value(board, ss, beta, eval, depth, ply);
      check_value(value);
      if (should_stop()) return 0;
      if (value >= beta) return value >= MATE_IN_MAX_PLY ? beta : value;
    }
  }

  // 7. Internal iterative deepening: without a table move, a shallower search finds one, since
  // a principal-variation node searched in a poor order costs the most.
  if (pv_node && !root && !singular_test && tt_move.from == 0 && depth >= params.iid_depth) {
    search(board, key, alpha, beta, depth - params.iid_reduction, ply, true);
    if (should_stop()) return 0;
    Tt_data again{};
    if (shared->table->probe(key, &again)) tt_move = {again.from, again.to};
  }

  // 8. The moves, best first, so that a cut-off comes as early as it can: at the root in the
  // order of the last iteration, elsewhere as the picker gives them (the table's move before
  // any other is generated).
  Move_picker picker(board, picker_input(board, tt_move, ss));
  size_t root_next = size_t(pv_index);

  const int old_alpha = alpha;
  int best = -INFINITE_VALUE;
  Move best_move{0, 0};
  int searched = 0;
  int legal = 0;           // moves given, pruned ones included
  Move quiets[MAX_MOVES];  // the quiet moves given so far
  int quiet_count = 0;
  const Node_facts node{root, pv_node, checked, improving, depth};
  const bool futile_node = !root && !pv_node && !checked && depth <= params.futility_depth &&
                           eval + params.futility_margin * depth <= alpha;
  for (Picked_move m;;) {
    // 9 (in the picker). Once step 9 prunes the node's late quiet moves, the picker no longer
    // gives (nor orders) those it would prune: at most nodes near the horizon, most of the
    // moves.  (So those moves are not among the quiet moves tried, whose history a cut-off
    // lowers.)
    if (prunes_late_quiets(node, searched, best)) picker.skip_quiets();
    if (root) {
      if (root_next == root_moves.size()) break;
      m = {root_moves[root_next].move.from, root_moves[root_next].move.to, Pick_stage::QUIET};
      ++root_next;
    } else if (!picker.next(m)) {
      break;
    }
    const int i = legal++;
    if (singular_test && m.from == excluded_move.from && m.to == excluded_move.to) continue;
    const Move_facts facts = facts_of(board, m);
    if (!facts.tactical) quiets[quiet_count++] = {m.from, m.to};
    // 9, 9b. Late quiet moves and moves that lose material, near the horizon.
    if (prunes_unmade(board, node, m, facts, searched, best)) continue;
    if (root && progress != nullptr && id == 0)
      progress->root_move_started(root_depth, {m.from, m.to}, i + 1 + pv_index, elapsed());

    // 10. Futility at the frontier: a quiet move cannot lift a hopeless static value to alpha.
    // Checks are searched; a move that surely gives none is dropped before it is made.
    const bool futile = futile_node && !facts.tactical && !facts.advanced_pawn && searched > 0 &&
                        best > -MATE_IN_MAX_PLY;
    if (futile && !(facts.mover & KING_MASK) && !gives_direct_check(board, m.from, m.to) &&
        !in_line(m.from, board.king_square[1 - board.side_to_move]))
      continue;

    // 10b. Singular extension: when the table's move is the only good one (every other move
    // fails well below its value in a shallower search), it is searched a ply deeper, since the
    // line stands or falls with it.
    int extension = 0;
    if (!root && !singular_test && depth >= params.singular_depth && m.from == tt_move.from &&
        m.to == tt_move.to && hit && (tt.bound & BOUND_LOWER) &&
        tt.depth >= depth - params.singular_table_depth && std::abs(tt_value) < MATE_IN_MAX_PLY) {
      extension = singular_extension(board, key, ss, tt_move, tt_value, depth, ply);
      if (should_stop()) return 0;
    }

    const Child child = make_child(board, key, m.from, m.to);
    const bool gives_check = in_check(child.board) != 0;
    ss->piece_to = piece_to_index(facts.mover, m.to);
    (ss + 1)->fifty = (facts.tactical || (facts.mover & PAWN_MASK)) ? 0 : ss->fifty + 1;
    if (futile && !gives_check) continue;

    // 11. Check extension, and a pawn's step to its seventh rank, so that a forcing line is not
    // cut short at the horizon.  The first move is searched with the whole window; the others
    // with a null window, late quiet moves shallower first (late-move reduction), and again in
    // full only when they beat alpha.
    const int new_depth =
        depth - 1 +
        std::max(extension,
                 (gives_check || ((facts.mover & PAWN_MASK) && facts.relative_rank == 7)) ? 1 : 0);
    const bool reducible = searched > 0 && depth >= params.lmr_depth && !facts.tactical &&
                           !checked && !gives_check && !facts.killer && !facts.advanced_pawn &&
                           !root && searched >= (pv_node ? params.lmr_pv_moves : params.lmr_moves);
    const int r = reducible ? late_move_reduction(depth, searched, new_depth, pv_node, improving,
                                                  picker.history(), m.stage == Pick_stage::COUNTER)
                            : 0;
    const int value = search_child(child, alpha, beta, new_depth, r, searched == 0, ply);
    check_value(value);
    if (should_stop()) return 0;
    ++searched;

    if (root) record_root_move({m.from, m.to}, value, alpha, searched, ss);

    if (value > best) {
      best = value;
      if (value > alpha) {
        best_move = {m.from, m.to};
        // The principal variation: this move and the child's.
        ss->pv_length = set_line(ss->pv, best_move, ss + 1);
        if (value >= beta) {
          if (!facts.tactical) update_quiet_stats(board, best_move, quiets, quiet_count, ss, depth);
          break;
        }
        alpha = value;
      }
    }
  }
  if (legal == 0) return checked ? mated_in(ply) : 0;
  if (searched == 0) {
    // Every move pruned (never at the root), or the table's move was the only one.
    if (singular_test) return alpha;
    return root ? alpha : eval;
  }

  // 12. The result for the table, so that a later visit (this search's or a transposition's)
  // need not search again.  A MultiPV line after the first left out its better moves, and a
  // singular test one move: neither value is the node's.
  if (!(root && pv_index > 0) && !singular_test)
    shared->table->store(key, best_move.from, best_move.to, value_to_table(best, ply),
                         checked ? NO_EVAL : static_value, depth, bound_of(best, old_alpha, beta));
  return best;
}

void Worker::aspiration_search(int depth, int search_depth) {
  // A narrow window around the last value from aspiration_depth on costs less to search than the
  // whole one and mostly holds; a value outside it widens it on that side and searches again.
  const int previous = root_moves[pv_index].previous_value;
  int delta = params.aspiration_window;
  int alpha = -INFINITE_VALUE, beta = INFINITE_VALUE;
  if (depth >= params.aspiration_depth && std::abs(previous) < MATE_IN_MAX_PLY) {
    alpha = std::max(previous - delta, -INFINITE_VALUE);
    beta = std::min(previous + delta, INFINITE_VALUE);
  }
  while (true) {
    const int value =
        search(root_board, position_key(root_board), alpha, beta, search_depth, 0, false);
    check_value(value);
    sort_root_moves(root_moves.begin() + pv_index, root_moves.end());
    if (should_stop()) return;
    if (alpha <= -INFINITE_VALUE && beta >= INFINITE_VALUE) return;  // the widest window
    if (value <= alpha) {
      beta = (alpha + beta) / 2;
      alpha = std::max(value - delta, -INFINITE_VALUE);
    } else if (value >= beta) {
      beta = std::min(value + delta, INFINITE_VALUE);
    } else {
      return;
    }
    delta += delta;
  }
}

Report Worker::report_of(const Root_move& rm, int depth, int line) const {
  // Lines that all end early (a mate, a draw) still count as deep as the iteration.
  return Report{depth,     std::max(rm.seldepth, depth), line,  rm.value,    total_nodes(),
                elapsed(), shared->table->hashfull(),    rm.pv, rm.pv_length};
}

// Iterative deepening on one worker: aspiration windows around the last value, each MultiPV
// line in turn, and the main worker's time rules between iterations.
void Worker::iterate() {
  const Limits& l = *shared->limits;
  const int lines = std::min<int>(l.multipv, int(root_moves.size()));
  Move last_best{0, 0};
  int stable = 0;
  clear_stack();
  for (int depth = 1; depth <= l.max_depth; ++depth) {
    // 1. Helpers search some depths one deeper, so that the workers do not all search alike.
    root_depth = depth;
    const int search_depth = (id != 0 && depth > 1 && (id + depth) % 2 == 0) ? depth + 1 : depth;
    for (Root_move& rm : root_moves) {
      rm.previous_value = rm.value;
      rm.value = -INFINITE_VALUE;
    }
    // 2. Each line in its window (aspiration_search).
    for (pv_index = 0; pv_index < lines; ++pv_index) {
      seldepth = 0;
      aspiration_search(depth, search_depth);
      if (should_stop()) break;
    }
    if (should_stop()) {
      // A cut-short iteration: the lines it finished, sorted, stand; the others keep their
      // order from the last iteration.
      break;
    }
    // 3. The lines as found, best first.
    sort_root_moves(root_moves.begin(), root_moves.begin() + lines);
    if (id == 0 && progress != nullptr) {
      for (int k = 0; k < lines; ++k)
        progress->line_finished(report_of(root_moves[size_t(k)], depth, k + 1));
      reported_best = root_moves[0].move;
      reported_pv.assign(root_moves[0].pv, root_moves[0].pv + root_moves[0].pv_length);
    }
    completed_depth = depth;
    if (id != 0) continue;

    // 4. The main worker's rules between iterations.
    const Root_move& best = root_moves[0];
    // A mate in the moves asked for ends the search once its line is the whole mate (a shallower
    // iteration sees the mate through extensions and quiescence, which keeps no line).
    if (l.mate > 0 && best.value >= mate_in(2 * l.mate - 1) && best.pv_length >= MATE - best.value)
      break;
    if (root_moves.size() == 1 && l.optimum != NO_STRONG_TIME_LIMIT) break;
    if (best.move == last_best)
      ++stable;
    else
      stable = 0;
    last_best = best.move;
    if (l.optimum != NO_STRONG_TIME_LIMIT) {
      // A move that has stood for several iterations needs less time; one that just changed,
      // more.
      const int share = stable >= 4   ? params.time_stable_long
                        : stable >= 2 ? params.time_stable
                        : stable == 0 ? params.time_changed
                                      : params.time_stable_once;
      if (elapsed() >= int64_t(double(l.optimum) * (share / 1000.0))) break;
    }
  }
}

}  // namespace

// Everything the workers of one search touch but the table, on the heap, so that helpers told
// to stop may end after strong::search has returned (Limits::leave_helpers).
struct Search_run {
  Limits limits;          // the caller's, copied: the helpers may outlive them
  Parameters parameters;  // the caller's too (limits.parameters points here)
  Shared shared;
  std::vector<Node_count> nodes;
  std::vector<std::unique_ptr<Worker>> workers;
  std::vector<std::thread> helpers;  // those not yet waited for
  // The workers' memory when the caller keeps none: made for this run and forgotten with it.
  std::vector<std::unique_ptr<Worker_memory>> own_memory;
  // Worker i's memory, from the caller's record (made anew for another number of threads) or
  // the run's own; null when the memory for it cannot be had.
  Worker_memory* memory_for(Memory* kept, int i, int threads) {
    std::vector<std::unique_ptr<Worker_memory>>& records = kept ? kept->workers_ : own_memory;
    if (i == 0 && kept != nullptr && kept->workers_.size() != size_t(threads)) records.clear();
    if (size_t(i) < records.size()) return records[size_t(i)].get();
    try {
      records.push_back(std::make_unique<Worker_memory>());
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    return records.back().get();
  }
  ~Search_run() {
    shared.stop.store(true);
    for (std::thread& t : helpers) t.join();
  }
  // Hands the run to the record that waits for its helpers.
  static void leave(Helpers& to, std::unique_ptr<Search_run> run) { to.run_ = std::move(run); }
};

Memory::Memory() = default;
Memory::~Memory() = default;
void Memory::clear() { workers_.clear(); }

Helpers::Helpers() = default;
Helpers::~Helpers() = default;
void Helpers::finish() { run_.reset(); }

Result search(const Board& root, const Limits& limits, Transposition_table& table,
              Progress* progress) {
  Result result{};
  // 1. The root moves (only those asked for, when some were).
  Board board = root;
  board.key = piece_key(board);
  Move_array list;
  generate_legal_moves(board, list);
  std::vector<Root_move> root_moves;
  for (int i = 0; i < list.count; ++i) {
    const Move m{list.moves[i].from, list.moves[i].to};
    if (!limits.search_moves.empty() &&
        std::find(limits.search_moves.begin(), limits.search_moves.end(), m) ==
            limits.search_moves.end())
      continue;
    Root_move rm;
    rm.move = m;
    rm.pv[0] = m;
    rm.pv_length = 1;
    root_moves.push_back(rm);
  }
  if (root_moves.empty()) return result;
  // Captures and promotions first in the first iteration, as the search would order them.
  std::stable_partition(root_moves.begin(), root_moves.end(), [&](const Root_move& r) {
    return is_tactical(board, r.move.from, r.move.to);
  });

  // 2. The workers: the calling thread is the main one.  The last search's helpers end first.
  if (limits.leave_helpers != nullptr) limits.leave_helpers->finish();
  auto run = std::make_unique<Search_run>();
  run->limits = limits;
  if (limits.parameters != nullptr) run->parameters = *limits.parameters;
  run->limits.parameters = &run->parameters;
  const Reductions reductions = make_reductions(run->parameters);
  Shared& shared = run->shared;
  shared.limits = &run->limits;
  shared.table = &table;
  const int threads = std::max(1, limits.threads);
  run->nodes = std::vector<Node_count>(static_cast<size_t>(threads));
  shared.nodes = &run->nodes;
  table.new_search();
  // A worker's record, null when memory for it cannot be had.
  auto make_worker = [&](int i) -> std::unique_ptr<Worker> {
    try {
      Worker_memory* memory = run->memory_for(limits.memory, i, threads);
      if (memory == nullptr) return nullptr;
      std::unique_ptr<Worker> w(new Worker(*memory));
      w->id = i;
      w->shared = &shared;
      w->root_board = board;
      w->root_moves = root_moves;
      w->params = run->parameters;
      w->reductions = reductions;
      w->progress = i == 0 ? progress : nullptr;
      const size_t first = limits.game_keys.size() > size_t(GAME_KEYS_KEPT)
                               ? limits.game_keys.size() - GAME_KEYS_KEPT
                               : 0;
      for (size_t k = first; k < limits.game_keys.size(); ++k)
        w->keys[w->game_key_count++] = limits.game_keys[k];
      w->stack_at(0)->fifty = limits.fifty_count;
      return w;
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  };
  std::vector<std::unique_ptr<Worker>>& workers = run->workers;
  workers.reserve(size_t(threads));
  workers.push_back(make_worker(0));
  if (workers[0] == nullptr) {
    // Not even the main worker: the first legal move, unsearched.
    result.best = root_moves[0].move;
    result.pv.assign(1, result.best);
    result.threads = 0;
    return result;
  }
  for (int i = 1; i < threads; ++i) {
    std::unique_ptr<Worker> w = make_worker(i);
    if (w == nullptr) break;
    workers.push_back(std::move(w));
  }
  // A helper whose thread cannot be had is left out: the search goes on with those that run (at
  // least the calling thread).
  std::vector<std::thread>& helpers = run->helpers;
  helpers.reserve(workers.size() - 1);
  for (size_t i = 1; i < workers.size(); ++i) {
    Worker* helper = workers[i].get();
    try {
      helpers.emplace_back([helper] { helper->iterate(); });
    } catch (const std::system_error&) {
      break;
    }
  }
  result.threads = 1 + int(helpers.size());

  // 3. The main worker searches; then the helpers are told to stop, and unless the caller lets
  // them end by themselves, waited for.
  Worker& main = *workers[0];
  main.iterate();
  shared.stop.store(true);
  if (limits.leave_helpers == nullptr) {
    for (std::thread& t : helpers) t.join();
    helpers.clear();
  }

  // 4. The main worker's best line; when a cut-short iteration changed it, its line is reported
  // too, so that the last line reported begins with the move chosen.
  const Root_move& best = main.root_moves[0];
  if (progress != nullptr && !(best.move == main.reported_best) && best.value != -INFINITE_VALUE) {
    progress->line_finished(main.report_of(best, main.root_depth, 1));
  }
  result.best = best.move;
  result.value = best.value != -INFINITE_VALUE ? best.value : best.previous_value;
  result.depth = main.completed_depth;
  result.seldepth = best.seldepth;
  result.nodes = main.total_nodes();
  result.elapsed = main.elapsed();
  // The line is the one last reported for the move (a cut-short iteration may have shortened
  // the move's own line).
  if (best.move == main.reported_best && !main.reported_pv.empty())
    result.pv = main.reported_pv;
  else
    result.pv.assign(best.pv, best.pv + best.pv_length);
  if (result.pv.empty() || !(result.pv[0] == result.best)) result.pv.assign(1, result.best);
  if (result.pv.size() > 1) result.ponder = result.pv[1];
  const size_t lines =
      std::min<size_t>(size_t(std::max(1, limits.multipv)), main.root_moves.size());
  for (size_t i = 0; i < lines; ++i) {
    const Root_move& rm = main.root_moves[i];
    result.lines.emplace_back(rm.move, rm.value != -INFINITE_VALUE ? rm.value : rm.previous_value);
  }
  if (!helpers.empty()) Search_run::leave(*limits.leave_helpers, std::move(run));
  return result;
}

int static_value(const Board& board) { return evaluate(board); }

int quiescence(const Board& board, Transposition_table& table) {
  // One worker per thread, made once: the quiescence search never updates its move statistics,
  // so it stays as it was made.  As a helper (not the main worker) it never polls the limits.
  static const Limits no_limits;
  thread_local std::unique_ptr<Worker_memory> memory;
  thread_local std::unique_ptr<Worker> worker;
  if (worker == nullptr) {
    memory = std::make_unique<Worker_memory>();
    worker = std::make_unique<Worker>(*memory);
    worker->id = 1;
    worker->clear_stack();
  }
  thread_local std::vector<Node_count> nodes(2);
  Shared shared;
  shared.limits = &no_limits;
  shared.table = &table;
  shared.nodes = &nodes;
  worker->shared = &shared;
  worker->nodes = 0;
  worker->seldepth = 0;
  Board root = board;
  root.key = piece_key(root);
  const int value =
      worker->quiesce(root, position_key(root), -INFINITE_VALUE, INFINITE_VALUE, 0, true);
  worker->shared = nullptr;
  return value;
}

}  // namespace strong
