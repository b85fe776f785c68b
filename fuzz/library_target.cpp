// Fuzz target: the opening-library reader on the input as the whole file, read both from memory
// and from a named file.  Both readings must end alike, with the same report and the same tree;
// the progress must begin once, end only for a loaded file and count every tenth legal entry; a
// report ends in a line break; the tree holds only keys that read back as playable positions,
// each with at least one move between two playing squares and weights 0..10; and the lookup
// answers for the initial position with a legal move.
#include <cstdio>
#include <string>

#include "board/forsyth.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/targets.h"
#include "library/opening_library.h"
#include "movegen/generator.h"
#include "movegen/move_list.h"
#include "movegen/playable.h"

namespace {

constexpr const char* BOOK = "book";  // the file the input is written to

bool is_playing_square(int cell) {
  const int file = cell / 12 - 2, rank = cell % 12 - 2;
  return cell >= 0 && cell < 144 && file >= 0 && file < 8 && rank >= 0 && rank < 8;
}

// Counts what the reader tells while it goes.
class Counting_progress final : public Library_progress {
 public:
  void reading_started() override { ++started; }
  void tenth_entry() override { ++tenths; }
  void reading_finished() override { ++finished; }
  int started = 0;   // calls of reading_started
  int tenths = 0;    // calls of tenth_entry
  int finished = 0;  // calls of reading_finished
};

// Checks a subtree of positions; the number of positions in it.
int check_tree(const Library_position* node) {
  int count = 0;
  for (; node != nullptr; node = node->right) {
    ++count;
    Board board;
    set_initial_position(board);
    fuzz::check(read_forsyth_code(board, node->key) == 1 && position_is_playable(board),
                "library key is no playable position", node->key);
    fuzz::check(node->moves != nullptr, "library position without a move", node->key);
    for (const Library_move* move = node->moves; move != nullptr; move = move->next) {
      fuzz::check(is_playing_square(move->from) && is_playing_square(move->to),
                  "library move off the board", node->key);
      fuzz::check(move->probability >= 0 && move->probability <= 10, "library weight", node->key);
    }
    count += check_tree(node->left);
  }
  return count;
}

// Whether two subtrees hold the same positions with the same moves, in the same shape.
bool same_tree(const Library_position* a, const Library_position* b) {
  for (; a != nullptr && b != nullptr; a = a->right, b = b->right) {
    if (std::string(a->key) != b->key) return false;
    const Library_move* m = a->moves;
    const Library_move* n = b->moves;
    for (; m != nullptr && n != nullptr; m = m->next, n = n->next)
      if (m->from != n->from || m->to != n->to || m->probability != n->probability) return false;
    if (m != nullptr || n != nullptr || !same_tree(a->left, b->left)) return false;
  }
  return a == nullptr && b == nullptr;
}

}  // namespace

int run_library(const uint8_t* data, size_t size) {
  fuzz::enter_work_dir();
  fuzz::Run_guard guard;

  // 1. From memory.
  static Opening_library from_memory;
  Counting_progress progress;
  const Library_result result =
      from_memory.load_text(reinterpret_cast<const char*>(data), size, &progress);
  const int entries = from_memory.entries_read;
  from_memory.entries_read = 0;
  fuzz::check(
      result.outcome == Library_outcome::loaded || result.outcome == Library_outcome::bad_file,
      "library from memory: neither loaded nor refused");
  fuzz::check(progress.started == 1, "library progress did not begin once");
  fuzz::check(progress.finished == (result.outcome == Library_outcome::loaded ? 1 : 0),
              "library progress ended for a file that was not loaded, or not at all");
  fuzz::check(progress.tenths == entries / 10, "library progress miscounts the entries");
  fuzz::check((result.outcome == Library_outcome::bad_file) ==
                  (!result.report.empty() && result.report.back() == '\n'),
              "library report", result.report);
  check_tree(from_memory.root);

  // 2. The same bytes from a named file.
  std::FILE* file = std::fopen(BOOK, "wb");
  fuzz::check(file != nullptr && std::fwrite(data, 1, size, file) == size && std::fclose(file) == 0,
              "cannot write the library file");
  static Opening_library from_file;
  const Library_result file_result = from_file.load_file(BOOK, nullptr);
  from_file.entries_read = 0;
  fuzz::check(file_result.outcome == result.outcome && file_result.report == result.report,
              "library from a file ends otherwise than from memory", file_result.report);
  fuzz::check(same_tree(from_memory.root, from_file.root),
              "library from a file differs from the one from memory");

  // 3. The lookup of the initial position.
  Board start;
  set_initial_position(start);
  Move_elem* move = nullptr;
  if (lookup_library(from_memory, start, &move)) {
    fuzz::check(is_legal_move(start, move->from, move->to) == 1, "library move is not legal");
    free_move(move);
  }
  fuzz::clear_work_dir();
  return 0;
}
