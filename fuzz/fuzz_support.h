// What the fuzz targets share: the program's end handed back as an exception, the fast stepping
// clock, a private working directory, the input bytes taken apart, positions played from the
// bytes, and the check that reports a fault as a crash for the fuzzer and the regression test.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "board/board.h"

namespace fuzz {

// The program would have ended with `status` (end of input, out of memory, a library error).
struct Program_end {
  int status;  // the exit status it would have had
};

// While one exists: end_program throws Program_end, and the clock steps on by more than any time
// control holds at every reading, so that every search stops as soon as it may.  Restores the
// plain exit and the real clock when it goes.
class Run_guard {
 public:
  Run_guard();
  ~Run_guard();
  Run_guard(const Run_guard&) = delete;
  Run_guard& operator=(const Run_guard&) = delete;
};

// Reports the fault with its details on standard error and aborts, which the fuzzer records as a
// crash and the regression test as a failure.
[[noreturn]] void fail(const char* what, const std::string& detail = std::string());
inline void check(bool ok, const char* what, const std::string& detail = std::string()) {
  if (!ok) fail(what, detail);
}
// Fails unless the Board passes board_is_consistent.
void check_board(const Board& board, const char* where);

// The working directory of the process becomes a fresh directory under /tmp (made on the first
// call, removed at exit); its path.
const std::string& enter_work_dir();
// Removes every regular file of the working directory; names in `keep` stay.
void clear_work_dir(std::initializer_list<const char*> keep = {});

// The input read from the front: bytes, then the rest as text.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ == size_; }
  uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }  // 0 once the bytes run out
  std::string line();  // up to the next line break (not included) or the end
  std::string rest();  // everything not yet taken
 private:
  const uint8_t* data_;  // the input
  size_t size_;          // its length
  size_t at_ = 0;        // bytes already taken
};

// Plays up to `plies` moves from the Board's position, each chosen among the generated moves by
// the next byte; stops early where the side to move has none.  Returns the number of moves played.
int play_moves_from_bytes(Board& board, Bytes& bytes, int plies);

// The set-up's castling rule: each right of `flags` (bits 0-3: White's queen and king side,
// Black's queen and king side) is granted only where king and rook stand at home.
void grant_castling(Board& board, uint8_t flags);

// A position taken from the front of the input, then checked:
//   byte 0: bit 7 set: the first line after byte 1 is a Forsyth code (side letter first) to start
//           from, taken when it reads and is playable, with the castling rights of bits 0-3;
//           otherwise (or when it is refused) the initial position;
//   byte 1: the number of moves (0..127) then played, each chosen among the generated moves by
//           the next byte.
void position_from_bytes(Board& board, Bytes& bytes);

}  // namespace fuzz
