// The move-list file: asks the user for its name at the start of a game, creates or empties it,
// and puts the game's stream on the file buffer; the entries are written by the end-of-game test.
#include "console/move_list_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <new>
#include <string>

#include "board/board.h"
#include "console/input.h"

std::ostream* move_list_stream = nullptr;

static std::string move_list_name;           // the name the running game's file was opened under
static bool move_list_failure_told = false;  // the running game's write failure has been told

// Creates the file with permission bits 0644 (less the process umask), or empties it when it
// exists; false when the platform refuses.  The buffer itself would create a file with 0666.
static bool create_or_empty(const std::string& name) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// One line on standard error: the typed name (its start only, when it is long) cannot be used,
// and why.  Standard output is left as it is.
static void tell_unusable(const std::string& name, const char* reason) {
  constexpr size_t SHOWN = 60;  // the characters of a long name that are shown
  std::string shown = name.size() > SHOWN ? name.substr(0, SHOWN) + "..." : name;
  for (char& c : shown)
    if (c == '\0') c = '?';
  std::cout << std::flush;
  std::cerr << "The move list cannot be written to " << shown << ": " << reason
            << "; give another name.\n"
            << std::flush;
}

void open_move_list_file() {
  // A buffer still open from a game that was never closed is closed first.
  close_move_list_file();
  for (;;) {
    // 1. The prompt.
    std::cout << "\nInput the file name of where to put the list of moves: " << std::flush;
    // 2. One word, opened as typed whatever its length (end of input ends the program); a
    // word with a NUL byte in it names no file, and is refused like a name that cannot be opened.
    const std::string name = read_word();
    if (holds_nul(name)) {
      tell_unusable(name, "a file name cannot hold a NUL byte");
      continue;
    }
    // 3. A name that cannot be opened is asked for again, after a line on standard error with
    // the system's reason.
    errno = 0;
    if (!create_or_empty(name) || !move_list_file.open(name, std::ios::out | std::ios::trunc)) {
      const int reason = errno;
      tell_unusable(name, reason != 0 ? std::strerror(reason) : "it cannot be opened");
      continue;
    }
    move_list_name = name;
    move_list_failure_told = false;
    break;
  }
  // 4. The game's stream on the file buffer.
  move_list_stream = new (std::nothrow) std::ostream(&move_list_file);
  if (!move_list_stream) out_of_memory();
}

void close_move_list_file() {
  if (move_list_stream) {
    move_list_stream->flush();
    delete move_list_stream;
    move_list_stream = nullptr;
  }
  if (move_list_file.is_open()) move_list_file.close();
}

void check_move_list_written() {
  // The reason is taken at once, before anything else can change errno.
  const int reason = errno;
  if (move_list_stream == nullptr || move_list_stream->good() || move_list_failure_told) return;
  move_list_failure_told = true;
  std::cout << std::flush;
  std::cerr << "The move list cannot be written to " << move_list_name << ": "
            << (reason != 0 ? std::strerror(reason) : "write error")
            << "; the game goes on, but its move list is incomplete.\n"
            << std::flush;
}
