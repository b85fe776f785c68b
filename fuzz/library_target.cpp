// Fuzz target: the opening-library reader on the input as the whole file.  A file is either
// loaded or refused with the program's library error (status 1); a loaded library holds only
// keys that read back as playable positions, each with at least one move between two playing
// squares and weights 0..10, and its lookup answers for the initial position.
#include <cstdio>
#include <string>

#include "board/forsyth.h"
#include "board/platform.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/targets.h"
#include "library/opening_library.h"
#include "movegen/move_list.h"
#include "movegen/playable.h"

namespace {

constexpr const char* BOOK = "book";  // the file the input is written to

bool is_playing_square(int cell) {
  const int file = cell / 12 - 2, rank = cell % 12 - 2;
  return cell >= 0 && cell < 144 && file >= 0 && file < 8 && rank >= 0 && rank < 8;
}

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

}  // namespace

int run_library(const uint8_t* data, size_t size) {
  fuzz::enter_work_dir();
  std::FILE* file = std::fopen(BOOK, "wb");
  fuzz::check(file != nullptr && std::fwrite(data, 1, size, file) == size && std::fclose(file) == 0,
              "cannot write the library file");

  static Opening_library library("");  // empty: no file has that name
  fuzz::Run_guard guard;
  int status = 0;
  try {
    library.read_opening_library(BOOK);
  } catch (const fuzz::Program_end& end) {
    status = end.status;
  }
  fuzz::check(status == 0 || status == 1, "library reader ended with another status",
              std::to_string(status));
  if (status == 0) {
    check_tree(library.root);
    Board start;
    set_initial_position(start);
    Move_elem* move = nullptr;
    if (lookup_library(library, start, &move)) free_move(move);
  }
  fuzz::clear_work_dir();
  return 0;
}
