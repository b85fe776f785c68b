// Fuzz target: the SAN reader and writer on positions played from the input.
//   the position as fuzz::position_from_bytes takes it from the front of the input;
//   the rest: words, each read as a move of the side to move.
// The reader must leave the Board alone; a word it takes must name a legal move whose written
// SAN reads back to the same move, and the move is then played; a word it refuses gets a one-line
// reason.  At the end every legal move of the position is written, and each written text must be
// different and read back to its move.
#include <cstring>
#include <set>
#include <sstream>
#include <string>

#include "board/make_move.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/targets.h"
#include "movegen/generator.h"
#include "movegen/move_list.h"
#include "movegen/san.h"

namespace {

constexpr int MAX_WORDS = 256;  // words read per input, so that no input takes long

// Writes the legal move from-to and reads the text back: the same move.
std::string check_written(const Board& board, int16_t from, int16_t to) {
  const std::string written = write_san(board, from, to);
  int16_t again_from = 0, again_to = 0;
  std::string why;
  fuzz::check(read_san(board, written.c_str(), &again_from, &again_to, &why), "written SAN refused",
              written + ": " + why);
  fuzz::check(again_from == from && again_to == to, "written SAN reads back to another move",
              written);
  return written;
}

}  // namespace

int run_san(const uint8_t* data, size_t size) {
  fuzz::Bytes bytes(data, size);
  Board board;
  fuzz::position_from_bytes(board, bytes);

  // The words.
  std::istringstream words(bytes.rest());
  std::string word;
  for (int n = 0; n < MAX_WORDS && words >> word; ++n) {
    const Board before = board;
    int16_t from = 0, to = 0;
    std::string why;
    const bool read = read_san(board, word.c_str(), &from, &to, &why);
    fuzz::check(std::memcmp(&before, &board, sizeof board) == 0, "SAN reader changed the Board");
    if (!read) {
      fuzz::check(!why.empty() && why.find('\n') == std::string::npos, "SAN refusal reason",
                  word + ": " + why);
      continue;
    }
    fuzz::check(is_legal_move(board, from, to) == 1, "SAN read as an illegal move", word);
    check_written(board, from, to);
    make_move(board, {from, to, 0, nullptr, nullptr});
    fuzz::check_board(board, "Board after a SAN move");
  }

  // Every legal move of the position.
  generator_state.killer_ply = 0;
  Move_elem* moves = generate_moves(board);
  std::set<std::string> texts;
  for (Move_elem* m = moves; m != nullptr; m = m->next)
    fuzz::check(texts.insert(check_written(board, m->from, m->to)).second,
                "two moves written alike", write_san(board, m->from, m->to));
  free_move_list(moves);
  return 0;
}
