// Iterative deepening: every iteration searches the candidates in the order the previous one
// left them, handing on the running best as the bound, and the time rules decide between
// candidates and between iterations whether to go on.  Several workers share the candidates of
// an iteration out among themselves, each with its own pools, killers, best values and
// table; while they run they share only atomics: the next candidate's index, the best value so
// far, the flags that stop them and the count of positions evaluated.
#include "search/deepen.h"

#include <algorithm>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

#include "board/platform.h"
#include "eval/evaluate.h"
#include "movegen/killers.h"
#include "movegen/move_list.h"
#include "search/hash_table.h"
#include "search/search.h"

void free_root_list(Move_elem* root) {
  for (Move_elem* move = root; move != nullptr; move = move->next) {
    free_move_list(move->replies);
    move->replies = nullptr;
  }
  free_move_list(root);
}

namespace {

// A candidate of the iteration under way, in the root list's order.
enum class Candidate_state : uint8_t {
  waiting,    // not searched (yet)
  finished,   // searched to the end: its value stands
  abandoned,  // the stop inside the search fired while it was under search
};
struct Candidate {
  Move_elem* move;        // the root move
  Candidate_state state;  // set by the worker that took it, read once the workers are done
};

// What the workers of a search share.  While they run only the atomics change; everything else
// is set by the calling thread between iterations.
struct Shared {
  const Board* board;           // the position searched (read only)
  const Search_limits* limits;  // the caller's limits
  int8_t side;                  // the computer's side
  int depth;                    // the iteration's depth
  Candidate* candidates;        // the iteration's candidates
  int count;                    // how many
  std::atomic<int> next;        // the next candidate to hand out
  std::atomic<int32_t> best;    // the best value of a finished candidate: the bound to search with
  std::atomic<bool> halt;       // hand out no further candidate
  std::atomic<bool> abandon;    // the candidates under search are to be abandoned
  std::atomic<bool> stopped;    // the stop inside the search fired
  std::atomic<bool> mate;       // a candidate mates
  std::atomic<bool> out_of_time;   // the allotment passed after a candidate
  std::atomic<bool> armed;         // a candidate has finished: from now on the stop may fire
  std::atomic<int64_t> evaluated;  // positions evaluated by every worker, as far as reported
  Search_progress* progress;       // told of every candidate (may be null)
};

// One worker of the search: the calling thread is worker 0, the others run on threads started
// for each iteration.
struct Worker {
  Shared* shared;         // the search it works for
  Search_thread* thread;  // its thread's record, made on that thread
  bool armed;             // its stop test is in force
  int64_t reported;       // its own positions_evaluated already added to shared->evaluated
  bool measured;          // the time was measured after a candidate in this iteration
  int64_t elapsed;        // the time measured after its last finished candidate
  int64_t evaluated;      // an extra worker: the positions it evaluated in the iteration
  int deepest;            // an extra worker: the deepest level its search reached in the iteration
};

// What an extra worker keeps from one iteration to the next: a table as large as the one the
// search was started with (kept from one search to the next, remade when that one is rebuilt
// with another size), which counts the entries stored in it since its last clear.
struct Worker_slot {
  Hash_table* table;
};
Worker_slot
    worker_slots[MAX_WORKERS - 1];  // slot w serves worker w + 1; tables made ahead of a search
                                    // (make_worker_tables) or when it first needs them

// The stop test inside the search: a decision already taken (a mate, or the stop in another
// worker), then, once a candidate has finished, the stop flag, the node limit over every worker
// or the hard time limit.  The limits are asked in the same order as with one worker, so the
// clock is read the same number of times.
bool limits_passed(void* context) {
  Worker& worker = *static_cast<Worker*>(context);
  Shared& shared = *worker.shared;
  if (shared.abandon.load(std::memory_order_relaxed)) return true;
  if (!shared.armed.load(std::memory_order_relaxed)) return false;
  const int64_t unreported = positions_evaluated - worker.reported;
  worker.reported = positions_evaluated;
  const int64_t evaluated =
      shared.evaluated.fetch_add(unreported, std::memory_order_relaxed) + unreported;
  const Search_limits& limits = *shared.limits;
  const bool passed =
      (limits.stop != nullptr && limits.stop->load(std::memory_order_relaxed)) ||
      evaluated >= limits.node_limit ||
      (limits.hard_limit != NO_TIME_LIMIT && limits.clock() - limits.start >= limits.hard_limit);
  if (passed) {
    shared.stopped.store(true, std::memory_order_relaxed);
    shared.abandon.store(true, std::memory_order_relaxed);
  }
  return passed;
}

// The place (from 1) of a candidate in its iteration's order.
int index_of(const Shared& shared, const Candidate& candidate) {
  return int(&candidate - shared.candidates) + 1;
}

// Raises the shared best to `value` unless a worker already raised it further.
void raise_best(std::atomic<int32_t>& best, int32_t value) {
  int32_t seen = best.load(std::memory_order_relaxed);
  while (value > seen && !best.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
  }
}

// A worker's share of an iteration: 1. take the next candidate (the calling thread starts with
// the first, which in the first iteration is searched with the stop test disarmed, so that it
// always finishes); 2. search it with the best value so far as the bound; 3. a candidate
// abandoned by the stop ends the worker's share and has the others abandon theirs; 4. the first
// finished candidate of the search puts the stop test in force; 5. a mate ends the iteration at
// once; 6. otherwise the value may raise the bound, and out of time after a candidate of a later
// iteration nothing more is handed out (the candidates under search still finish).
void search_candidates(Shared& shared, Worker& worker, int first) {
  const Search_limits& limits = *shared.limits;
  int index = first;
  for (;;) {
    // 1. The next candidate.
    if (index < 0) {
      if (shared.halt.load(std::memory_order_relaxed)) return;
      index = shared.next.fetch_add(1, std::memory_order_relaxed);
    }
    if (index >= shared.count) return;
    Candidate& candidate = shared.candidates[index];
    index = -1;

    // 2. The search, against the best value any worker has found so far.
    if (shared.progress != nullptr) {
      const int number = index_of(shared, candidate);
      shared.progress->candidate_started(shared.depth, *candidate.move, number);
    }
    const int32_t bound = shared.best.load(std::memory_order_relaxed);
    Search_thread& thread = *worker.thread;
    thread.best_values(0) = bound;
    const int32_t value =
        search_node(thread, *shared.board, *candidate.move, shared.depth, 1, bound, shared.side);

    // 3. Abandoned.
    if (thread.stop.stopped) {
      candidate.state = Candidate_state::abandoned;
      shared.halt.store(true, std::memory_order_relaxed);
      shared.abandon.store(true, std::memory_order_relaxed);
      return;
    }
    candidate.move->value = value;
    candidate.state = Candidate_state::finished;

    // 4. The stop test comes into force.
    shared.armed.store(true, std::memory_order_relaxed);
    if (!worker.armed) {
      thread.arm_stop(limits_passed, &worker);
      worker.armed = true;
    }

    // 5. A forced mate needs nothing more.
    if (value == MATE_VALUE) {
      shared.mate.store(true, std::memory_order_relaxed);
      shared.halt.store(true, std::memory_order_relaxed);
      shared.abandon.store(true, std::memory_order_relaxed);
      return;
    }

    // 6. The bound, and the time after a candidate.
    raise_best(shared.best, value);
    worker.elapsed = limits.clock() - limits.start;
    worker.measured = true;
    if (worker.elapsed >= limits.allotment && shared.depth > 1) {
      shared.out_of_time.store(true, std::memory_order_relaxed);
      shared.halt.store(true, std::memory_order_relaxed);
      return;
    }
  }
}

// An extra worker's thread for one iteration: its own table, killers and best values, its stop
// test in force from the start (it waits for the first finished candidate), its counters handed
// back at the end and its pools returned to the shared reserve.  Its table starts every search
// empty and is cleared for every iteration from the third, like the program's.
void run_extra_worker(Shared& shared, Worker& worker, Worker_slot& slot) {
  Search_thread thread;
  thread.begin_search(*slot.table);
  thread.shared_root_bound = &shared.best;
  if (shared.depth != 2) slot.table->clear_hash_table();
  worker.thread = &thread;
  worker.reported = 0;
  thread.arm_stop(limits_passed, &worker);
  worker.armed = true;
  search_candidates(shared, worker, -1);
  thread.end_search();
  worker.evaluated = positions_evaluated;
  worker.deepest = thread.deepest_level;
  worker.thread = nullptr;
  release_move_pool();
  release_board_pool();
}

// The candidates left after an iteration: all of them when every one finished or a mate ended
// the iteration (the unsearched keep their old values, below the mate); after a stop or out of
// time only the finished ones, in their old order, unless none finished, when the list stays as
// the previous iteration left it.  Dropped candidates go back to the pool with their replies.
Move_elem* kept_candidates(const Shared& shared, bool keep_all) {
  Move_elem* head = nullptr;
  Move_elem** tail = &head;
  for (int i = 0; i < shared.count; ++i) {
    Move_elem* move = shared.candidates[i].move;
    if (keep_all || shared.candidates[i].state == Candidate_state::finished) {
      *tail = move;
      tail = &move->next;
    } else {
      free_move_list(move->replies);
      move->replies = nullptr;
      free_move(move);
    }
  }
  *tail = nullptr;
  return head;
}

}  // namespace

// Each iteration: 1. fresh killers (and from the third on fresh tables), fresh best values;
// 2. the candidates shared out among the workers in their order, each searched with the best
// value found so far as the bound; a forced mate ends the iteration at once; out of time after
// any candidate of a later iteration, no further candidate is taken; the stop inside the search
// abandons the candidates under search; 3. the candidates that may be chosen kept (an abandoned
// one never is) and sorted; 4. deepening stops on a forced result, on a stop, or when another
// iteration would likely not finish in time.  With one worker this is exactly the search of the
// candidates one after another, handing the running best on as the bound.
Search_outcome deepen(Board& board, Move_elem* root, const Search_limits& limits, Hash_table& table,
                      Search_progress* progress) {
  const int8_t side = board.side_to_move;
  Search_outcome outcome{root, 0, false, false, 0, 0};
  bool stop = false;
  int64_t elapsed = 0;  // time used, measured after every candidate
  const int wanted = limits.threads < 1             ? 1
                     : limits.threads > MAX_WORKERS ? MAX_WORKERS
                                                    : limits.threads;

  // The workers and their tables, before any of them runs.  With extra workers the calling
  // thread's pools go to the reserve first, so that records it was handed back by an earlier
  // search (the kept replies of every worker) are shared out again rather than hoarded.
  Shared shared{};
  shared.board = &board;
  shared.limits = &limits;
  shared.side = side;
  shared.evaluated.store(positions_evaluated, std::memory_order_relaxed);
  shared.progress = progress;
  Search_thread thread;  // the calling thread's record: worker 0's
  std::vector<Worker> workers(size_t(wanted), Worker{&shared, nullptr, false, 0, false, 0, 0, 0});
  workers[0].thread = &thread;
  workers[0].reported = positions_evaluated;
  for (int w = 1; w < wanted; ++w) {
    Worker_slot& slot = worker_slots[w - 1];
    if (slot.table != nullptr && slot.table->entry_count != table.entry_count) {
      delete slot.table;  // the search's table was rebuilt with another size
      slot.table = nullptr;
    }
    if (slot.table == nullptr) slot = {new_hash_table(table.entry_count)};
  }
  if (wanted > 1) {
    release_move_pool();
    release_board_pool();
  }
  std::vector<Candidate> candidates;
  std::vector<std::thread> threads;
  threads.reserve(size_t(wanted - 1));
  int started = 0;  // the most extra workers an iteration of this search started
  thread.begin_search(table);
  int selective_depth = 0;  // the deepest level of every worker and iteration so far
  if (wanted > 1) thread.shared_root_bound = &shared.best;

  for (int i = 1; i <= limits.max_depth; ++i) {
    // 1. Nothing of a shallower iteration's killers survives; the table from the second
    //    iteration holds only values of check extensions, which stay valid for the third.
    thread.begin_iteration();
    if (i > 2) table.clear_hash_table();
    outcome.depth = i;

    // 2. The candidates, in the order the previous iteration left them, shared out.
    candidates.clear();
    for (Move_elem* move = root; move != nullptr; move = move->next)
      candidates.push_back({move, Candidate_state::waiting});
    shared.depth = i;
    shared.candidates = candidates.data();
    shared.count = int(candidates.size());
    shared.next.store(1, std::memory_order_relaxed);
    shared.best.store(-ROOT_BEST, std::memory_order_relaxed);
    shared.halt.store(false, std::memory_order_relaxed);
    shared.abandon.store(false, std::memory_order_relaxed);
    shared.stopped.store(false, std::memory_order_relaxed);
    shared.mate.store(false, std::memory_order_relaxed);
    shared.out_of_time.store(false, std::memory_order_relaxed);
    const int extra = std::min(wanted, shared.count) - 1;
    for (int w = 1; w <= extra; ++w) {
      workers[w].measured = false;
      workers[w].evaluated = 0;
      try {
        threads.emplace_back(run_extra_worker, std::ref(shared), std::ref(workers[w]),
                             std::ref(worker_slots[w - 1]));
      } catch (const std::system_error&) {
        break;  // no thread to be had: the workers that run take every candidate between them
      }
    }
    if (int(threads.size()) < extra) {
      const int ran = 1 + int(threads.size());
      outcome.workers_short =
          outcome.workers_short == 0 ? ran : std::min(outcome.workers_short, ran);
    }
    workers[0].measured = false;
    search_candidates(shared, workers[0], 0);
    for (std::thread& thread : threads) thread.join();
    started = std::max(started, int(threads.size()));
    threads.clear();

    // The extra workers' counts join the calling thread's, and the latest time measured stands.
    for (int w = 1; w <= extra; ++w) {
      positions_evaluated += workers[w].evaluated;
      selective_depth = std::max(selective_depth, workers[w].deepest);
    }
    selective_depth = std::max(selective_depth, thread.deepest_level);
    shared.evaluated.store(positions_evaluated, std::memory_order_relaxed);
    workers[0].reported = positions_evaluated;
    bool measured = false;
    for (const Worker& worker : workers) {
      if (worker.measured && (!measured || worker.elapsed > elapsed)) elapsed = worker.elapsed;
      measured = measured || worker.measured;
    }

    // 3. The candidates that may be chosen, best first; equal values keep their order.
    const bool mate = shared.mate.load(std::memory_order_relaxed);
    const bool stopped = shared.stopped.load(std::memory_order_relaxed);
    const bool out_of_time = shared.out_of_time.load(std::memory_order_relaxed);
    bool any_finished = false;
    for (const Candidate& candidate : candidates)
      any_finished = any_finished || candidate.state == Candidate_state::finished;
    if (stopped) stop = outcome.stopped = outcome.cut_short = true;
    if (out_of_time) stop = outcome.cut_short = true;
    if (mate) stop = true;
    const bool keep_all = mate || !any_finished || !(stopped || out_of_time);
    root = sort_moves_descending(kept_candidates(shared, keep_all));
    outcome.root = root;

    // 4. When to stop.
    if (root->value >= FORCED_VALUE || root->value <= -FORCED_VALUE) stop = true;
    if (progress != nullptr)
      progress->iteration_finished(
          {i, root, outcome.cut_short, elapsed, positions_evaluated, selective_depth});
    if (3 * elapsed > limits.limit) break;
    if (stop) break;
  }
  thread.end_search();
  outcome.positions_stored = table.hashed_boards;
  for (int w = 1; w <= started; ++w)
    outcome.positions_stored += worker_slots[w - 1].table->hashed_boards;
  return outcome;
}

bool make_worker_tables(int threads, int32_t entries) {
  const int wanted = std::clamp(threads, 1, MAX_WORKERS);
  // 1. The tables still missing, all of them before any slot changes.
  std::vector<Hash_table*> made(size_t(wanted - 1), nullptr);
  bool enough = true;
  for (int w = 1; w < wanted && enough; ++w) {
    const Hash_table* held = worker_slots[w - 1].table;
    if (held != nullptr && held->entry_count == entries) continue;
    made[size_t(w - 1)] = try_new_hash_table(entries);
    enough = made[size_t(w - 1)] != nullptr;
  }
  if (!enough) {
    for (Hash_table* table : made) delete table;
    return false;
  }
  // 2. Into their slots; the slots of workers beyond give their tables back.
  for (int w = 1; w < MAX_WORKERS; ++w) {
    Worker_slot& slot = worker_slots[w - 1];
    Hash_table* replacement = w < wanted ? made[size_t(w - 1)] : nullptr;
    if (w < wanted && replacement == nullptr) continue;  // the table held serves
    delete slot.table;
    slot = {replacement};
  }
  return true;
}

Move_elem* choose_among_best(Move_elem* root) {
  int count = 1;
  for (Move_elem* move = root->next; move != nullptr && move->value == root->value;
       move = move->next)
    ++count;
  int pick = random_number() % count;
  Move_elem* chosen = root;
  while (pick-- > 0) chosen = chosen->next;
  return chosen;
}
