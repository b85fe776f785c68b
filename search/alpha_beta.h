// The strong search: negamax alpha-beta with principal-variation search, aspiration windows,
// quiescence, a transposition table shared by every thread, and iterative deepening on each
// worker thread.  It shares the Board, the move generator and the evaluation with the console's
// search and nothing else.  Nothing here prints: progress goes through strong::Progress.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "board/board.h"
#include "board/platform.h"

class Transposition_table;

// ---- Values, from the side to move's view.
constexpr int MAX_PLY = 128;                     // deepest ply of any line, quiescence included
constexpr int MAX_STRONG_DEPTH = 100;            // deepest iteration
constexpr int MATE = 32000;                      // mated at the root; mate in p plies: MATE - p
constexpr int INFINITE_VALUE = 32001;            // beyond every value
constexpr int MATE_IN_MAX_PLY = MATE - MAX_PLY;  // every mate value lies at or beyond this
constexpr int64_t NO_STRONG_TIME_LIMIT = INT64_MAX;

namespace strong {

struct Parameters;  // the search's parameters (search/parameters.h)

struct Move {
  int16_t from;  // 0 for no move
  int16_t to;
  bool operator==(const Move&) const = default;
};

struct Search_run;     // one search's workers and threads (search/alpha_beta.cpp)
struct Worker_memory;  // one worker's move statistics and pawn table (search/alpha_beta.cpp)

// What the workers learn of a game and keep from one search to the next: the histories of quiet
// moves, the counter moves and the evaluation's pawn table, a record a worker.  The caller keeps
// it as long as the game (Limits::memory); a search asking for another number of threads makes
// them anew.  It must outlive the helpers a search left (declare it before their Helpers).
class Memory {
 public:
  Memory();
  ~Memory();
  Memory(const Memory&) = delete;
  Memory& operator=(const Memory&) = delete;
  // Forgets everything learnt (a new game).  Only while no search and no helper left uses it.
  void clear();

 private:
  friend struct Search_run;
  std::vector<std::unique_ptr<Worker_memory>> workers_;
};

// The helpers of a search that has returned without waiting for them (Limits::
// leave_helpers): they have been told to stop, and this record, which the caller keeps, waits
// for them at the next search given it, at finish(), or when it ends.
class Helpers {
 public:
  Helpers();
  ~Helpers();
  Helpers(const Helpers&) = delete;
  Helpers& operator=(const Helpers&) = delete;
  void finish();  // waits for the helpers left, if any

 private:
  friend struct Search_run;
  std::unique_ptr<Search_run> run_;
};

// What the search is handed: its limits and what it needs to know of the game.
struct Limits {
  int max_depth = MAX_STRONG_DEPTH;           // last iteration
  Time_source clock;                          // milliseconds
  int64_t start = 0;                          // when the move began, on `clock`
  int64_t optimum = NO_STRONG_TIME_LIMIT;     // the time the move should take: no new iteration
                                              // once most of it is used
  int64_t hard_limit = NO_STRONG_TIME_LIMIT;  // never passed: the search is abandoned at once
  int64_t node_limit = INT64_MAX;             // nodes after which the search is abandoned
  const std::atomic<bool>* stop = nullptr;    // set by another thread: abandon at once
  int threads = 1;                            // workers searching the same root
  int multipv = 1;                            // lines reported, best first
  int mate = 0;                               // stop at a mate in this many moves (0: never)
  std::vector<Move> search_moves;             // only these root moves (empty: every move)
  std::vector<uint64_t> game_keys;   // position_key of the game's positions before the root,
                                     // oldest first (those since the last capture or pawn move do)
  int fifty_count = 0;               // half-moves since the last capture or pawn move at the root
  Helpers* leave_helpers = nullptr;  // when given, the search returns once the main
                                     // worker ends, its helpers told to stop and left
                                     // to end in this record
  Memory* memory = nullptr;          // when given, what the workers learnt in the last searches is
                                     // used and kept there; without it every worker starts afresh
  const Parameters* parameters = nullptr;  // the margins, depths and shares the search weighs
                                           // its pruning, order and time by; null: the defaults
};

// One line of a finished iteration (or of a cut-short one, for the lines it did finish).
struct Report {
  int depth;        // the iteration
  int seldepth;     // deepest ply reached
  int multipv;      // 1 for the best line
  int value;        // centipawns, or a mate value
  int64_t nodes;    // every node of every worker, quiescence included
  int64_t elapsed;  // milliseconds since the move began
  int hashfull;     // per mille
  const Move* pv;
  int pv_length;
};

// Progress of a search, one call per line and per root move begun (never per node).
class Progress {
 public:
  virtual void line_finished(const Report&) {}
  // The main worker begins root move `number` (1 first) of iteration `depth`.
  virtual void root_move_started(int /*depth*/, Move /*move*/, int /*number*/,
                                 int64_t /*elapsed*/) {}

 protected:
  ~Progress() = default;
};

struct Result {
  Move best;    // from 0 when the side to move has no legal move
  Move ponder;  // the expected reply, from 0 when none
  int value;    // the best line's value
  int depth;    // the last iteration finished
  int seldepth;
  int64_t nodes;
  int64_t elapsed;
  std::vector<Move> pv;  // the best line, best move first
  // The first move and value of each MultiPV line of the last finished iteration, best first.
  std::vector<std::pair<Move, int>> lines;
  // The workers that searched, the calling thread's included: fewer than asked when the system
  // could not give a thread or the memory for each, 0 when not even the calling thread's worker
  // could be made (best is then the first legal move, unsearched).
  int threads = 1;
};

// Searches the position (copied; the caller's Board is left as it is) with the table shared by
// every worker.  With threads 1 the same input gives the same result whenever the limits stop
// it at the same node.
Result search(const Board& root, const Limits& limits, Transposition_table& table,
              Progress* progress);

// The static value the strong search gives the position, from the side to move's view.
int static_value(const Board& board);
// The strong search's quiescence value of the position with the widest window, from the side to
// move's view (the quiet checks of the search's horizon included).  It reads and writes `table`:
// give it a table of its own, as the main search's deeper entries would stand in for it.
int quiescence(const Board& board, Transposition_table& table);

}  // namespace strong
