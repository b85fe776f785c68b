// Positions in the standard FEN notation, for the perft tool and the tests.
#include "tools/fen.h"

#include <cctype>
#include <cstring>

namespace {

// Builds a Board from FEN text in one forward pass with the pointer p. Placement comes first
// because the castling and en-passant steps check their claims against the squares already filled,
// and the side to move decides whose pawn an en-passant square refers to. Data derived from the
// position is rebuilt last, so a false return from an earlier step leaves the Board half set.
// piece_of_letter doubles as the test for a valid letter, since its EMPTY makes the placement loop
// fail.
int16_t piece_of_letter(char c) {
  switch (c) {
    case 'P': return WHITE_PAWN;
    case 'N': return WHITE_KNIGHT;
    case 'B': return WHITE_BISHOP;
    case 'R': return WHITE_ROOK;
    case 'Q': return WHITE_QUEEN;
    case 'K': return WHITE_KING;
    case 'p': return BLACK_PAWN;
    case 'n': return BLACK_KNIGHT;
    case 'b': return BLACK_BISHOP;
    case 'r': return BLACK_ROOK;
    case 'q': return BLACK_QUEEN;
    case 'k': return BLACK_KING;
    default: return EMPTY;
  }
}

const char* skip_spaces(const char* p) {
  while (*p == ' ') ++p;
  return p;
}

}  // namespace

bool set_board_from_fen(Board& board, const char* fen) {
  // The placement loop writes just the 64 playing squares; the other cells keep BORDER.
  for (int16_t& cell : board.squares) cell = BORDER;
  const char* p = skip_spaces(fen);

  // Placement: rank 8 first, files a to h, ranks separated by '/'.
  int kings[2] = {0, 0};
  int pieces[2] = {0, 0};
  for (int rank = 8; rank >= 1; --rank) {
    int file = 1;
    while (file <= 8) {
      const char c = *p++;
      if (c >= '1' && c <= '8') {
        for (int n = c - '0'; n > 0; --n) {
          // Stops a digit that overruns the rank: in "p8" the pawn takes file 1, and the eighth
          // empty square would land on file 9.
          if (file > 8) return false;
          board.squares[make_square(file++, rank)] = EMPTY;
        }
      } else if (int16_t piece = piece_of_letter(c)) {
        if ((piece & PAWN_MASK) && (rank == 1 || rank == 8)) return false;
        board.squares[make_square(file++, rank)] = piece;
        ++pieces[side_of(piece)];
        if (piece & KING_MASK) ++kings[side_of(piece)];
      } else {
        return false;
      }
    }
    if (rank > 1 && *p++ != '/') return false;
  }
  if (kings[WHITE] != 1 || kings[BLACK] != 1 || pieces[WHITE] > 16 || pieces[BLACK] > 16)
    return false;

  // Side to move.
  p = skip_spaces(p);
  if (*p == 'w')
    board.side_to_move = WHITE;
  else if (*p == 'b')
    board.side_to_move = BLACK;
  else
    return false;
  ++p;

  // Castling: a right counts only where king and rook stand on their home squares.
  for (int side = 0; side < 2; ++side) {
    board.can_castle[side][QUEEN_SIDE] = board.can_castle[side][KING_SIDE] = 0;
    board.castled[side] = 0;
    for (int8_t& flag : board.en_passant[side]) flag = 0;
  }
  p = skip_spaces(p);
  if (*p == '-') {
    ++p;
  } else if (*p != '\0') {
    for (; *p != '\0' && *p != ' '; ++p) {
      const char* rights = "QKqk";
      const char* at = std::strchr(rights, *p);
      if (at == nullptr) return false;
      // The order of "QKqk" encodes both values: 'k' has index 3, so side 1 and the king's wing;
      // 'Q' has index 0, so side 0 and the queen's wing.
      const int index = int(at - rights);
      const int side = index / 2;
      const int wing = index % 2 == 0 ? QUEEN_SIDE : KING_SIDE;
      const int16_t king = side == WHITE ? E1 : E8;
      const int16_t rook = side == WHITE ? (wing == QUEEN_SIDE ? A1 : H1) : (wing == QUEEN_SIDE ? A8 : H8);
      const int16_t rook_code = side == WHITE ? WHITE_ROOK : BLACK_ROOK;
      const int16_t king_code = side == WHITE ? WHITE_KING : BLACK_KING;
      if (board.squares[king] == king_code && board.squares[rook] == rook_code)
        board.can_castle[side][wing] = 1;
    }
  }

  // En passant square: the pawn of the side not to move has just passed it.
  p = skip_spaces(p);
  if (*p == '-') {
    ++p;
  } else if (*p != '\0') {
    if (p[0] < 'a' || p[0] > 'h' || (p[1] != '3' && p[1] != '6')) return false;
    const int file = p[0] - 'a' + 1;
    const int mover = 1 - board.side_to_move;
    const int pawn_rank = mover == WHITE ? 4 : 5;
    const int16_t pawn = mover == WHITE ? WHITE_PAWN : BLACK_PAWN;
    // A square on rank 3 can only come from a White double step, one on rank 6 from a Black one.
    if ((mover == WHITE) != (p[1] == '3')) return false;
    // After e2-e4 the field is e3: file 5, and the White pawn must stand on rank 4. Without that
    // pawn the square is accepted but no flag is set.
    if (board.squares[make_square(file, pawn_rank)] == pawn) board.en_passant[mover][file] = 1;
    p += 2;
  }
  // Move counters, if any, are not part of the position.
  for (p = skip_spaces(p); *p != '\0'; ++p)
    if (!std::isdigit(static_cast<unsigned char>(*p)) && *p != ' ') return false;

  board.two_rep_list = nullptr;
  find_king_squares(board);
  fill_piece_locations(board);
  rebuild_board_state(board);
  board.hash_board.load_hash_board(board);
  return true;
}
