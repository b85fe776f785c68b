// The UCI engine's session: everything the engine keeps from its first command to its last (the
// options in force, the library's state, the search thread and what it shares with the reading
// thread, the output), in one record that the program's entry point makes and hands down.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "game/program.h"
#include "search/parameters.h"

// The options in force, each held in the field its row of the option table (uci/engine.h's
// uci_options) names, which also gives its default.
struct Uci_options {
  bool own_book;          // OwnBook: play library moves
  std::string book_file;  // BookFile: the library file, from the working directory
  int64_t move_overhead;  // Move Overhead: milliseconds kept back from every clock
  int64_t seed;           // Seed: of the random choices; 0: seeded from the clock
  int64_t hash_mb;        // Hash: size of the transposition table
  int64_t threads;        // Threads: workers of a search
  int64_t search;         // Search: STRONG_SEARCH or CLASSIC_SEARCH
  bool ponder;            // Ponder: the GUI's setting; go ponder is taken anyway
  int64_t multi_pv;       // MultiPV: root moves reported with their lines
  bool limit_strength;    // UCI_LimitStrength: play at UCI_Elo
  int64_t elo;            // UCI_Elo: the strength asked for
  // The strong search's parameters, a field a row of search/parameters.h: options of the engine
  // built with KESTRAN_TUNE (the option table's rows with a `parameter`), at their defaults in
  // any other.
  strong::Parameters parameters;
};

// Milliseconds of a steady clock, the engine's clock for the search's time rules and its lines.
int64_t uci_clock();

// The reading thread answers every command; `go` hands the game Board to the search thread, and
// until that thread has written its `bestmove` the reading thread touches nothing of the game.
// A search that must wait for `stop` (or `ponderhit`) before its bestmove waits on a condition
// variable, which every change of `stop_search` and `wait_for_stop` is told of.  The record lives
// on the stack of the program's entry point, so that a program end from within a search (out of
// memory) ends the program with its message: nothing destroys the running thread's object then.
class Uci_session {
 public:
  // A session on `program`'s game, its options at their defaults, writing to standard output.
  explicit Uci_session(Program& program);
  // A search still running is told to stop and its thread joined.
  ~Uci_session();
  Uci_session(const Uci_session&) = delete;
  Uci_session& operator=(const Uci_session&) = delete;

  // ---- Output: whole lines, from either thread, never interleaved.
  // Writes one line (without its newline) to standard output, or hands it to the reader.
  void send(const std::string& line);
  // While `reader` is set, every line goes to it, called from the thread that writes the line
  // (the xboard protocol's front-end reads them so); an empty function gives them back to
  // standard output.  Set only while no thread of the session runs.
  void set_output(std::function<void(const std::string&)> reader);

  // ---- The search thread's waits.
  // Tells the running search to end at once, and its wait for stop to end.
  void stop();
  // Ends the running search's wait for stop (ponderhit on a search that is not infinite).
  void release();
  // On the search thread: waits until the search may write its bestmove (no wait asked for, or
  // stop).
  void wait_for_release();
  // The clock of a pondering search's limits: still at the go line's moment until ponderhit,
  // then running on from that moment.
  Time_source ponder_clock() const;

  Program& program;     // the game the GUI sets up, its library and the searches' tables
  Uci_options options;  // the options in force

  bool book_stale = true;    // the library does not yet hold options.book_file
  bool book_loaded = false;  // the library holds the file's lines

  // The search thread of the last `go`; joined before the next, and at the end.
  std::thread searcher;
  std::atomic<bool> stop_search{false};    // set by `stop` and `quit`: the search ends at once
  std::atomic<bool> search_done{true};     // the search thread has finished with the game Board
  std::atomic<bool> wait_for_stop{false};  // `go infinite` or pondering: bestmove only after
                                           // `stop` (or `ponderhit` when only pondering)

  // Pondering: the search's clock stands at the start of the `go` until `ponderhit`, and from
  // then on runs on from that start, so that the limits the go line gave count from ponderhit.
  std::atomic<bool> pondering{false};    // `go ponder` and no `ponderhit` yet
  std::atomic<int64_t> ponder_start{0};  // the go line's moment, the limits' start
  std::atomic<int64_t> ponder_shift{0};  // ponderhit's moment less ponder_start

  bool infinite_search = false;  // the running search is `go infinite`

  // A search that had to run on the reading thread (no thread could be had for it) and would have
  // waited for `stop` (or `ponderhit`) holds its bestmove back until then.
  std::string held_bestmove;    // its move
  bool holding = false;         // a bestmove is held back
  bool held_pondering = false;  // it was a pondering search: `ponderhit` writes it too

 private:
  std::mutex output_mutex_;                                // held while a line is written
  std::function<void(const std::string&)> output_reader_;  // set_output's reader, if any
  std::mutex release_mutex_;          // held while stop_search or wait_for_stop changes for
                                      // the waiting search, and while it tests them
  std::condition_variable released_;  // stop_search or wait_for_stop changed
};
