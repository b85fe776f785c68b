// The move generator: one generator per piece kind feeding add_move, which keeps only legal moves
// and files each in one of five priority classes; and the check and legality tests.
#include "movegen/generator.h"

#include <cassert>
#include <cstring>

#include "board/attacks.h"
#include "board/occupancy.h"
#include "board/piece_values.h"
#include "board/square_tables.h"
#include "movegen/killers.h"

thread_local constinit Generator_state generator_state = {{},      {},    BLACK_MASK, 0, 0,
                                                          nullptr, false, 0,          0, 0};

// The pieces of `side` that stand alone between its king on `king` and an opponent's slider that
// moves along that line.
uint64_t pinned_pieces(const Board& board, int side, int16_t king) {
  const int k = bit_of(king);
  const uint64_t occupied = board.side_pieces[WHITE] | board.side_pieces[BLACK];
  uint64_t pins = 0;
  for (uint64_t sliders = ((occupancy_tables.lines[0][k] & board.diagonal_pieces) |
                           (occupancy_tables.lines[1][k] & board.straight_pieces)) &
                          board.side_pieces[1 - side];
       sliders != 0; sliders &= sliders - 1) {
    const int x = __builtin_ctzll(sliders);
    const int i = occupancy_tables.direction_to[k][x];
    const uint64_t between =
        occupancy_tables.ray[k][i] & ~occupancy_tables.ray[x][i] & ~(uint64_t(1) << x);
    const uint64_t blockers = between & occupied;
    if ((blockers & (blockers - 1)) == 0) pins |= blockers;  // one blocker, or none
  }
  return pins & board.side_pieces[side];
}

namespace {

// Advance tables for quiet moves.
constexpr Square_grid white_advance_grid = {{6, 6, 6, 6, 6, 6, 6, 6}, {6, 6, 6, 6, 6, 6, 6, 6},
                                            {6, 6, 6, 6, 6, 6, 6, 6}, {5, 5, 6, 6, 6, 6, 5, 5},
                                            {4, 4, 5, 5, 5, 5, 4, 4}, {3, 3, 3, 3, 3, 3, 3, 3},
                                            {2, 2, 2, 2, 2, 2, 2, 2}, {1, 1, 1, 1, 1, 1, 1, 1}};
constexpr Square_grid black_advance_grid = {{1, 1, 1, 1, 1, 1, 1, 1}, {2, 2, 2, 2, 2, 2, 2, 2},
                                            {3, 3, 3, 3, 3, 3, 3, 3}, {4, 4, 5, 5, 5, 5, 4, 4},
                                            {5, 5, 6, 6, 6, 6, 5, 5}, {6, 6, 6, 6, 6, 6, 6, 6},
                                            {6, 6, 6, 6, 6, 6, 6, 6}, {6, 6, 6, 6, 6, 6, 6, 6}};

constexpr Square_values white_advance_values = values_from_grid(white_advance_grid);
constexpr Square_values black_advance_values = values_from_grid(black_advance_grid);

void empty_priority_lists(const Board& board) {
  for (int i = 0; i < 5; ++i)
    generator_state.priority_lists[i] = generator_state.priority_tails[i] = nullptr;
  generator_state.opponent_mask = side_masks(board.side_to_move).opponent;
}

// Sets up the legality shortcut for the Board: the pinned pieces are those standing alone
// between their king and an opponent's slider that moves along that line.
void find_pins(const Board& board) {
  const int side = board.side_to_move;
  const int other = 1 - side;
  const int16_t king = board.king_square[side];
  generator_state.shortcut_on = false;
  if (board.squares[king] != (side == WHITE ? WHITE_KING : BLACK_KING)) return;
  if (attack_count(board, other, king) != 0) return;
  generator_state.pinned = pinned_pieces(board, side, king);
  generator_state.shortcut_king = king;
  generator_state.shortcut_on = true;
}

// Joins the class lists, class 1 first, each in its own order.
Move_elem* join_priority_lists() {
  Move_elem* head = nullptr;
  Move_elem* tail = nullptr;
  for (int i = 0; i < 5; ++i) {
    if (generator_state.priority_lists[i] == nullptr) continue;
    if (head == nullptr)
      head = generator_state.priority_lists[i];
    else
      tail->next = generator_state.priority_lists[i];
    tail = generator_state.priority_tails[i];
  }
  return head;
}

// Priority class (1..5) of a legal move, from the attack maps and the worth of the pieces.
int move_class(const Board& board, int16_t from, int16_t to, bool killer) {
  const int side = board.side_to_move;
  const int other = 1 - side;
  const int16_t mover = board.squares[from];
  const int16_t victim = board.squares[to];
  const int32_t m = piece_worth(mover);
  const int to_bit = bit_of(to);
  const uint8_t opp_to_entry = board.attack_map[other][to_bit];
  const int own_to = entry_count(board.attack_map[side][to_bit]);
  const int opp_to = entry_count(opp_to_entry);
  if (victim != EMPTY) {
    const int32_t v = piece_worth(victim);
    if (opp_to == 0 || v - m > 50) return killer ? 1 : 2;             // safe or winning capture
    if (m - v <= 50) return opp_to >= own_to ? 1 : (killer ? 1 : 2);  // even exchange
    // A dearer piece captures a defended piece.
    if (own_to == 1) return killer ? 4 : 5;
    if (opp_to >= own_to) return killer ? 3 : 4;
    if (m > v + entry_worth(opp_to_entry)) return killer ? 2 : 3;
    return 1;
  }
  if (opp_to > 0 && (own_to == 1 || m - entry_worth(opp_to_entry) > 50))
    return killer ? 4 : 5;  // move into attack
  const int from_bit = bit_of(from);
  const uint8_t opp_from_entry = board.attack_map[other][from_bit];
  if (entry_count(opp_from_entry) > 0 &&
      (entry_count(board.attack_map[side][from_bit]) == 0 || m - entry_worth(opp_from_entry) > 50))
    return killer ? 2 : 3;  // escape
  if (mover & KING_MASK) {
    if (to - from == 24 || from - to == 24) return killer ? 1 : 2;  // castling
    return killer ? 3 : 5;
  }
  const int32_t* advance = side == WHITE ? white_advance_values.v : black_advance_values.v;
  if (advance[to] > advance[from]) return killer ? 2 : 3;
  return killer ? 2 : 4;
}

void generate_piece_moves(Board& board) {
  const int16_t piece = board.squares[generator_state.current_from];
  if (piece & PAWN_MASK)
    pawn_moves(board);
  else if (piece & KNIGHT_MASK)
    knight_moves(board);
  else if (piece & BISHOP_MASK)
    bishop_moves(board);
  else if (piece & ROOK_MASK)
    rook_moves(board);
  else if (piece & QUEEN_MASK)
    queen_moves(board);
  else if (piece & KING_MASK)
    king_moves(board);
}

void slide(Board& board, const int* offsets) {
  const int16_t from = generator_state.current_from;
  for (int i = 0; i < 4; ++i) {
    const int d = offsets[i];
    int t = from + d;
    while (board.squares[t] == EMPTY) {
      add_move(board, from, int16_t(t));
      t += d;
    }
    if (board.squares[t] & generator_state.opponent_mask) add_move(board, from, int16_t(t));
  }
}

// Walks from `king` in steps of `step` over cells outside `stop`; true when one holds a slider.
inline bool line_attacked(const int16_t* sq, int king, int step, int16_t stop, int16_t sliders) {
  for (int c = king + step; !(sq[c] & stop); c += step)
    if (sq[c] & sliders) return true;
  return false;
}

// An en passant capture onto `to`, which a pawn has just passed and so must be empty.  A flag
// that says otherwise (a position built wrongly) must not turn into a capture of any piece
// standing there: that is an ordinary capture, or none at all.
void en_passant_capture(Board& board, int16_t from, int16_t to) {
  assert(board.squares[to] == EMPTY && "en passant flag set with its target square occupied");
  if (board.squares[to] == EMPTY) add_move(board, from, to);
}

}  // namespace

const int32_t white_advance_table[144] = {SQUARE_VALUES(white_advance_values)};
const int32_t black_advance_table[144] = {SQUARE_VALUES(black_advance_values)};

Move_elem* generate_moves(Board& board) {
  // 1. Fresh class lists; the opponent's mask decides what can be captured; the pins spare most
  // moves the full legality test.
  empty_priority_lists(board);
  find_pins(board);
  // 2. Every piece of the side to move, in piece-list order; the shortcut's values hold for the
  // whole Board.
  Generator_state& g = generator_state;
  const bool shortcut_on = g.shortcut_on;
  const int16_t shortcut_king = g.shortcut_king;
  const uint64_t pinned = g.pinned;
  for (const int16_t* square = board.piece_locations[board.side_to_move]; *square != 0; ++square) {
    const int16_t from = *square;
    g.current_from = from;
    g.safe_from = shortcut_on && from != shortcut_king && !(pinned & square_bit(from)) ? from : 0;
    generate_piece_moves(board);
  }
  // 3. Class 1 first.
  generator_state.shortcut_on = false;
  generator_state.safe_from = 0;
  return join_priority_lists();
}

void add_move(Board& board, int16_t from, int16_t to) {
  // 1. Only moves that leave the own king safe get a record; while the lists are filled by the
  // generator, the full test runs only where a move can expose the king.
  if (from == generator_state.safe_from) {
    // Not pinned: only an en passant capture, which empties a second square, needs the test.
    if ((board.squares[from] & PAWN_MASK) && board.squares[to] == EMPTY &&
        file_table[from] != file_table[to] && king_in_check(board, from, to))
      return;
  } else if (generator_state.shortcut_on && from == generator_state.shortcut_king) {
    // The king, not in check: no slider's line runs through its square, so the target is safe
    // exactly when the opponent does not attack it now.
    if (attack_count(board, 1 - board.side_to_move, to) != 0) return;
  } else if (king_in_check(board, from, to)) {
    return;
  }
  // 2. The record.
  Move_elem* move = new_move();
  move->from = from;
  move->to = to;
  move->value = 0;
  // 3-4. Its class, a killer of the current level ranking higher.
  const int32_t killer_ply = generator_state.killer_ply;
  const bool killer = killer_ply != 0 && generator_state.killers->is_killer(killer_ply, from, to);
  const int c = move_class(board, from, to, killer) - 1;
  // 5. Pushed on the front of its class list.
  move->next = generator_state.priority_lists[c];
  if (generator_state.priority_lists[c] == nullptr) generator_state.priority_tails[c] = move;
  generator_state.priority_lists[c] = move;
}

void pawn_moves(Board& board) {
  const int16_t p = generator_state.current_from;
  const int16_t* sq = board.squares;
  const int file = file_table[p];
  const int rank = rank_table[p];
  if (board.side_to_move == WHITE) {
    if (rank == 2 && sq[p + 1] == EMPTY && sq[p + 2] == EMPTY) add_move(board, p, int16_t(p + 2));
    if (sq[p + 1] == EMPTY) add_move(board, p, int16_t(p + 1));
    if (sq[p - 11] & generator_state.opponent_mask) add_move(board, p, int16_t(p - 11));
    if (sq[p + 13] & generator_state.opponent_mask) add_move(board, p, int16_t(p + 13));
    if (rank == 5) {
      if (board.en_passant[BLACK][file - 1]) en_passant_capture(board, p, int16_t(p - 11));
      if (board.en_passant[BLACK][file + 1]) en_passant_capture(board, p, int16_t(p + 13));
    }
  } else {
    if (rank == 7 && sq[p - 1] == EMPTY && sq[p - 2] == EMPTY) add_move(board, p, int16_t(p - 2));
    if (sq[p - 1] == EMPTY) add_move(board, p, int16_t(p - 1));
    if (sq[p - 13] & generator_state.opponent_mask) add_move(board, p, int16_t(p - 13));
    if (sq[p + 11] & generator_state.opponent_mask) add_move(board, p, int16_t(p + 11));
    if (rank == 4) {
      if (board.en_passant[WHITE][file - 1]) en_passant_capture(board, p, int16_t(p - 13));
      if (board.en_passant[WHITE][file + 1]) en_passant_capture(board, p, int16_t(p + 11));
    }
  }
}

void knight_moves(Board& board) {
  const int16_t from = generator_state.current_from;
  for (int d : knight_offsets) {
    const int16_t t = int16_t(from + d);
    if (board.squares[t] == EMPTY || (board.squares[t] & generator_state.opponent_mask))
      add_move(board, from, t);
  }
}

void bishop_moves(Board& board) { slide(board, diagonal_offsets); }
void rook_moves(Board& board) { slide(board, straight_offsets); }

void queen_moves(Board& board) {
  bishop_moves(board);
  rook_moves(board);
}

void king_moves(Board& board) {
  const int16_t from = generator_state.current_from;
  const int16_t* sq = board.squares;
  for (int d : king_offsets) {
    const int16_t t = int16_t(from + d);
    if (sq[t] == EMPTY || (sq[t] & generator_state.opponent_mask)) add_move(board, from, t);
  }
  // Castling: the rights guarantee king and rook at home; the king's path must be free and
  // neither its square nor the two it crosses or reaches may be attacked.
  const int side = board.side_to_move;
  const int16_t home = side == WHITE ? E1 : E8;
  const auto enemy = [&](int square) { return attack_count(board, 1 - side, square); };
  if (board.can_castle[side][QUEEN_SIDE] && sq[home - 36] == EMPTY && sq[home - 24] == EMPTY &&
      sq[home - 12] == EMPTY && enemy(home) == 0 && enemy(home - 12) == 0 && enemy(home - 24) == 0)
    add_move(board, home, int16_t(home - 24));
  if (board.can_castle[side][KING_SIDE] && sq[home + 12] == EMPTY && sq[home + 24] == EMPTY &&
      enemy(home) == 0 && enemy(home + 12) == 0 && enemy(home + 24) == 0)
    add_move(board, home, int16_t(home + 24));
}

namespace {

// square_attacked on the cells `sq` of a Board (or a copy of them).
int cells_attacked(const int16_t* sq, int t, int side) {
  // 1. Pawns.
  if (side == WHITE) {
    if (sq[t - 13] == WHITE_PAWN || sq[t + 11] == WHITE_PAWN) return 1;
  } else {
    if (sq[t + 13] == BLACK_PAWN || sq[t - 11] == BLACK_PAWN) return 1;
  }
  // 2. Sliders along each line.
  for (int i = 0; i < 4; ++i) {
    if (line_attacked(sq, t, straight_offsets[i], straight_stops[side], straight_sliders[side]))
      return 1;
    if (line_attacked(sq, t, diagonal_offsets[i], diagonal_stops[side], diagonal_sliders[side]))
      return 1;
  }
  // 3. Knights and the king.
  const int16_t knight = side == WHITE ? WHITE_KNIGHT : BLACK_KNIGHT;
  const int16_t king = side == WHITE ? WHITE_KING : BLACK_KING;
  for (int i = 0; i < 8; ++i)
    if (sq[t + knight_offsets[i]] == knight || sq[t + king_offsets[i]] == king) return 1;
  return 0;
}

}  // namespace

int square_attacked(const Board& board, int t, int side) {
  return cells_attacked(board.squares, t, side);
}

int king_in_check(const Board& board, int16_t from, int16_t to) {
  const int16_t* sq = board.squares;
  const int side = board.side_to_move;
  const int other = 1 - side;
  // 1. The king's square.
  const int16_t king = board.king_square[side];
  const int16_t piece = sq[from];
  const int16_t target = sq[to];
  // En passant: the pawn taken stands behind the target square and is lifted for the test, so
  // lines through its square open as well as lines through the from-square.
  const bool en_passant =
      (piece & PAWN_MASK) && target == EMPTY && file_table[from] != file_table[to];

  if (king != from && attack_count(board, other, king) == 0 && !en_passant) {
    // 4. The king stood safe and stays where it is: only a line from the king through the
    // emptied from-square can have opened.  The line is walked on the cells as the move leaves
    // them (from-square empty, the moved piece on the to-square), so the Board is not touched.
    const int files = file_table[from] - file_table[king];
    const int ranks = rank_table[from] - rank_table[king];
    int step;
    int16_t sliders;
    if (ranks == 0) {
      step = files > 0 ? 12 : -12;
      sliders = straight_sliders[other];
    } else if (files == 0) {
      step = ranks > 0 ? 1 : -1;
      sliders = straight_sliders[other];
    } else if (files == ranks || files == -ranks) {
      step = (files > 0 ? 12 : -12) + (ranks > 0 ? 1 : -1);
      sliders = diagonal_sliders[other];
    } else {
      return 0;  // the from-square shares no line with the king
    }
    // The first piece met on the line decides: a slider of that kind attacks the king.
    for (int c = king + step;; c += step) {
      if (c == to) return 0;
      const int16_t cell = c == from ? EMPTY : sq[c];
      if (cell != EMPTY) return (cell & sliders) ? 1 : 0;
    }
  }

  // 2. King moves, positions in check and en passant: the move made on a copy of the cells
  // only, the Board left as it is.
  int16_t cells[144];
  std::memcpy(cells, sq, sizeof cells);
  if (en_passant) cells[side == WHITE ? to - 1 : to + 1] = EMPTY;
  cells[to] = piece;
  cells[from] = EMPTY;
  // 3. The full test of the king's square.
  return cells_attacked(cells, king == from ? to : king, other);
}

int is_legal_move(Board& board, int16_t from, int16_t to) {
  // 1. Only a piece of the side to move can move.
  if (!(board.squares[from] & side_masks(board.side_to_move).own)) return 0;
  // 2. Every legal move of that one piece.
  empty_priority_lists(board);
  generator_state.current_from = from;
  generate_piece_moves(board);
  Move_elem* moves = join_priority_lists();
  // 3. The move must be among them.
  int result = 0;
  for (Move_elem* move = moves; move != nullptr; move = move->next)
    if (move->to == to) {
      result = king_in_check(board, from, to) == 0 ? 1 : 0;
      break;
    }
  // 4. Leave no record behind.
  free_move_list(moves);
  return result;
}
