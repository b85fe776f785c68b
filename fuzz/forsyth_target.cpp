// Fuzz target: the Forsyth reader with the set-up's checks.  The first byte holds the castling
// rights asked for (bits 0-3: White's queen and king side, Black's queen and king side); the
// rest, up to a zero byte, is the code with its side letter.  A code the reader takes must leave
// the border alone and no pawn on the first or last rank, and must read back from its own
// written form to the same cells; a position the playable test passes must agree with a count
// of its own, and after the set-up's completion its Board must be sound, before and after each
// of its moves.
#include <cstring>
#include <string>

#include "board/attacks.h"
#include "board/forsyth.h"
#include "board/make_move.h"
#include "board/squares.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/targets.h"
#include "movegen/generator.h"
#include "movegen/move_list.h"
#include "movegen/playable.h"

namespace {

bool is_playing_square(int cell) {
  const int file = cell / 12 - 2, rank = cell % 12 - 2;
  return file >= 0 && file < 8 && rank >= 0 && rank < 8;
}

// The playable test worked out apart: kings and pieces counted, the check found by the attack
// counts.
bool playable_by_count(const Board& board) {
  int pieces[2] = {0, 0}, kings[2] = {0, 0}, king_at[2] = {0, 0};
  for (int cell = 0; cell < 144; ++cell) {
    if (!is_playing_square(cell) || board.squares[cell] == EMPTY) continue;
    const int side = side_of(board.squares[cell]);
    ++pieces[side];
    if (board.squares[cell] & KING_MASK) ++kings[side], king_at[side] = cell;
  }
  if (kings[0] != 1 || kings[1] != 1 || pieces[0] > 16 || pieces[1] > 16) return false;
  int16_t least = 0;
  const int mover = board.side_to_move;
  return count_attackers(board, king_at[1 - mover], mover, &least) == 0;
}

}  // namespace

int run_forsyth(const uint8_t* data, size_t size) {
  fuzz::Bytes bytes(data, size);
  const uint8_t castling = bytes.next();
  const std::string input = bytes.rest();
  const std::string code = input.substr(0, input.find('\0'));

  // 1. The reader, on a Board with the border in place as every caller's is.
  Board board;
  set_initial_position(board);
  if (read_forsyth_code(board, code.c_str()) != 1) return 0;
  for (int cell = 0; cell < 144; ++cell)
    if (!is_playing_square(cell)) fuzz::check(board.squares[cell] == BORDER, "border changed");
  for (int file = 1; file <= 8; ++file) {
    fuzz::check(!(board.squares[make_square(file, 1)] & PAWN_MASK), "pawn on the first rank");
    fuzz::check(!(board.squares[make_square(file, 8)] & PAWN_MASK), "pawn on the last rank");
  }

  // 2. The written code reads back to the same cells.
  char written[FORSYTH_SIZE];
  forsyth_code(board, written);
  Board again;
  set_initial_position(again);
  fuzz::check(read_forsyth_code(again, written) == 1, "written code refused", written);
  fuzz::check(std::memcmp(again.squares, board.squares, sizeof board.squares) == 0 &&
                  again.side_to_move == board.side_to_move,
              "written code reads back differently", written);

  // 3. The playable test, against a count of its own.
  const bool playable = position_is_playable(board);
  fuzz::check(playable == playable_by_count(board), "playable test disagrees with the count", code);
  if (!playable) return 0;

  // 4. The set-up's castling rule, then its completion.
  fuzz::grant_castling(board, castling);
  complete_set_up(board);
  fuzz::check_board(board, "Board after the set-up");

  // 5. Every move of the position, each on a copy: a sound Board, the mover's king safe.
  generator_state.killer_ply = 0;
  Move_elem* moves = generate_moves(board);
  for (Move_elem* m = moves; m != nullptr; m = m->next) {
    fuzz::check(is_legal_move(board, m->from, m->to) == 1, "generated move judged illegal");
    Board after = board;
    make_move(after, {m->from, m->to, 0, nullptr, nullptr});
    fuzz::check_board(after, "Board after a move of the set-up position");
    const int mover = board.side_to_move;
    fuzz::check(!square_attacked(after, after.king_square[mover], 1 - mover),
                "a move leaves its own king attacked");
  }
  free_move_list(moves);
  return 0;
}
