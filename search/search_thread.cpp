// One search thread's record: the start of a search and of an iteration, and the stop test.
#include "search/search_thread.h"

#include "movegen/generator.h"

void Search_thread::begin_search(Hash_table& search_table) {
  table = &search_table;
  shared_root_bound = nullptr;
  deepest_level = 0;
  // Clears a `stopped` left by an earlier search, which would make every node return 0; a caller's
  // own test must be armed after this.
  arm_stop(nullptr, nullptr);
  generator_state.killers = &killers;
  begin_iteration();
}

void Search_thread::end_search() {
  disarm_stop();
  generator_state.killer_ply = 0;
  generator_state.killers = nullptr;
}

void Search_thread::begin_iteration() {
  killers.clear();
  // A level 1 node starts its running best from this entry, a level 2 node from entry 0.
  best_values(-1) = ROOT_BEST;
  best_values(0) = -ROOT_BEST;
}

void Search_thread::arm_stop(bool (*test)(void*), void* context) {
  // Nodes decrement before comparing with zero, so the first poll falls on the 4096th node.
  stop = {test, context, STOP_INTERVAL, false};
}

void Search_thread::disarm_stop() {
  stop.test = nullptr;
  stop.context = nullptr;
}

void Search_thread::poll_stop() {
  stop.countdown = STOP_INTERVAL;
  // Only sets the flag, so a later false answer cannot revive an unwinding search.
  if (stop.test != nullptr && stop.test(stop.context)) stop.stopped = true;
}
