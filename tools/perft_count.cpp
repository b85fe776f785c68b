// Perft counting over copied Boards.
#include "tools/perft_count.h"

#include "board/make_move.h"
#include "movegen/generator.h"

// Counts recursively, making each move on a copy; at depth 1 it adds one per move without a
// further call.
uint64_t perft(Board& board, int depth) {
  Move_elem* moves = generate_moves(board);
  uint64_t nodes = 0;
  for (Move_elem* move = moves; move != nullptr; move = move->next) {
    Board child = board;
    make_move(child, *move);
    nodes += depth > 1 ? perft(child, depth - 1) : 1;
  }
  free_move_list(moves);
  return nodes;
}

// Files and ranks count from 1: file 5, rank 2 gives "e2".
std::string square_name(int square) {
  return {char('a' + file_table[square] - 1), char('0' + rank_table[square])};
}
