// Fuzz target: the FEN reader.  The first line of the input is the FEN; each later byte chooses
// one of up to 16 moves then played.  A FEN the reader takes must give a sound Board of a
// playable position whose generated moves are all different, stay on the board, never take a
// king or a piece of their own side, and each leave a sound Board with the mover's king safe.
#include <string>

#include "board/make_move.h"
#include "board/squares.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/targets.h"
#include "movegen/generator.h"
#include "movegen/move_list.h"
#include "movegen/playable.h"
#include "tools/fen.h"

namespace {

constexpr int MAX_PLIES = 16;  // moves played from the position

// Every move of the position, each on a copy.
void check_every_move(Board& board) {
  killer_ply = 0;
  Move_elem* moves = generate_moves(board);
  for (Move_elem* m = moves; m != nullptr; m = m->next) {
    for (Move_elem* other = m->next; other != nullptr; other = other->next)
      fuzz::check(other->from != m->from || other->to != m->to, "move generated twice");
    fuzz::check(file_table[m->from] != 0 && file_table[m->to] != 0, "move off the board");
    fuzz::check(!(board.squares[m->to] & KING_MASK), "a move takes a king");
    fuzz::check(!(board.squares[m->to] & side_masks(board.side_to_move).own),
                "a move takes a piece of its own side");
    Board after = board;
    make_move(after, {m->from, m->to, 0, nullptr, nullptr});
    fuzz::check_board(after, "Board after a move of the FEN position");
    const int mover = board.side_to_move;
    fuzz::check(!square_attacked(after, after.king_square[mover], 1 - mover),
                "a move leaves its own king attacked");
  }
  free_move_list(moves);
}

}  // namespace

int run_fen(const uint8_t* data, size_t size) {
  fuzz::Bytes bytes(data, size);
  const std::string line = bytes.line();
  const std::string fen = line.substr(0, line.find('\0'));
  Board board;
  if (!set_board_from_fen(board, fen.c_str())) return 0;
  fuzz::check_board(board, "Board of the FEN");
  fuzz::check(position_is_playable(board), "FEN of a position that cannot be played", fen);
  for (int ply = 0; ply <= MAX_PLIES; ++ply) {
    check_every_move(board);
    if (bytes.empty() || fuzz::play_moves_from_bytes(board, bytes, 1) == 0) break;
  }
  return 0;
}
