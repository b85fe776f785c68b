// The UCI engine's session record: its output and the search thread's waits.
#include "uci/session.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include "uci/engine.h"
#include "uci/option_table.h"

namespace {

// The ponder clock of the session `owner`.
int64_t read_ponder_clock(const void* owner) {
  const Uci_session& session = *static_cast<const Uci_session*>(owner);
  // While pondering, the clock stands at ponder_start, so no time counts as used. Afterwards the
  // shift takes the pondering time out: with start 1000 and ponderhit at 6000 the shift is 5000,
  // so at 6200 the clock reads 1200, 200 ms used.
  if (session.pondering.load(std::memory_order_acquire)) return session.ponder_start.load();
  return uci_clock() - session.ponder_shift.load(std::memory_order_acquire);
}

}  // namespace

int64_t uci_clock() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

Uci_session::Uci_session(Program& game) : program(game) {
  set_option_defaults(uci_options(), options);
}

Uci_session::~Uci_session() {
  if (!searcher.joinable()) return;
  // Destroying a joinable std::thread would terminate the program, and joining without stop()
  // could wait forever on a search held for its release.
  stop();
  searcher.join();
}

void Uci_session::send(const std::string& line) {
  if (output_reader_) {
    output_reader_(line);
    return;
  }
  std::lock_guard<std::mutex> lock(output_mutex_);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void Uci_session::set_output(std::function<void(const std::string&)> reader) {
  output_reader_ = std::move(reader);
}

void Uci_session::stop() {
  {
    // The flag changes under the mutex the waiter holds while testing it; otherwise the change and
    // its notification could fall between that test and the sleep, and be missed.
    std::lock_guard<std::mutex> lock(release_mutex_);
    stop_search.store(true);
  }
  released_.notify_all();
}

void Uci_session::release() {
  {
    std::lock_guard<std::mutex> lock(release_mutex_);
    wait_for_stop.store(false);
  }
  released_.notify_all();
}

void Uci_session::wait_for_release() {
  std::unique_lock<std::mutex> lock(release_mutex_);
  // The condition is tested before sleeping, so an earlier stop or release returns at once.
  released_.wait(lock, [this] { return !wait_for_stop.load() || stop_search.load(); });
}

Time_source Uci_session::ponder_clock() const { return Time_source(read_ponder_clock, this); }
