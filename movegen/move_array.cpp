// The array generator: pseudo-legal moves piece by piece, each kept only when it leaves the own
// king safe.  The pins and checks found once per run decide for every piece that is not pinned
// (en passant aside): with the king not in check its moves are safe, in check only a capture of
// the one checking piece or a step between it and the king is; the king needs only the attack
// maps and the lines it is checked on.  The generator's own check test decides the rest.
#include "movegen/move_array.h"

#include <cstring>

#include "board/attacks.h"
#include "board/occupancy.h"
#include "movegen/generator.h"
#include "movegen/move_list.h"

namespace {

// What one generation run knows of the Board.
struct Generation {
  const Board& board;
  Move_array& list;
  int side;
  int16_t opponent;   // piece mask of the side not to move
  int16_t king;       // square of the side to move's king
  bool in_check;      // that king is attacked
  bool shortcut;      // the king stands on its square: `pinned` and `evasions` hold
  uint64_t pinned;    // bits (board/occupancy.h) of the own pieces pinned to the king
  uint64_t evasions;  // where a piece that is not pinned may move: every square out of check
  uint64_t shadows;   // in check, the squares next to the king that a checking line runs on to
  bool tactical;      // captures and promotions only
  bool checks;        // and, with `tactical`, quiet moves that give check directly
  int16_t victims;    // what a move may capture: the opponent's pieces; none in a quiet run
  uint64_t knight_checks = 0;    // with `checks`: where a knight would check the opponent's king
  uint64_t diagonal_checks = 0;  // where a bishop or queen would, along a diagonal
  uint64_t straight_checks = 0;  // where a rook or queen would, along a file or rank
};

// A quiet move that the run keeps: every one, or in a tactical run with checks a checking one.
bool quiet_wanted(const Generation& g, int16_t from, int16_t to) {
  return !g.tactical || (g.checks && gives_direct_check(g.board, from, to));
}

// The opponent's pieces that attack the king's square.
uint64_t checking_pieces(const Board& board, int side, int16_t king) {
  const int other = 1 - side;
  const int k = bit_of(king);
  const uint64_t enemy = board.side_pieces[other];
  const uint64_t occupied = board.side_pieces[WHITE] | board.side_pieces[BLACK];
  uint64_t checkers = occupancy_tables.knight[k] & board.knight_pieces & enemy;
  // A pawn of the opponent attacks the king from the squares a pawn of the side attacks from it.
  const int16_t pawn = other == WHITE ? WHITE_PAWN : BLACK_PAWN;
  for (uint64_t near = occupancy_tables.pawn[side][k] & enemy; near != 0; near &= near - 1)
    if (board.squares[square_of(__builtin_ctzll(near))] == pawn) checkers |= near & (0 - near);
  for (uint64_t sliders = ((occupancy_tables.lines[0][k] & board.diagonal_pieces) |
                           (occupancy_tables.lines[1][k] & board.straight_pieces)) &
                          enemy;
       sliders != 0; sliders &= sliders - 1) {
    const uint64_t x = sliders & (0 - sliders);
    if (nearest_in_line(occupied, k, occupancy_tables.direction_to[k][__builtin_ctzll(x)]) == x)
      checkers |= x;
  }
  return checkers;
}

// Where a piece that is not pinned may move with the king in check by `checkers` (at least one):
// onto the one checking piece or between it and the king; nowhere in a double check.
uint64_t evasion_squares(int16_t king, uint64_t checkers) {
  if (checkers & (checkers - 1)) return 0;
  const int k = bit_of(king), x = __builtin_ctzll(checkers);
  const int i = occupancy_tables.direction_to[k][x];
  if (i == 8) return checkers;  // a knight
  return occupancy_tables.ray[k][i] & ~occupancy_tables.ray[x][i];
}

// The squares next to the king that the lines of the checking sliders reach once the king has
// stepped off them: the king cannot escape along a line it is checked on.
uint64_t check_shadows(const Board& board, int16_t king, uint64_t checkers) {
  const int k = bit_of(king);
  uint64_t shadows = 0;
  for (uint64_t sliders = checkers & (board.diagonal_pieces | board.straight_pieces); sliders != 0;
       sliders &= sliders - 1) {
    const int x = __builtin_ctzll(sliders);
    const int i = occupancy_tables.direction_to[x][k];  // from the checking piece to the king
    if (i != 8) shadows |= occupancy_tables.ray[k][i] & occupancy_tables.king[k];
  }
  return shadows;
}

// The moves along each line from each square, nearest first, as they go into a list: a slider
// that needs no test of its own writes all of a line's and keeps as many as it reaches.
constexpr int LINE_ROOM = 7;  // squares a line can hold
struct Line_moves {
  Scored_move moves[64][8][LINE_ROOM];  // [square bit][line (board/occupancy.h)][distance - 1]
};
constexpr Line_moves make_line_moves() {
  Line_moves t{};
  for (int bit = 0; bit < 64; ++bit)
    for (int i = 0; i < 8; ++i) {
      const uint64_t ray = occupancy_tables.ray[bit][i];
      int n = 0;
      // Going out along a line of a positive direction the bit numbers rise, else they fall.
      for (int k = 0; k < 64; ++k) {
        const int b = line_directions[i] > 0 ? k : 63 - k;
        if (ray & (uint64_t(1) << b))
          t.moves[bit][i][n++] = {int16_t(occupancy_tables.square_of_bit[bit]),
                                  int16_t(occupancy_tables.square_of_bit[b]), 0};
      }
    }
  return t;
}
constexpr Line_moves line_moves = make_line_moves();
static_assert(MAX_MOVES >= 218 + LINE_ROOM,
              "a list must have room for a line written past its end");
// The lines must run in the order of the offsets, so that both ways give the moves in one order.
constexpr bool lines_follow_offsets() {
  for (int i = 0; i < 4; ++i)
    if (line_directions[i] != diagonal_offsets[i] || line_directions[i + 4] != straight_offsets[i])
      return false;
  return true;
}
static_assert(lines_follow_offsets(), "the occupancy lines must run in the order of the offsets");

void keep(Generation& g, int16_t from, int16_t to) {
  Scored_move& move = g.list.moves[g.list.count++];
  move.from = from;
  move.to = to;
  move.score = 0;
}

// A move other than en passant.
void add(Generation& g, int16_t from, int16_t to) {
  if (g.shortcut) {
    if (from == g.king) {
      // The target is safe exactly when the opponent does not attack it now and, in check, no
      // checking line runs on to it past the king's square.
      if (attack_count(g.board, 1 - g.side, to) != 0 || (g.shadows & square_bit(to))) return;
    } else if (g.pinned & square_bit(from)) {
      if (king_in_check(g.board, from, to)) return;
    } else if (!(g.evasions & square_bit(to))) {
      return;
    }
  } else if (from == g.king && !g.in_check) {
    if (attack_count(g.board, 1 - g.side, to) != 0) return;
  } else if (king_in_check(g.board, from, to)) {
    return;
  }
  keep(g, from, to);
}

// An en passant capture, which empties a second square: always the full test.
void add_en_passant(Generation& g, int16_t from, int16_t to) {
  if (!king_in_check(g.board, from, to)) keep(g, from, to);
}

void pawn_moves(Generation& g, int16_t p) {
  const int16_t* sq = g.board.squares;
  const int forward = g.side == WHITE ? 1 : -1;
  const int rank = rank_table[p];
  const int start = g.side == WHITE ? 2 : 7;
  const int last_but_one = g.side == WHITE ? 7 : 2;
  const int en_passant_rank = g.side == WHITE ? 5 : 4;
  // Steps ahead: in a tactical run only the one that promotes, in a quiet run every other one.
  if (sq[p + forward] == EMPTY) {
    if (rank == last_but_one ? g.victims != 0 : quiet_wanted(g, p, int16_t(p + forward)))
      add(g, p, int16_t(p + forward));
    if (rank == start && sq[p + 2 * forward] == EMPTY &&
        quiet_wanted(g, p, int16_t(p + 2 * forward)))
      add(g, p, int16_t(p + 2 * forward));
  }
  // Captures towards the a-file and the h-file.
  const int left = forward - 12, right = forward + 12;
  if (sq[p + left] & g.victims) add(g, p, int16_t(p + left));
  if (sq[p + right] & g.victims) add(g, p, int16_t(p + right));
  if (rank == en_passant_rank && g.victims != 0) {
    const int8_t* flags = g.board.en_passant[1 - g.side];
    const int file = file_table[p];
    if (flags[file - 1] && sq[p + left] == EMPTY) add_en_passant(g, p, int16_t(p + left));
    if (flags[file + 1] && sq[p + right] == EMPTY) add_en_passant(g, p, int16_t(p + right));
  }
}

// In a tactical run, a set holding every square from which a pawn of the side may have a move
// to keep: a capture, a promotion, an en passant capture, or with `checks` a step that checks.
// It may hold more (a pawn elsewhere gets the full look); a pawn outside it has no such move.
uint64_t tactical_pawn_squares(const Board& board, int side, bool checks) {
  // A white pawn on bit b takes on b + 9 and b - 7 (a file is 8 bits, a rank 1), a black one on
  // b - 9 and b + 7.  Bits that run over the end of a file only add squares.
  const uint64_t enemy = board.side_pieces[1 - side];
  constexpr uint64_t SEVENTH = 0x4040404040404040u, SECOND = 0x0202020202020202u;
  constexpr uint64_t FIFTH = 0x1010101010101010u, FOURTH = 0x0808080808080808u;
  uint64_t flags;
  std::memcpy(&flags, &board.en_passant[1 - side][1], sizeof flags);
  uint64_t squares;
  if (side == WHITE)
    squares = (enemy >> 9) | (enemy << 7) | SEVENTH | (flags != 0 ? FIFTH : 0);
  else
    squares = (enemy << 9) | (enemy >> 7) | SECOND | (flags != 0 ? FOURTH : 0);
  if (checks) {
    // The squares one and two steps behind those from which a pawn attacks the king.
    const uint64_t attacking = occupancy_tables.pawn[1 - side][bit_of(board.king_square[1 - side])];
    squares |=
        side == WHITE ? (attacking >> 1) | (attacking >> 2) : (attacking << 1) | (attacking << 2);
  }
  return squares;
}

// A knight that is not pinned, the king not in check: every step to an empty square or onto an
// opponent's piece is legal (in a tactical run a capture, or with checks a step that checks).
// Each is written and counted only when wanted, without a branch.
void free_knight_moves(Generation& g, int16_t from) {
  Scored_move* moves = g.list.moves;
  int count = g.list.count;
  const uint64_t quiet_targets = !g.tactical ? ~uint64_t(0) : g.checks ? g.knight_checks : 0;
  for (int i = 0; i < 8; ++i) {
    const int16_t to = int16_t(from + knight_offsets[i]);
    const int16_t target = g.board.squares[to];
    moves[count] = {from, to, 0};
    count += int(((target == EMPTY) & ((quiet_targets & square_bit(to)) != 0)) |
                 ((target & g.victims) != 0));
  }
  g.list.count = count;
}

// The king, not in check: a step to an empty square (not in a tactical run, where no king move
// checks) or onto an opponent's piece, where the opponent does not attack.  Written and counted
// as the knight's are.
void free_king_moves(Generation& g, int16_t from) {
  const uint8_t* theirs = g.board.attack_map[1 - g.side];
  Scored_move* moves = g.list.moves;
  int count = g.list.count;
  for (int i = 0; i < 8; ++i) {
    const int16_t to = int16_t(from + king_offsets[i]);
    const int16_t target = g.board.squares[to];
    moves[count] = {from, to, 0};
    const bool wanted = (!g.tactical & (target == EMPTY)) | ((target & g.victims) != 0);
    count += int(wanted & (entry_count(theirs[bit_of(to)]) == 0));
  }
  g.list.count = count;
}

void step_moves(Generation& g, int16_t from, const int* offsets) {
  for (int i = 0; i < 8; ++i) {
    const int16_t to = int16_t(from + offsets[i]);
    const int16_t target = g.board.squares[to];
    // A capture, or a step to an empty square (every one, or in a tactical run a checking one).
    const bool wanted =
        g.tactical ? (target & g.opponent) != 0 || (target == EMPTY && quiet_wanted(g, from, to))
                   : target == EMPTY || (target & g.victims) != 0;
    if (wanted) add(g, from, to);
  }
}

// A slider that is not pinned, the king not in check: each line's squares up to its first piece,
// that one too when it is the opponent's (not in a quiet run), all legal.  The occupancy bits
// say how many.
void free_slider_moves(Generation& g, int16_t from, int first_line) {
  const uint64_t occupied = g.board.side_pieces[WHITE] | g.board.side_pieces[BLACK];
  const uint64_t own = g.victims != 0 ? g.board.side_pieces[g.side] : occupied;
  const int bit = bit_of(from);
  for (int i = first_line; i < first_line + 4; ++i) {
    std::memcpy(&g.list.moves[g.list.count], line_moves.moves[bit][i],
                sizeof line_moves.moves[0][0]);
    g.list.count += bit_count(line_to_first(occupied, bit, i) & ~own);
  }
}

// The same in a tactical run with checks: on each line the squares before its first piece from
// which the slider would check, nearest first, then the capture of that piece when it is the
// opponent's.  `checking` holds where this slider checks from.
void free_slider_tactics(Generation& g, int16_t from, int first_line, uint64_t checking) {
  const uint64_t occupied = g.board.side_pieces[WHITE] | g.board.side_pieces[BLACK];
  const uint64_t enemy = g.board.side_pieces[1 - g.side];
  const int bit = bit_of(from);
  for (int i = first_line; i < first_line + 4; ++i) {
    const uint64_t reach = line_to_first(occupied, bit, i);
    for (uint64_t quiet = reach & checking & ~occupied; quiet != 0;) {
      const int b = nearest_bit(quiet, i);
      keep(g, from, int16_t(square_of(b)));
      quiet &= ~(uint64_t(1) << b);
    }
    // The nearest piece, or bit 63 for an empty line (written, never counted).
    const uint64_t nearest = reach & occupied;
    Scored_move& move = g.list.moves[g.list.count];
    move = {from, int16_t(square_of(__builtin_ctzll(nearest | (uint64_t(1) << 63)))), 0};
    g.list.count += int((nearest & enemy) != 0);
  }
}

// The same without checks: the captures only, on each line the one of its first piece when that
// is the opponent's.  `reach` holds the squares the slider reaches along the four lines.
void free_slider_captures(Generation& g, int16_t from, int first_line, uint64_t reach) {
  const uint64_t captures = reach & g.board.side_pieces[1 - g.side];
  const int bit = bit_of(from);
  for (int i = first_line; i < first_line + 4; ++i) {
    // The capture on the line, or bit 63 for none (written, never counted).
    const uint64_t capture = captures & occupancy_tables.ray[bit][i];
    Scored_move& move = g.list.moves[g.list.count];
    move = {from, int16_t(square_of(__builtin_ctzll(capture | (uint64_t(1) << 63)))), 0};
    g.list.count += int(capture != 0);
  }
}

void slide_moves(Generation& g, int16_t from, const int* offsets) {
  for (int i = 0; i < 4; ++i) {
    const int d = offsets[i];
    int to = from + d;
    for (; g.board.squares[to] == EMPTY; to += d)
      if (quiet_wanted(g, from, int16_t(to))) add(g, from, int16_t(to));
    if (g.board.squares[to] & g.victims) add(g, from, int16_t(to));
  }
}

// Castling: the rights guarantee king and rook at home; the king's path must be free and
// neither its square nor the two it crosses or reaches may be attacked.
void castling_moves(Generation& g) {
  const Board& board = g.board;
  const int16_t* sq = board.squares;
  const int16_t home = g.side == WHITE ? E1 : E8;
  if (g.in_check || g.king != home) return;
  const auto safe = [&](int square) { return attack_count(board, 1 - g.side, square) == 0; };
  if (board.can_castle[g.side][QUEEN_SIDE] && sq[home - 36] == EMPTY && sq[home - 24] == EMPTY &&
      sq[home - 12] == EMPTY && safe(home - 12) && safe(home - 24))
    add(g, home, int16_t(home - 24));
  if (board.can_castle[g.side][KING_SIDE] && sq[home + 12] == EMPTY && sq[home + 24] == EMPTY &&
      safe(home + 12) && safe(home + 24))
    add(g, home, int16_t(home + 24));
}

// One run: every legal move, the tactical ones (with `checks` also quiet checks) or the quiet
// ones, which are appended to the list.
enum class Run : uint8_t { ALL, TACTICAL, QUIET };
void generate(const Board& board, Move_array& list, Run run, bool checks) {
  const bool tactical = run == Run::TACTICAL;
  const int side = board.side_to_move;
  const int16_t king = board.king_square[side];
  const bool checked = in_check(board) != 0;
  // The shortcut needs the king on its square (a position set up without one has none); in
  // check, the checks found must be all the attacks on it (a king next to the other, in a
  // position set up so, is left to the full test).
  bool shortcut = board.squares[king] == (side == WHITE ? WHITE_KING : BLACK_KING);
  uint64_t evasions = ~uint64_t(0), shadows = 0;
  if (shortcut && checked) {
    const int16_t their_king = board.king_square[1 - side];
    const bool kings_touch = (occupancy_tables.king[bit_of(king)] & square_bit(their_king)) &&
                             board.squares[their_king] == (side == WHITE ? BLACK_KING : WHITE_KING);
    const uint64_t checkers = checking_pieces(board, side, king);
    shortcut = checkers != 0 && !kings_touch;
    if (shortcut) {
      evasions = evasion_squares(king, checkers);
      shadows = check_shadows(board, king, checkers);
    }
  }
  const int16_t opponent = side_masks(side).opponent;
  Generation g{board,
               list,
               side,
               opponent,
               king,
               checked,
               shortcut,
               shortcut ? pinned_pieces(board, side, king) : 0,
               evasions,
               shadows,
               tactical,
               checks,
               run == Run::QUIET ? int16_t(0) : opponent};
  if (run != Run::QUIET) list.count = 0;
  // Not in check, every move of a piece that is not pinned (the king's aside) is legal.
  const bool free_run = shortcut && !checked;
  if (free_run && checks) {
    // A quiet move checks directly when it lands where the piece would attack the king from; the
    // piece's own square never lies between (it would be checking the king already).
    const int their_king = bit_of(board.king_square[1 - side]);
    const uint64_t occupied = board.side_pieces[WHITE] | board.side_pieces[BLACK];
    g.knight_checks = occupancy_tables.knight[their_king];
    g.diagonal_checks = diagonal_reach(occupied, their_king);
    g.straight_checks = straight_reach(occupied, their_king);
  }
  // Most pawns have no tactical move at all.
  const uint64_t pawn_squares =
      tactical ? tactical_pawn_squares(board, side, checks) : ~uint64_t(0);
  for (const int16_t* at = board.piece_locations[side]; *at != 0; ++at) {
    const int16_t from = *at;
    const int16_t piece = board.squares[from];
    if (free_run && !(g.pinned & square_bit(from)) && !(piece & (PAWN_MASK | KING_MASK))) {
      if (piece & KNIGHT_MASK) {
        free_knight_moves(g, from);
      } else if (!tactical) {
        if (piece & (BISHOP_MASK | QUEEN_MASK)) free_slider_moves(g, from, 0);
        if (piece & (ROOK_MASK | QUEEN_MASK)) free_slider_moves(g, from, 4);
      } else if (!checks) {
        const uint64_t occupied = board.side_pieces[WHITE] | board.side_pieces[BLACK];
        const int bit = bit_of(from);
        if (piece & (BISHOP_MASK | QUEEN_MASK))
          free_slider_captures(g, from, 0, diagonal_reach(occupied, bit));
        if (piece & (ROOK_MASK | QUEEN_MASK))
          free_slider_captures(g, from, 4, straight_reach(occupied, bit));
      } else {
        // A queen checks from either kind of line, whichever line it moves along.
        const uint64_t checking = (piece & QUEEN_MASK)    ? g.diagonal_checks | g.straight_checks
                                  : (piece & BISHOP_MASK) ? g.diagonal_checks
                                                          : g.straight_checks;
        if (piece & (BISHOP_MASK | QUEEN_MASK)) free_slider_tactics(g, from, 0, checking);
        if (piece & (ROOK_MASK | QUEEN_MASK)) free_slider_tactics(g, from, 4, checking);
      }
    } else if (free_run && from == king) {
      free_king_moves(g, from);
    } else if (piece & PAWN_MASK) {
      if (pawn_squares & square_bit(from)) pawn_moves(g, from);
    } else if (piece & KNIGHT_MASK)
      step_moves(g, from, knight_offsets);
    else if (piece & BISHOP_MASK)
      slide_moves(g, from, diagonal_offsets);
    else if (piece & ROOK_MASK)
      slide_moves(g, from, straight_offsets);
    else if (piece & QUEEN_MASK) {
      slide_moves(g, from, diagonal_offsets);
      slide_moves(g, from, straight_offsets);
    } else if (piece & KING_MASK)
      step_moves(g, from, king_offsets);
  }
  if (!tactical) castling_moves(g);
}

}  // namespace

void generate_legal_moves(const Board& board, Move_array& list) {
  generate(board, list, Run::ALL, false);
}
void generate_tactical_moves(const Board& board, Move_array& list, bool checks) {
  generate(board, list, Run::TACTICAL, checks);
}
void generate_quiet_moves(const Board& board, Move_array& list) {
  generate(board, list, Run::QUIET, false);
}

bool is_legal_array_move(const Board& board, int16_t from, int16_t to) {
  // 1. Two playing squares, a piece of the side to move on the first and none of its own on the
  // second.
  if (from < 0 || from >= 144 || to < 0 || to >= 144 || file_table[from] == 0 ||
      file_table[to] == 0)
    return false;
  const int side = board.side_to_move;
  const int16_t* sq = board.squares;
  const Side_masks masks = side_masks(side);
  const int16_t piece = sq[from];
  const int16_t target = sq[to];
  if (!(piece & masks.own) || (target & masks.own) || (target & KING_MASK)) return false;
  const int d = to - from;
  // 2. The piece's own way of moving.
  if (piece & PAWN_MASK) {
    const int forward = side == WHITE ? 1 : -1;
    const int rank = rank_table[from];
    if (d == forward) {
      if (target != EMPTY) return false;
    } else if (d == 2 * forward) {
      if (rank != (side == WHITE ? 2 : 7) || sq[from + forward] != EMPTY || target != EMPTY)
        return false;
    } else if (d == forward - 12 || d == forward + 12) {
      // A capture, or en passant behind a pawn that has just made its double step.
      if (target == EMPTY &&
          (rank != (side == WHITE ? 5 : 4) || !board.en_passant[1 - side][file_table[to]]))
        return false;
    } else {
      return false;
    }
  } else if (piece & KNIGHT_MASK) {
    bool step = false;
    for (const int offset : knight_offsets) step |= d == offset;
    if (!step) return false;
  } else if (piece & KING_MASK) {
    bool step = false;
    for (const int offset : king_offsets) step |= d == offset;
    if (!step) {
      // Castling, as castling_moves allows it: the king's path is free and safe.
      const int16_t home = side == WHITE ? E1 : E8;
      if (from != home || in_check(board)) return false;
      const auto safe = [&](int square) { return attack_count(board, 1 - side, square) == 0; };
      if (to == home - 24)
        return board.can_castle[side][QUEEN_SIDE] && sq[home - 36] == EMPTY &&
               sq[home - 24] == EMPTY && sq[home - 12] == EMPTY && safe(home - 12) &&
               safe(home - 24);
      if (to == home + 24)
        return board.can_castle[side][KING_SIDE] && sq[home + 12] == EMPTY &&
               sq[home + 24] == EMPTY && safe(home + 12) && safe(home + 24);
      return false;
    }
  } else {
    // A slider: along a line of its kind, over empty squares only.
    const int i = occupancy_tables.direction_to[bit_of(from)][bit_of(to)];
    if (i == 8) return false;
    const int16_t line_mask =
        i < 4 ? int16_t(BISHOP_MASK | QUEEN_MASK) : int16_t(ROOK_MASK | QUEEN_MASK);
    if (!(piece & line_mask)) return false;
    for (int c = from + line_directions[i]; c != to; c += line_directions[i])
      if (sq[c] != EMPTY) return false;
  }
  // 3. The own king is not left attacked.
  return king_in_check(board, from, to) == 0;
}
