// Shared pieces of the fuzz targets.
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "board/forsyth.h"
#include "board/make_move.h"
#include "board/platform.h"
#include "board/squares.h"
#include "movegen/generator.h"
#include "movegen/move_list.h"
#include "movegen/playable.h"

namespace fuzz {

namespace {

// The clock's step: at least the longest time control in seconds (32 bits), so that the first
// reading after a search's start already passes every one of its limits.  Readings stay far
// from the 64-bit edge even in milliseconds for millions of readings.
constexpr int64_t CLOCK_STEP = int64_t(1) << 31;

// Each reading adds 2^31 atomically, so two threads never get the same value: the readings run 0,
// 2147483648, 4294967296 and so on.
std::atomic<int64_t> stepping_clock_now{0};  // the stepping clock's next reading

// The test clock of a run: every reading, from any thread, is one step later than the one before.
int64_t stepping_clock() { return stepping_clock_now.fetch_add(CLOCK_STEP); }

[[noreturn]] void throw_program_end(int status) { throw Program_end{status}; }

std::string work_dir;  // the private working directory, empty until made

void remove_work_dir() {
  if (work_dir.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(work_dir, ignored);
}

}  // namespace

// The hook and the clock are set for the whole process, not for one guard object, so guards must
// not overlap.
Run_guard::Run_guard() {
  set_exit_hook(throw_program_end);
  // Starting again from 0 gives every run the same sequence of readings, whatever ran before it in
  // the process.
  stepping_clock_now = 0;
  set_test_clock_source(stepping_clock);
}

// Sets both back to null rather than to what was there before; an inner guard would therefore also
// end the effect of an outer one.
Run_guard::~Run_guard() {
  set_exit_hook(nullptr);
  set_test_clock_source(nullptr);
}

void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "fuzz target fault: %s%s%s\n", what, detail.empty() ? "" : ": ",
               detail.c_str());
  // abort need not flush open streams.
  std::fflush(stderr);
  std::abort();
}

void check_board(const Board& board, const char* where) {
  const char* why = nullptr;
  if (!board_is_consistent(board, &why)) fail(where, why != nullptr ? why : "inconsistent Board");
}

// The directory is made once, but every call changes into it again, so a target may call this at
// the start of each run.
const std::string& enter_work_dir() {
  if (work_dir.empty()) {
    // A writable array, because mkdtemp replaces the X's in place with the name it made.
    char path[] = "/tmp/kestran_fuzz_XXXXXX";
    check(mkdtemp(path) != nullptr, "cannot make a working directory");
    work_dir = path;
    std::atexit(remove_work_dir);
  }
  check(chdir(work_dir.c_str()) == 0, "cannot enter the working directory", work_dir);
  return work_dir;
}

// Goes by the stored path, not by the current directory. Subdirectories stay, whatever their
// names.
void clear_work_dir(std::initializer_list<const char*> keep) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(work_dir, error)) {
    const std::string name = entry.path().filename().string();
    bool kept = false;
    for (const char* k : keep) kept = kept || name == k;
    if (!kept && !entry.is_directory(error)) std::filesystem::remove(entry.path(), error);
  }
}

std::string Bytes::line() {
  std::string text;
  while (at_ < size_ && data_[at_] != '\n') text += char(data_[at_++]);
  // Steps over the line break, so "ab\ncd" gives "ab" and then "cd"; an empty line gives an empty
  // string.
  if (at_ < size_) ++at_;
  return text;
}

// Built from pointer and length, so zero bytes in the input are kept.
std::string Bytes::rest() {
  std::string text(reinterpret_cast<const char*>(data_) + at_, size_ - at_);
  at_ = size_;
  return text;
}

int play_moves_from_bytes(Board& board, Bytes& bytes, int plies) {
  int played = 0;
  for (; played < plies; ++played) {
    generator_state.killer_ply = 0;
    Move_elem* moves = generate_moves(board);
    // Also keeps the remainder below from dividing by zero.
    if (moves == nullptr) break;
    int count = 0;
    for (Move_elem* m = moves; m != nullptr; m = m->next) ++count;
    Move_elem* chosen = moves;
    // With 20 moves, byte 45 gives 45 % 20 = 5, the sixth move in the list; once the input has run
    // out, the first move is taken.
    for (int pick = bytes.next() % count; pick > 0; --pick) chosen = chosen->next;
    // Copied out first, since `chosen` points into the list that is freed next.
    const Move_elem move{chosen->from, chosen->to, 0, nullptr, nullptr};
    free_move_list(moves);
    make_move(board, move);
  }
  return played;
}

// Both sides lose all rights first, so a king away from home has none. Flags 5 (bits 0 and 2) asks
// for the queen side of both colours.
void grant_castling(Board& board, uint8_t flags) {
  for (int side = 0; side < 2; ++side)
    board.can_castle[side][QUEEN_SIDE] = board.can_castle[side][KING_SIDE] = 0;
  if (board.squares[E1] == WHITE_KING) {
    board.can_castle[WHITE][QUEEN_SIDE] = (flags & 1) && board.squares[A1] == WHITE_ROOK;
    board.can_castle[WHITE][KING_SIDE] = (flags & 2) && board.squares[H1] == WHITE_ROOK;
  }
  if (board.squares[E8] == BLACK_KING) {
    board.can_castle[BLACK][QUEEN_SIDE] = (flags & 4) && board.squares[A8] == BLACK_ROOK;
    board.can_castle[BLACK][KING_SIDE] = (flags & 8) && board.squares[H8] == BLACK_ROOK;
  }
}

void position_from_bytes(Board& board, Bytes& bytes) {
  const uint8_t flags = bytes.next();
  // Taken before the code line, so the plies byte keeps its place whether or not a code follows.
  const int plies = bytes.next() % 128;
  set_initial_position(board);
  if (flags & 0x80) {
    const std::string code = bytes.line();
    // The code is read into a copy, so a refused one leaves the initial position in `board`.
    Board trial = board;
    // A zero byte would cut the text short at c_str(), and only its front would be read.
    if (code.find('\0') == std::string::npos && read_forsyth_code(trial, code.c_str()) == 1 &&
        position_is_playable(trial)) {
      grant_castling(trial, flags);
      complete_set_up(trial);
      check_board(trial, "Board after the set-up");
      board = trial;
    }
  }
  if (play_moves_from_bytes(board, bytes, plies) > 0)
    check_board(board, "Board after the generated moves");
}

}  // namespace fuzz
