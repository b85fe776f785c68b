// The search tree: a recursive minimax with a one-sided cut-off over copied Boards, with the
// check extension, repetition draws near the root, the transposition table and killer moves.
#pragma once
#include <atomic>
#include <cstdint>
#include "board/board.h"
#include "movegen/move_list.h"

constexpr int32_t MATE_VALUE = 31998;  // the side to move is mated (and it is the opponent)

// ---- Depth.  The deepest level the search can reach: the maximum depth setting and a bounded
// chain of check extensions beyond it.  A horizon node in check at MAX_LEVEL is evaluated instead
// of extended, and no depth is taken deeper than MAX_LEVEL, so every level stays inside
// best_values whatever the setting or the position.
constexpr int MAX_SEARCH_DEPTH = 20;  // the deepest depth setting
constexpr int MAX_EXTENSIONS = 12;    // check extensions allowed past the deepest setting
constexpr int MAX_LEVEL = MAX_SEARCH_DEPTH + MAX_EXTENSIONS;  // the deepest level of all

// ---- Running best values: best_values(level) for levels -1..MAX_LEVEL, stored shifted by one.
// Entry -1 and 0 belong to the root (set by the computer's move); a node at level L reads
// entry L - 2 and writes entry L.  Every thread that searches has its own.
extern thread_local constinit int32_t best_values_store[MAX_LEVEL + 2];  // level -1 first
int32_t& best_values(int level);

// ---- Stopping.  Every STOP_INTERVAL nodes the search asks its stop test; once the test says
// stop, every node returns at once and `stopped` stays set until the next search arms it again.
// The value then returned is meaningless: whoever armed the test abandons the move under search.
constexpr int32_t STOP_INTERVAL = 4096;
struct Search_stop {
  bool (*test)(void* context);  // true when the search must give up; null while disarmed
  void* context;                // handed to the test
  int32_t countdown;            // nodes until the test is asked again
  bool stopped;                 // the test said stop
};
extern thread_local constinit Search_stop search_stop;  // this thread's, disarmed when it is idle
void arm_search_stop(bool (*test)(void*), void* context);  // clears `stopped`
void disarm_search_stop();                                 // leaves `stopped` as it is
void poll_search_stop();  // asks the test now (the countdown ran out)

// ---- The transposition table of this thread's search: a worker of a parallel search sets its
// own; null (every thread's start) means the program's hash_table.
struct Hash_table;
extern thread_local constinit Hash_table* worker_table;

// ---- The best root value any worker of a parallel search has found so far: a candidate under
// search takes it up as its bound between replies.  Null (every thread's start): a lone search.
extern thread_local constinit const std::atomic<int32_t>* shared_root_bound;

// ---- The deepest level this thread's search has reached (check extensions included); whoever
// starts a search sets it to 0.
extern thread_local constinit int deepest_level;

// ---- The search.  Plays `move` on a private copy of `parent` and returns the value of the
// position reached for `side` (the computer's side), searched to `max_depth` with the one-sided
// cut-off at `bound`.  At level 1 it keeps the sorted replies in move.replies for the next
// iteration; the caller releases them.
int32_t search_node(const Board& parent, Move_elem& move, int max_depth, int level, int32_t bound,
                    int8_t side);
