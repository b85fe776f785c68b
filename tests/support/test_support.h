// Helpers shared by the test programs: squares and Boards from their names, console streams on
// strings, whole files, fresh working directories, and runs of the built game on scripted input.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/forsyth.h"
#include "board/squares.h"
#include "console/game_end.h"
#include "game/program.h"
#include "movegen/fen.h"
#include "movegen/move_list.h"

namespace test_support {

// ---- Squares and Boards.

// Square index of a name such as "e2".
inline int16_t sq(const char* name) { return make_square(name[0] - 'a' + 1, name[1] - '0'); }

// Square indexes of the names, in the order given.
inline std::vector<int16_t> squares_of(std::initializer_list<const char*> names) {
  std::vector<int16_t> result;
  for (const char* name : names) result.push_back(sq(name));
  return result;
}

// The squares of one side's piece list up to (not including) its terminating 0.
inline std::vector<int16_t> piece_list(const Board& board, int side) {
  std::vector<int16_t> list;
  for (int i = 0; i < 17 && board.piece_locations[side][i] != 0; ++i)
    list.push_back(board.piece_locations[side][i]);
  return list;
}

// Whether a cell of the 12 x 12 array is one of the 64 playing squares.
inline bool is_playing_square(int cell) {
  int file = cell / 12 - 2, rank = cell % 12 - 2;
  return file >= 0 && file < 8 && rank >= 0 && rank < 8;
}

// A Board set from a FEN; a FEN the reader refuses fails the test.
inline Board from_fen(const char* fen) {
  Board board;
  std::string why;
  EXPECT_TRUE(read_fen(fen, board, nullptr, &why)) << fen << ": " << why;
  return board;
}

// A Board from a FEN whose position may be one that no game reaches, such as the side not to
// move in check (the FEN reader refuses those): a fixture for the attack maps, the check test and
// the evaluation.  Only placement and side are read; the Board is completed as the set-up does.
inline Board fixture_from_fen(const char* fen) {
  Board board;
  for (int16_t& cell : board.squares) cell = BORDER;
  const std::string text = fen;
  const size_t space = text.find(' ');
  std::string why;
  EXPECT_TRUE(read_fen_placement(text.substr(0, space).c_str(), board, &why)) << fen << ": " << why;
  EXPECT_TRUE(space != std::string::npos && (text[space + 1] == 'w' || text[space + 1] == 'b'))
      << fen;
  board.side_to_move = space != std::string::npos && text[space + 1] == 'b' ? BLACK : WHITE;
  for (int side = 0; side < 2; ++side)
    board.can_castle[side][QUEEN_SIDE] = board.can_castle[side][KING_SIDE] = 0;
  complete_set_up(board);
  return board;
}

// A Board whose cells are the border and empty playing squares, White to move.
inline Board empty_board() {
  Board board;
  for (int16_t& cell : board.squares) cell = BORDER;
  for (int file = 1; file <= 8; ++file)
    for (int rank = 1; rank <= 8; ++rank) board.squares[make_square(file, rank)] = EMPTY;
  board.side_to_move = WHITE;
  return board;
}

// The Forsyth code of a Board; the buffer is filled with '*' first so a missing terminator shows.
inline std::string code_of(const Board& board) {
  char code[FORSYTH_SIZE];
  std::memset(code, '*', sizeof code);
  forsyth_code(board, code);
  return code;
}

// Number of records in the move pool.
inline int pool_size() {
  int n = 0;
  for (Move_elem* m = free_moves; m != nullptr; m = m->next) ++n;
  return n;
}

// The program's game Board set from a FEN as at the start of a game: the history cleared with the
// Board's code as its only position, no repetition list, no half-move towards the fifty, move 1.
inline void start_game_from_fen(Program& program, const char* fen) {
  Board& game_board = program.game_board;
  program.history.clear_position_history(game_board);
  ASSERT_TRUE(read_fen(fen, game_board));
  game_board.two_rep_list = nullptr;
  char code[FORSYTH_SIZE];
  forsyth_code(game_board, code);
  program.history.position_history.emplace_back(code);
  program.history.fifty_move_count = 0;
  program.history.move_number = 1;
}

// The drawing print_board gives of a position, rows given from rank 8 down with "-" for an empty
// square.
inline std::string drawing(const std::vector<std::string>& rows) {
  std::string text;
  for (int i = 0; i < 8; ++i) {
    text += "\n    " + std::to_string(8 - i) + "| ";
    for (char c : rows[size_t(i)]) text += std::string(1, c) + " ";
  }
  return text + "\n       ---------------\n       A B C D E F G H\n\n";
}

// ---- Console streams on strings, for the program's own dialogues run in the test process.

// Runs `body` with `stream` (std::cout or std::cerr) written to a string; returns what it wrote.
template <typename Body>
std::string output_of(std::ostream& stream, Body&& body) {
  std::ostringstream captured;
  std::streambuf* saved = stream.rdbuf(captured.rdbuf());
  body();
  stream.rdbuf(saved);
  return captured.str();
}

// Runs `body` with standard input reading `input`; returns what it wrote to standard output.
template <typename Body>
std::string output_with_input(const std::string& input, Body&& body) {
  std::istringstream in(input);
  std::streambuf* saved_in = std::cin.rdbuf(in.rdbuf());
  std::string output = output_of(std::cout, body);
  std::cin.rdbuf(saved_in);
  return output;
}

// Set while a dialogue reads scripted input (see run_dialogue).
inline bool in_dialogue = false;

// Exit handler: an exit while a dialogue runs ends the test program as a failure.
inline void fail_on_exit() {
  if (in_dialogue) {
    std::fputs("scripted input ran out in the middle of a dialogue\n", stderr);
    std::_Exit(1);
  }
}

// Runs a dialogue of the program on scripted input.  End of input ends the program with status
// 0, so a dialogue that runs out of its script would end the test program as if it had passed;
// while `body` runs, such an exit is turned into a failure.
template <typename Body>
void run_dialogue(Body&& body) {
  static const bool guarded = std::atexit(fail_on_exit) == 0;
  EXPECT_TRUE(guarded);
  in_dialogue = true;
  body();
  in_dialogue = false;
}

// ---- Files and directories.

// The whole content of a file, byte for byte; empty when it cannot be read.
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A fresh directory "/tmp/<prefix>XXXXXX" made by mkdtemp; empty when it cannot be made.
inline std::string make_temp_dir(const std::string& prefix) {
  std::string path = "/tmp/" + prefix + "XXXXXX";
  return mkdtemp(path.data()) != nullptr ? path : std::string();
}

// ---- The built game.

// Standard error of the built game started in a working directory without an opening library.
inline const std::string NO_LIBRARY =
    "No opening library (openlibr.bok) was found in the working directory; the computer plays "
    "without one.\n";

// What one run of the built game left.
struct Program_run {
  std::string output;  // everything written to standard output
  std::string errors;  // everything written to standard error
  int status;          // exit status, or -1 when the program did not exit normally
};

// Runs the built game in `dir` with `input` as its whole standard input (kept in dir/input.txt,
// standard error in dir/errors.txt).  A program still running after `seconds`, as one waiting on
// a closed input would be, is killed instead of hanging the test.
inline Program_run run_game_in(const std::string& dir, const std::string& input, unsigned seconds) {
  const std::string input_path = dir + "/input.txt";
  const std::string error_path = dir + "/errors.txt";
  std::ofstream(input_path, std::ios::binary) << input;
  int out_pipe[2];
  EXPECT_EQ(pipe(out_pipe), 0);
  const pid_t child = fork();
  if (child == 0) {
    const int in_fd = open(input_path.c_str(), O_RDONLY);
    const int err_fd = open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in_fd < 0 || err_fd < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(in_fd, 0);
    dup2(out_pipe[1], 1);
    dup2(err_fd, 2);
    close(out_pipe[0]);
    alarm(seconds);
    execl(KESTRAN_BINARY, KESTRAN_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out_pipe[1]);
  Program_run run;
  char buffer[4096];
  ssize_t n;
  while ((n = read(out_pipe[0], buffer, sizeof buffer)) > 0) run.output.append(buffer, size_t(n));
  close(out_pipe[0]);
  int wait_status = 0;
  waitpid(child, &wait_status, 0);
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  run.errors = read_file(error_path);
  return run;
}

// Runs a built tool with the given arguments (each passed as one word, no shell) in `dir` (the
// current working directory when empty), standard input empty; `seconds` bounds the run as in
// run_game_in.
inline Program_run run_tool(const std::string& binary, const std::vector<std::string>& arguments,
                            const std::string& dir = "", unsigned seconds = 120) {
  char out_path[] = "/tmp/kestran_tool_out_XXXXXX";
  char err_path[] = "/tmp/kestran_tool_err_XXXXXX";
  const int out_fd = mkstemp(out_path);
  const int err_fd = mkstemp(err_path);
  EXPECT_TRUE(out_fd >= 0 && err_fd >= 0);
  const pid_t child = fork();
  if (child == 0) {
    const int in_fd = open("/dev/null", O_RDONLY);
    dup2(in_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
    alarm(seconds);
    std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  int wait_status = 0;
  waitpid(child, &wait_status, 0);
  close(out_fd);
  close(err_fd);
  Program_run run{read_file(out_path), read_file(err_path),
                  WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1};
  std::remove(out_path);
  std::remove(err_path);
  return run;
}

// Whether a move-list entry's move text, such as "e2-e4 " or "h5xf7+", starts at `at`.
inline bool is_move_text(const std::string& text, size_t at) {
  auto file = [](char c) { return c >= 'a' && c <= 'h'; };
  auto rank = [](char c) { return c >= '1' && c <= '8'; };
  return at + 6 <= text.size() && file(text[at]) && rank(text[at + 1]) &&
         (text[at + 2] == '-' || text[at + 2] == 'x') && file(text[at + 3]) && rank(text[at + 4]) &&
         (text[at + 5] == '+' || text[at + 5] == ' ');
}

// ---- A conversation with a built program.

// Milliseconds of a steady clock.
inline int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A built program started in `dir` with pipes on its standard input and output, so that a test
// can write a line, wait for an answer and measure how long it took.  Standard error goes to
// dir/errors.txt.  The program is killed when the session ends while it still runs.
class Program_session {
 public:
  Program_session(const std::string& binary, const std::string& dir) {
    int in_pipe[2], out_pipe[2];
    EXPECT_EQ(pipe(in_pipe), 0);
    EXPECT_EQ(pipe(out_pipe), 0);
    const std::string error_path = dir + "/errors.txt";
    child_ = fork();
    if (child_ == 0) {
      const int err_fd = open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err_fd < 0 || chdir(dir.c_str()) != 0) _exit(126);
      dup2(in_pipe[0], 0);
      dup2(out_pipe[1], 1);
      dup2(err_fd, 2);
      close(in_pipe[1]);
      close(out_pipe[0]);
      execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in_pipe[0]);
    close(out_pipe[1]);
    to_program_ = in_pipe[1];
    from_program_ = out_pipe[0];
    signal(SIGPIPE, SIG_IGN);  // a program that has ended must not end the test with it
  }
  ~Program_session() {
    close_input();
    if (child_ > 0 && wait_exit(5000) == -2) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    close(from_program_);
  }
  Program_session(const Program_session&) = delete;
  Program_session& operator=(const Program_session&) = delete;

  // Writes one line (the newline is added).
  void send(const std::string& line) {
    const std::string text = line + "\n";
    size_t written = 0;
    while (to_program_ >= 0 && written < text.size()) {
      const ssize_t n = write(to_program_, text.data() + written, text.size() - written);
      if (n <= 0) break;
      written += size_t(n);
    }
  }
  // Ends the program's input.
  void close_input() {
    if (to_program_ >= 0) close(to_program_);
    to_program_ = -1;
  }
  // The next line of output, without its newline; false when none came within `timeout_ms` or
  // the output ended.
  bool read_line(std::string* line, int64_t timeout_ms) {
    const int64_t deadline = now_ms() + timeout_ms;
    for (;;) {
      const size_t end = pending_.find('\n');
      if (end != std::string::npos) {
        *line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return true;
      }
      const int64_t left = deadline - now_ms();
      if (left <= 0) return false;
      pollfd ready{from_program_, POLLIN, 0};
      if (poll(&ready, 1, int(left)) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(from_program_, buffer, sizeof buffer);
      if (n <= 0) return false;
      pending_.append(buffer, size_t(n));
    }
  }
  // Every line up to and including the first that starts with `prefix`; the lines read so far
  // and then a failure when it does not come within `timeout_ms`.
  std::vector<std::string> read_until(const std::string& prefix, int64_t timeout_ms) {
    std::vector<std::string> lines;
    const int64_t deadline = now_ms() + timeout_ms;
    std::string line;
    while (read_line(&line, deadline - now_ms())) {
      lines.push_back(line);
      if (line.rfind(prefix, 0) == 0) return lines;
    }
    ADD_FAILURE() << "no line starting with '" << prefix << "' within " << timeout_ms << " ms";
    return lines;
  }
  // The exit status once the program has ended within `timeout_ms`; -1 when it did not exit
  // normally, -2 when it still runs.
  int wait_exit(int64_t timeout_ms) {
    if (status_ != -2) return status_;
    const int64_t deadline = now_ms() + timeout_ms;
    do {
      int wait_status = 0;
      if (waitpid(child_, &wait_status, WNOHANG) == child_) {
        status_ = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
        return status_;
      }
      usleep(1000);
    } while (now_ms() < deadline);
    return -2;
  }

 private:
  pid_t child_ = -1;       // the program
  int to_program_ = -1;    // its standard input
  int from_program_ = -1;  // its standard output
  std::string pending_;    // output read but not yet handed out as lines
  int status_ = -2;        // exit status once known
};

}  // namespace test_support
