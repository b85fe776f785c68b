// The match runner's engine processes: a UCI engine started as a child with pipes on its standard
// input and output (its own process group, pinned to one processor when asked), lines written
// and read with deadlines, and the process killed and reaped; plus the word splitting of an
// engine's command and the wake-up pipe that ends every wait at once.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// Milliseconds of the monotonic clock.
int64_t monotonic_ms();

// Splits a command into words as a shell splits them, without expansions: blanks separate
// words; single quotes keep everything up to the next one; double quotes keep everything but
// `\"`, `\\`, `\$` and `` \` `` (backslash taken away); outside quotes a backslash keeps the
// next character.  False, with a reason, for an unclosed quote or an empty command.
bool split_command(const std::string& command, std::vector<std::string>* words, std::string* why);

// The wake-up pipe: once wake_all_waits() has been called (from any thread, or a signal handler),
// every read_line returns Read_status::woken at once, and for good.  wake_fd() (also called by
// Engine_process::start) makes the pipe; wake_all_waits() does nothing before that.
void wake_all_waits();
bool waits_woken();
int wake_fd();

enum class Read_status { line, timeout, closed, woken };

class Engine_process {
 public:
  Engine_process() = default;
  ~Engine_process() { kill_now(); }
  Engine_process(const Engine_process&) = delete;
  Engine_process& operator=(const Engine_process&) = delete;

  // Starts the program words[0] (looked up on PATH when it holds no '/') with the other words as
  // its arguments, in `directory` (ours when empty), pinned to processor `core` (any when
  // negative); its standard error is ours.  False, with a reason, when it cannot be started.
  bool start(const std::vector<std::string>& words, const std::string& directory, int core,
             std::string* why);
  bool running() const { return pid_ > 0; }
  // Writes one line (the newline is added); false when the engine no longer reads.
  bool send(const std::string& line);
  // The next line without its line end, waiting until `deadline` (monotonic_ms); `closed` when
  // the engine's output has ended (it has exited, or closed it).
  Read_status read_line(std::string* line, int64_t deadline);
  // Sends `quit` and gives the engine `grace_ms` to exit, then kills it; reaps it either way.
  void quit(int64_t grace_ms);
  // Kills the engine's process group at once and reaps the engine.
  void kill_now();
  // How the engine ended, as "exited with status 3" or "was killed by signal 11", once it has
  // ended on its own (waits up to `grace_ms` for that); "did not exit" when it still runs.
  std::string end_description(int64_t grace_ms);

 private:
  bool reap(bool block);  // true when the engine has ended and been reaped (status_ set)
  void close_pipes();

  pid_t pid_ = -1;        // the engine, also its process group; -1 when none runs
  int to_engine_ = -1;    // write end of its standard input
  int from_engine_ = -1;  // read end of its standard output
  int status_ = -1;       // its wait status once reaped; -1 before
  std::string pending_;   // output read but not yet returned as lines
};
