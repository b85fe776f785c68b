// Fuzz target: the console's move words and the legality test on positions played from the input.
//   the position as fuzz::position_from_bytes takes it from the front of the input;
//   the rest: words, each read as a typed move.  A word that reads must name two playing squares;
//   the legality test must leave the Board as it was and agree with the generated moves; a move
//   it accepts is played, after which the Board must be sound and the mover's king safe.
// At the end every piece of the side to move is tried towards every square, against the list.
#include <cstring>
#include <sstream>
#include <string>

#include "board/forsyth.h"
#include "board/make_move.h"
#include "board/squares.h"
#include "console/game.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/targets.h"
#include "movegen/generator.h"
#include "movegen/move_list.h"

namespace {

constexpr int MAX_WORDS = 256;  // words judged per input, so that no input takes long

bool is_playing_square(int cell) {
  const int file = cell / 12 - 2, rank = cell % 12 - 2;
  return cell >= 0 && cell < 144 && file >= 0 && file < 8 && rank >= 0 && rank < 8;
}

// The generated moves of the position as a table of from-to pairs.
struct Move_table {
  bool listed[144][144];  // [from][to]: the move is generated
};

void fill_move_table(Board& board, Move_table& table) {
  std::memset(table.listed, 0, sizeof table.listed);
  generator_state.killer_ply = 0;
  Move_elem* moves = generate_moves(board);
  for (Move_elem* m = moves; m != nullptr; m = m->next) {
    fuzz::check(is_playing_square(m->from) && is_playing_square(m->to), "move off the board");
    fuzz::check(!table.listed[m->from][m->to], "move generated twice");
    table.listed[m->from][m->to] = true;
  }
  free_move_list(moves);
}

// The legality test of from-to, checked against the list and for leaving the Board unchanged.
bool judged_legal(Board& board, const Move_table& table, int16_t from, int16_t to) {
  const Board before = board;
  const bool legal = is_legal_move(board, from, to) != 0;
  fuzz::check(std::memcmp(&before, &board, sizeof board) == 0, "legality test changed the Board");
  if (legal != table.listed[from][to]) {
    char code[FORSYTH_SIZE];
    forsyth_code(board, code);
    fuzz::fail(legal ? "legal move missing from the list" : "listed move judged illegal",
               std::string(code) + " " + std::to_string(from) + "-" + std::to_string(to));
  }
  return legal;
}

}  // namespace

int run_moves(const uint8_t* data, size_t size) {
  fuzz::Bytes bytes(data, size);
  Board board;
  fuzz::position_from_bytes(board, bytes);

  // The words.
  std::istringstream words(bytes.rest());
  std::string word;
  static Move_table table;
  for (int n = 0; n < MAX_WORDS && words >> word; ++n) {
    int16_t from = 0, to = 0;
    if (!parse_move_word(word, &from, &to)) continue;
    fuzz::check(is_playing_square(from) && is_playing_square(to), "word read off the board", word);
    fill_move_table(board, table);
    if (!judged_legal(board, table, from, to)) continue;
    const int mover = board.side_to_move;
    make_move(board, {from, to, 0, nullptr, nullptr});
    fuzz::check_board(board, "Board after a typed move");
    fuzz::check(!square_attacked(board, board.king_square[mover], 1 - mover),
                "a typed move leaves its own king attacked", word);
  }

  // Every piece of the side to move towards every square.
  fill_move_table(board, table);
  const int16_t own = side_masks(board.side_to_move).own;
  for (int from = 0; from < 144; ++from) {
    if (!is_playing_square(from) || !(board.squares[from] & own)) continue;
    for (int to = 0; to < 144; ++to)
      if (is_playing_square(to)) judged_legal(board, table, int16_t(from), int16_t(to));
  }
  return 0;
}
