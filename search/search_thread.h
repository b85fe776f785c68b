// One search thread's record: the state the nodes of the console's search read and write on one
// thread (running best values, the stop test, the table in use, the deepest level reached, the
// computer's side, the killers), made by whoever starts a search on that thread and handed down
// the search by reference.  The thread's pools, generator state and evaluation count stay with
// their own layers, one per thread, since the code outside the search uses them too.
#pragma once
#include <atomic>
#include <cstdint>

#include "movegen/killers.h"

struct Hash_table;

// ---- Depth.  The deepest level the search can reach: the maximum depth setting and a bounded
// chain of check extensions beyond it.  A horizon node in check at MAX_LEVEL is evaluated instead
// of extended, and no depth is taken deeper than MAX_LEVEL, so every level stays inside the
// running best values whatever the setting or the position.
constexpr int MAX_SEARCH_DEPTH = 20;  // the deepest depth setting
constexpr int MAX_EXTENSIONS = 12;    // check extensions allowed past the deepest setting
constexpr int MAX_LEVEL = MAX_SEARCH_DEPTH + MAX_EXTENSIONS;  // the deepest level of all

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

// The opening running bests of the root: level -1 beyond every value of the computer's side,
// level 0 below every value it can reach.
constexpr int32_t ROOT_BEST = 31999;

struct Search_thread {
  // Running best values, best_values(level) for levels -1..MAX_LEVEL, stored shifted by one.
  // Entry -1 and 0 belong to the root; a node at level L reads entry L - 2 and writes entry L.
  int32_t best_values_store[MAX_LEVEL + 2] = {};
  Search_stop stop = {nullptr, nullptr, STOP_INTERVAL, false};  // disarmed while idle
  Hash_table* table = nullptr;  // the table the nodes probe and store, set by begin_search
  // A parallel search's best root value so far, which a candidate under search takes up as its
  // bound between replies; null for a lone search.
  const std::atomic<int32_t>* shared_root_bound = nullptr;
  int deepest_level = 0;  // the deepest level reached (check extensions included)
  int8_t side = 0;        // the computer's side, whose values the search maximises
  Killer_table killers;   // the cut-off moves per level, which the generator ranks higher

  int32_t& best_values(int level) { return best_values_store[level + 1]; }

  // The start of a search in `search_table`: the stop test armed with no test, the bound of a
  // lone search, the deepest level 0, the generator told to rank this record's killers, and
  // the killers and the root's best values as an iteration starts.
  void begin_search(Hash_table& search_table);
  // The end of the search: the stop test disarmed, the generator's killer row back to none so
  // that nothing reads the killers of a record that is gone.
  void end_search();
  // The start of an iteration: no killer of a shallower one, the root's opening best values.
  void begin_iteration();

  void arm_stop(bool (*test)(void*), void* context);  // clears `stopped`
  void disarm_stop();                                 // leaves `stopped` as it is
  void poll_stop();                                   // asks the test now (the countdown ran out)
};
