// Iterative deepening over the candidate moves: the time rules between candidates and
// iterations, the stop inside the search, and the choice among equally good moves.  Nothing here
// prints: progress goes through Search_progress and the outcome is returned.
#pragma once
#include <atomic>
#include <cstdint>

#include "board/board.h"
#include "board/move.h"
#include "board/platform.h"

struct Hash_table;

constexpr int64_t NO_TIME_LIMIT = INT64_MAX;  // a limit that never passes
// A root value this close to a mate means the outcome is forced: deepening further changes
// nothing, and the front-ends report it as a mate.
constexpr int32_t FORCED_VALUE = 31966;

// How long the search may go on.  Times are milliseconds of `clock` counted from `start`.
struct Search_limits {
  int max_depth;                  // deepest iteration, 1..20
  Time_source clock;              // the time source (whole seconds times 1000 for the console)
  int64_t start;                  // when the move began
  int64_t allotment;              // A: after a candidate of a later iteration, the rest is dropped
  int64_t limit;                  // T: no new iteration once three times the time used exceeds it
  int64_t hard_limit;             // inside the search: the candidate under search is abandoned
  int64_t node_limit;             // positions evaluated after which the search is abandoned
  const std::atomic<bool>* stop;  // set by another thread: abandon at once (may be null)
  int threads = 1;  // workers sharing out the candidates (1: one thread), 1..MAX_WORKERS
};

constexpr int MAX_WORKERS = 256;  // more workers than this are not started

// One finished iteration, as the front-ends report it.
struct Iteration_report {
  int depth;                // the iteration's depth
  const Move_elem* root;    // the root list sorted best first; root->replies, when kept, are the
                            // opponent's replies to it, its best reply first
  bool cut_short;           // candidates were dropped or abandoned
  int64_t elapsed;          // milliseconds since the move began
  int64_t positions;        // positions evaluated so far in this search
  int selective_depth = 0;  // the deepest level any worker's search has reached so far
};

// Progress of a computer move.  One virtual call per iteration or per root candidate, never
// per node.
class Search_progress {
 public:
  virtual void library_move_chosen() {}
  virtual void search_started() {}
  virtual void iteration_finished(const Iteration_report&) {}
  // A root candidate's search begins: the iteration's depth, the move and its place (from 1) in
  // the iteration's order.  With several workers it is called from each worker's thread.
  virtual void candidate_started(int /*depth*/, const Move_elem& /*move*/, int /*number*/) {}

 protected:
  ~Search_progress() = default;
};

// What the deepening found.
struct Search_outcome {
  Move_elem* root;  // the candidates still held, sorted best first (replies kept); owned
  int depth;        // the last iteration started
  bool cut_short;   // that iteration dropped or abandoned candidates
  bool stopped;     // the stop inside the search (hard limit, node limit or stop flag) fired
  int32_t positions_stored;  // entries stored in the tables of every worker since their clears
  int workers_short;         // 0, or when an iteration could not start a thread for every worker it
                      // wanted: the fewest workers such an iteration ran (the calling thread's
                      // included)
};

// Deepens over the root list (consumed) from depth 1 to limits.max_depth, the calling thread
// probing and storing `table` (cleared from the third iteration on).  The first candidate of the
// first iteration always finishes, so a searched move is always at hand.  With limits.threads
// above 1 the calling thread and threads started for each iteration share out its candidates,
// each worker with its own Search_thread, pools, killers and table (limits.clock is then called
// from all of them); one thread searches exactly as the calling thread alone.  One search at a
// time: the extra workers' tables belong to the module, each as large as `table`.
Search_outcome deepen(Board& board, Move_elem* root, const Search_limits& limits, Hash_table& table,
                      Search_progress* progress);
// Makes the tables of the extra workers of a search by `threads` workers ahead of the search,
// each of `entries` entries, and gives back those of workers beyond them; the workers' tables
// are otherwise made by the first search that needs them.  When memory for a table cannot be
// had, nothing changes and the answer is false; the program goes on either way.
bool make_worker_tables(int threads, int32_t entries);
// Picks uniformly among the leading moves that share the best value.
Move_elem* choose_among_best(Move_elem* root);
// Returns a root list to the move pool with every reply list it still holds.
void free_root_list(Move_elem* root);
