// Fuzz target: the FEN reader and writer.  The first line of the input is the FEN; each later
// byte chooses one of up to 16 moves then played.  A FEN the reader refuses must leave the Board
// as it was, with a one-line reason; one it takes must give a sound Board of a playable position,
// write back to a FEN that reads to the same position and writes the same, and have generated
// moves that are all different, stay on the board, take neither a king nor a piece of their own
// side, and each leave a sound Board with the mover's king safe.
#include <cstring>
#include <string>

#include "board/make_move.h"
#include "board/squares.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/targets.h"
#include "movegen/fen.h"
#include "movegen/generator.h"
#include "movegen/move_list.h"
#include "movegen/playable.h"

namespace {

constexpr int MAX_PLIES = 16;  // moves played from the position

// Every move of the position, each on a copy.
void check_every_move(Board& board) {
  generator_state.killer_ply = 0;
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

// Whether two Boards hold the same position: cells, side to move, castling rights and the pawns
// that have just advanced two squares.
bool same_position(const Board& a, const Board& b) {
  return std::memcmp(a.squares, b.squares, sizeof a.squares) == 0 &&
         a.side_to_move == b.side_to_move &&
         std::memcmp(a.can_castle, b.can_castle, sizeof a.can_castle) == 0 &&
         std::memcmp(a.en_passant, b.en_passant, sizeof a.en_passant) == 0;
}

}  // namespace

int run_fen(const uint8_t* data, size_t size) {
  fuzz::Bytes bytes(data, size);
  const std::string line = bytes.line();
  const std::string fen = line.substr(0, line.find('\0'));

  // 1. The reader, on a Board that holds the initial position.
  Board board;
  set_initial_position(board);
  const Board before = board;
  Fen_counters counters;
  std::string why;
  if (!read_fen(fen.c_str(), board, &counters, &why)) {
    fuzz::check(std::memcmp(&before, &board, sizeof board) == 0, "refused FEN changed the Board",
                fen);
    fuzz::check(!why.empty() && why.find('\n') == std::string::npos, "FEN refusal reason",
                fen + ": " + why);
    return 0;
  }
  fuzz::check_board(board, "Board of the FEN");
  fuzz::check(position_is_playable(board), "FEN of a position that cannot be played", fen);

  // 2. Written back and read again.
  const std::string written = write_fen(board, counters.halfmove_clock, counters.move_number);
  Board again;
  Fen_counters again_counters;
  fuzz::check(read_fen(written.c_str(), again, &again_counters, &why), "written FEN refused",
              written + ": " + why);
  fuzz::check(same_position(board, again), "written FEN reads back to another position", written);
  fuzz::check(again_counters.halfmove_clock == counters.halfmove_clock &&
                  again_counters.move_number == counters.move_number,
              "written FEN reads back to other counters", written);
  fuzz::check(
      write_fen(again, again_counters.halfmove_clock, again_counters.move_number) == written,
      "written FEN writes back otherwise", written);

  // 3. Moves from the position.
  for (int ply = 0; ply <= MAX_PLIES; ++ply) {
    check_every_move(board);
    if (bytes.empty() || fuzz::play_moves_from_bytes(board, bytes, 1) == 0) break;
  }
  return 0;
}
