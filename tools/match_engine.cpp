// The match runner's engine processes: fork and exec with close-on-exec pipes, poll with
// deadlines, and the process group killed and reaped.
#include "tools/match_engine.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

// The longest line kept; longer output is handed on in pieces of this size.
constexpr size_t LONGEST_LINE = 1 << 20;

int wake_pipe[2] = {-1, -1};
std::once_flag wake_pipe_made;

void make_wake_pipe() {
  std::call_once(wake_pipe_made, [] {
    if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
  });
}

// The program file a command word names: the word itself when it holds a '/', otherwise the
// first executable file of that name in a folder of PATH (the word when none is found, so that
// exec gives its own reason).
std::string program_path(const std::string& word) {
  if (word.find('/') != std::string::npos) return word;
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  for (;;) {
    const size_t end = folders.find(':', start);
    std::string folder = folders.substr(start, end == std::string::npos ? end : end - start);
    std::string candidate = folder.empty() ? std::string(".") : folder;
    candidate += '/';
    candidate += word;
    struct stat info;
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (end == std::string::npos) return word;
    start = end + 1;
  }
}

}  // namespace

int64_t monotonic_ms() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool split_command(const std::string& command, std::vector<std::string>* words, std::string* why) {
  words->clear();
  std::string word;
  bool in_word = false;
  for (size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      if (in_word) words->push_back(word);
      word.clear();
      in_word = false;
    } else if (c == '\'') {
      const size_t close = command.find('\'', i + 1);
      if (close == std::string::npos) {
        *why = "unclosed single quote in: " + command;
        return false;
      }
      word += command.substr(i + 1, close - i - 1);
      in_word = true;
      i = close;
    } else if (c == '"') {
      size_t j = i + 1;
      for (; j < command.size() && command[j] != '"'; ++j) {
        if (command[j] == '\\' && j + 1 < command.size() &&
            std::strchr("\"\\$`", command[j + 1]) != nullptr)
          ++j;
        word += command[j];
      }
      if (j >= command.size()) {
        *why = "unclosed double quote in: " + command;
        return false;
      }
      in_word = true;
      i = j;
    } else if (c == '\\' && i + 1 < command.size()) {
      word += command[++i];
      in_word = true;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words->push_back(word);
  if (words->empty()) {
    *why = "empty engine command";
    return false;
  }
  return true;
}

void wake_all_waits() {
  // Only a write, so that a signal handler may call it; the pipe was made by wake_fd().
  if (wake_pipe[1] >= 0) {
    const char byte = 1;
    const ssize_t written = write(wake_pipe[1], &byte, 1);
    (void)written;  // a full pipe is as awake as it gets
  }
}

bool waits_woken() {
  make_wake_pipe();
  pollfd ready{wake_pipe[0], POLLIN, 0};
  return wake_pipe[0] >= 0 && poll(&ready, 1, 0) > 0;
}

int wake_fd() {
  make_wake_pipe();
  return wake_pipe[0];
}

// 1. Pipes that no other child inherits (close-on-exec, which dup2 clears for the child's own
// ends), one more to carry an exec failure's errno back; 2. the child: its own process group,
// the pipes as its standard input and output, its folder and processor, exec; 3. the parent
// learns from the error pipe whether exec worked.
bool Engine_process::start(const std::vector<std::string>& words, const std::string& directory,
                           int core, std::string* why) {
  kill_now();
  status_ = -1;
  pending_.clear();
  make_wake_pipe();
  // Everything the child needs is made before fork: the child of a threaded program only execs.
  const std::string path = program_path(words[0]);
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (core >= 0) CPU_SET(core, &cpus);

  // 1. The pipes.
  int in_pipe[2], out_pipe[2], error_pipe[2];
  if (pipe2(in_pipe, O_CLOEXEC) != 0) {
    *why = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  if (pipe2(out_pipe, O_CLOEXEC) != 0) {
    *why = std::string("pipe: ") + std::strerror(errno);
    close(in_pipe[0]);
    close(in_pipe[1]);
    return false;
  }
  if (pipe2(error_pipe, O_CLOEXEC) != 0) {
    *why = std::string("pipe: ") + std::strerror(errno);
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1]}) close(fd);
    return false;
  }

  // 2. The child.
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    signal(SIGPIPE, SIG_DFL);
    int error = 0;
    if (dup2(in_pipe[0], 0) < 0 || dup2(out_pipe[1], 1) < 0) error = errno;
    if (error == 0 && !directory.empty() && chdir(directory.c_str()) != 0) error = errno;
    if (error == 0 && core >= 0 && sched_setaffinity(0, sizeof cpus, &cpus) != 0) error = errno;
    if (error == 0) {
      execv(path.c_str(), argv.data());
      error = errno;
    }
    const ssize_t written = write(error_pipe[1], &error, sizeof error);
    (void)written;
    _exit(127);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(error_pipe[1]);
  if (child < 0) {
    *why = std::string("fork: ") + std::strerror(errno);
    close(in_pipe[1]);
    close(out_pipe[0]);
    close(error_pipe[0]);
    return false;
  }
  setpgid(child, child);  // also here, so that the group exists before any kill of it

  // 3. Did exec work?  The error pipe closes unread when it did.
  int error = 0;
  ssize_t got;
  do got = read(error_pipe[0], &error, sizeof error);
  while (got < 0 && errno == EINTR);
  close(error_pipe[0]);
  pid_ = child;
  to_engine_ = in_pipe[1];
  from_engine_ = out_pipe[0];
  if (got == sizeof error) {
    reap(true);
    close_pipes();
    *why = "cannot run " + words[0];
    if (!directory.empty()) *why += " in " + directory;
    if (core >= 0) *why += " on processor " + std::to_string(core);
    *why += std::string(": ") + std::strerror(error);
    return false;
  }
  return true;
}

bool Engine_process::send(const std::string& line) {
  if (to_engine_ < 0) return false;
  const std::string text = line + "\n";
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(to_engine_, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // EPIPE: the engine has gone (SIGPIPE is ignored)
    written += size_t(n);
  }
  return true;
}

Read_status Engine_process::read_line(std::string* line, int64_t deadline) {
  for (;;) {
    const size_t end = pending_.find('\n');
    if (end != std::string::npos || pending_.size() >= LONGEST_LINE) {
      const size_t length = end != std::string::npos ? end : LONGEST_LINE;
      *line = pending_.substr(0, length);
      pending_.erase(0, end != std::string::npos ? end + 1 : length);
      if (!line->empty() && line->back() == '\r') line->pop_back();
      return Read_status::line;
    }
    if (from_engine_ < 0) return Read_status::closed;
    pollfd ready[2] = {{from_engine_, POLLIN, 0}, {wake_fd(), POLLIN, 0}};
    const int64_t left = deadline - monotonic_ms();
    if (left <= 0) return Read_status::timeout;
    const int n = poll(ready, ready[1].fd >= 0 ? 2 : 1, int(left > 1000000 ? 1000000 : left));
    if (n < 0 && errno != EINTR) return Read_status::closed;
    if (n <= 0) continue;
    if (ready[1].revents != 0) return Read_status::woken;
    if (ready[0].revents == 0) continue;
    char buffer[65536];
    const ssize_t got = read(from_engine_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // The output has ended; a last line without its newline still counts.
      close(from_engine_);
      from_engine_ = -1;
      if (!pending_.empty()) pending_ += '\n';
      continue;
    }
    pending_.append(buffer, size_t(got));
  }
}

bool Engine_process::reap(bool block) {
  if (pid_ <= 0) return true;
  int wait_status = 0;
  pid_t got;
  do got = waitpid(pid_, &wait_status, block ? 0 : WNOHANG);
  while (got < 0 && errno == EINTR);
  if (got == 0) return false;
  status_ = got == pid_ ? wait_status : -1;
  pid_ = -1;
  return true;
}

void Engine_process::close_pipes() {
  if (to_engine_ >= 0) close(to_engine_);
  if (from_engine_ >= 0) close(from_engine_);
  to_engine_ = from_engine_ = -1;
  pending_.clear();
}

void Engine_process::quit(int64_t grace_ms) {
  if (pid_ > 0) {
    send("quit");
    if (to_engine_ >= 0) close(to_engine_);
    to_engine_ = -1;
    const int64_t deadline = monotonic_ms() + grace_ms;
    while (!reap(false) && monotonic_ms() < deadline) usleep(5000);
  }
  kill_now();
}

void Engine_process::kill_now() {
  if (pid_ > 0) {
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    reap(true);
  }
  close_pipes();
}

std::string Engine_process::end_description(int64_t grace_ms) {
  const int64_t deadline = monotonic_ms() + grace_ms;
  while (!reap(false) && monotonic_ms() < deadline) usleep(5000);
  if (pid_ > 0) return "did not exit";
  if (status_ >= 0 && WIFEXITED(status_))
    return "exited with status " + std::to_string(WEXITSTATUS(status_));
  if (status_ >= 0 && WIFSIGNALED(status_))
    return "was killed by signal " + std::to_string(WTERMSIG(status_)) + " (" +
           strsignal(WTERMSIG(status_)) + ")";
  return "ended";
}
