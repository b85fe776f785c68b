// Static evaluation.  Every term is summed from the view of the side to move and the total is
// negated at the end when the caller asked for the other side.  The function reads only data that
// make_move keeps up to date in the Board and allocates nothing: the captures it weighs live in a
// small fixed array on the stack.  Each numbered step below is one helper; the piece terms of
// step 5 are counted from their owner's view and turned to the side to move's by the caller.
#include "eval/evaluate.h"

#include "board/occupancy.h"
#include "board/piece_values.h"
#include "board/squares.h"

thread_local constinit int64_t positions_evaluated = 0;  // this thread's calls in the move

namespace {

// A capture the side to move can make: the square of the opponent's piece and what it gains.
struct Target {
  int16_t square;  // square of the opponent's piece
  int32_t gain;    // points won by the capture, after the expected recapture
};

// Room for one target per square a piece list can hold (16 when a side has no king).
constexpr int MAX_TARGETS = 16;

// The two worst threats against the side to move, gathered by the pass over the pieces (step 5).
struct Threats {
  int32_t loss1 = 0, loss2 = 0;      // largest and second largest threat to the side to move
  int16_t killer1 = 0, killer2 = 0;  // the attacking piece codes of those two threats
};

// The squares d4, d5, e4, e5 whose control is rewarded.
constexpr int16_t centre_squares[4] = {65, 66, 77, 78};

// 2. Centre control: every attack on d4, d5, e4, e5 is worth 4.
int32_t centre_control(const Board& board, int me, int op) {
  int32_t score = 0;
  for (int16_t q : centre_squares) {
    const int bit = occupancy_tables.bit_of_square[q];
    score +=
        4 * entry_count(board.attack_map[me][bit]) - 4 * entry_count(board.attack_map[op][bit]);
  }
  return score;
}

// 3. Castling term of one side: a castled king is best, a right still held is worth a little.
int32_t castling_term(const Board& board, int side) {
  if (board.castled[side]) return 70;
  if (board.can_castle[side][QUEEN_SIDE] || board.can_castle[side][KING_SIDE]) return 20;
  return 0;
}

// 4. Material, with a bonus for the side ahead that grows as the side behind runs short.
int32_t material_term(const Board& board, int me, int op) {
  const int32_t mine = board.total_piece_value[me];
  const int32_t theirs = board.total_piece_value[op];
  int32_t score = mine - theirs;
  if (mine > theirs)
    score += ((mine - theirs) * (4050 - theirs)) >> 12;
  else
    score -= ((theirs - mine) * (4050 - mine)) >> 12;
  return score;
}

// 1 and 4. The pawn files (kept from White's view) and the material, from the view of `me`.
int32_t material_and_pawn_files(const Board& board, int me, int op) {
  return ((me == WHITE) ? board.pawn_structure_value : -board.pawn_structure_value) +
         material_term(board, me, op);
}

// True when every square strictly between `from` and `to`, two squares on one line, is empty.
bool clear_between(const Board& board, int from, int to) {
  const int a = bit_of(from), b = bit_of(to);
  const int i = occupancy_tables.direction_to[a][b];
  const uint64_t between =
      occupancy_tables.ray[a][i] & ~occupancy_tables.ray[b][i] & ~(uint64_t(1) << b);
  return (between & (board.side_pieces[WHITE] | board.side_pieces[BLACK])) == 0;
}

// 5a. Two rooks guarding each other: on one file, or on one rank, with nothing between.
int32_t rook_pair_term(const Board& board, int16_t first, int16_t q) {
  if (file_table[first] == file_table[q]) return clear_between(board, first, q) ? 30 : 0;
  if (rank_table[first] == rank_table[q]) return clear_between(board, first, q) ? 15 : 0;
  return 0;
}

// 5a. Rooks: open and half-open files, and each rook guarding the owner's first rook in the piece
// list.  With two rooks either may be the first, so only a third one needs the list.
int32_t rook_terms(const Board& board, int owner, uint64_t rooks) {
  int32_t score = 0;
  for (uint64_t left = rooks; left != 0; left &= left - 1) {
    const int file = file_table[square_of(__builtin_ctzll(left))];
    if (board.pawn_structure[owner][file] == 0)
      score += board.pawn_structure[1 - owner][file] == 0 ? 30 : 25;
  }
  if ((rooks & (rooks - 1)) == 0) return score;
  const uint64_t others = rooks & (rooks - 1);
  if ((others & (others - 1)) == 0)
    return score + rook_pair_term(board, int16_t(square_of(__builtin_ctzll(rooks))),
                                  int16_t(square_of(__builtin_ctzll(others))));
  int16_t first = 0;
  for (const int16_t* at = board.piece_locations[owner]; *at != 0; ++at) {
    if (!(rooks & square_bit(*at))) continue;
    if (first == 0)
      first = *at;
    else
      score += rook_pair_term(board, first, *at);
  }
  return score;
}

// 5b. Bishops: mobility along the diagonals, counting a capture of an enemy piece, and a penalty
// for a bishop still on its home square.
int32_t bishop_term(const Board& board, int owner, int16_t q, int bit, int16_t piece) {
  // Each diagonal up to and including its first piece, less that piece when it is the owner's.
  const uint64_t reach = diagonal_reach(board.side_pieces[WHITE] | board.side_pieces[BLACK], bit) &
                         ~board.side_pieces[owner];
  int32_t score = 4 * bit_count(reach);
  if (piece == WHITE_BISHOP && (q == C1 || q == F1)) score -= 20;
  if (piece == BLACK_BISHOP && (q == C8 || q == F8)) score -= 20;
  return score;
}

// True when no enemy pawn can ever drive the knight off: starting on the two neighbouring files
// one rank ahead, walk forward until both cells are off the board, looking for enemy pawns.
bool knight_outpost_safe(const Board& board, int left, int right, int step, int16_t enemy_pawn) {
  while (!(board.squares[left] == BORDER && board.squares[right] == BORDER)) {
    if (board.squares[left] == enemy_pawn || board.squares[right] == enemy_pawn) return false;
    left += step;
    right += step;
  }
  return true;
}

// 5c. Knights: a bonus for one with an enemy pawn one or two squares in front of it and no enemy
// pawn ahead on a neighbouring file to drive it away; a penalty for one at home.
int32_t knight_term(const Board& board, int16_t q, int16_t piece) {
  int32_t score = 0;
  if (piece == WHITE_KNIGHT) {
    if (board.squares[q + 1] == BLACK_PAWN || board.squares[q + 2] == BLACK_PAWN) {
      if (knight_outpost_safe(board, q - 11, q + 13, +1, BLACK_PAWN)) score += 50;
    }
    if (q == B1 || q == G1) score -= 20;
  } else {
    if (board.squares[q - 1] == WHITE_PAWN || board.squares[q - 2] == WHITE_PAWN) {
      if (knight_outpost_safe(board, q - 13, q + 11, -1, WHITE_PAWN)) score += 50;
    }
    if (q == B8 || q == G8) score -= 20;
  }
  return score;
}

// 5d. Exchanges on the square of an opponent's piece: pressure on it, and perhaps a capture worth
// making, added to the `count` targets listed.  Each map entry is read where it is needed.
int32_t capture_term(const Board& board, int me, int op, int16_t q, int16_t piece, int bit,
                     Target* targets, int& count) {
  const uint8_t mine_entry = board.attack_map[me][bit];
  const int32_t mine_on_q = entry_count(mine_entry);
  if (mine_on_q == 0) return 0;
  const uint8_t theirs_entry = board.attack_map[op][bit];
  const int32_t theirs_on_q = entry_count(theirs_entry);
  bool pays = false;  // whether the capture is worth listing
  int32_t gain = 0;
  if (theirs_on_q == 0) {
    pays = true;
    gain = piece_value(board, q);
  } else {
    const int32_t v = piece_worth(piece);
    const int32_t a = entry_worth(mine_entry);
    const int32_t d = entry_worth(theirs_entry);
    if (mine_on_q > theirs_on_q) {
      // More attackers than defenders: the exchange goes on while it pays.
      if (a < v + d) {
        pays = true;
        gain = (d < a) ? v - a + d : v;
      }
    } else if (a < v) {
      // As many defenders: take once and lose the attacker.
      pays = true;
      gain = v - a;
    }
  }
  if (pays && count < MAX_TARGETS) targets[count++] = {q, gain};
  return 4 * mine_on_q;
}

// 5d. Exchanges on the square of a piece of the side to move: pressure against it, and perhaps a
// threat, kept in `threats` when it is one of the two largest.
int32_t threat_term(const Board& board, int me, int op, int16_t piece, int bit, Threats& threats) {
  const uint8_t theirs_entry = board.attack_map[op][bit];
  // Kinds 6 and 7 name no attacker.
  if ((theirs_entry & ATTACK_KIND_MASK) < 6) {
    const int32_t v = piece_worth(piece);
    const int32_t t = entry_worth(theirs_entry);
    int32_t loss = 0;
    if (entry_count(board.attack_map[me][bit]) == 0)
      loss = v;
    else if (t < v)
      loss = v - t;
    if (loss > threats.loss1) {
      threats.loss2 = threats.loss1;
      threats.killer2 = threats.killer1;
      threats.loss1 = loss;
      threats.killer1 = entry_attacker(op, theirs_entry);
    } else if (loss > threats.loss2) {
      threats.loss2 = loss;
      threats.killer2 = entry_attacker(op, theirs_entry);
    }
  }
  return -4 * entry_count(theirs_entry);
}

// 5e. King safety: the attacks of `watcher` on the squares around a king (the squares a king
// reaches from square bit `bit`).
int32_t attacks_around_king(const Board& board, int watcher, int bit) {
  const uint8_t* map = board.attack_map[watcher];
  int32_t around = 0;
  for (uint64_t near = occupancy_tables.king[bit]; near != 0; near &= near - 1)
    around += entry_count(map[__builtin_ctzll(near)]);
  return around;
}

// 5a-c. The terms of the owner's rooks, bishops and knights, from the owner's view (pawns, queens
// and kings have none here; the pawns' files are scored in step 1).  Only the rooks depend on
// the order of the piece list.
int32_t own_piece_terms(const Board& board, int owner) {
  const uint64_t own = board.side_pieces[owner];
  int32_t score = rook_terms(board, owner, board.straight_pieces & ~board.diagonal_pieces & own);
  const int16_t bishop = owner == WHITE ? WHITE_BISHOP : BLACK_BISHOP;
  for (uint64_t bishops = board.diagonal_pieces & ~board.straight_pieces & own; bishops != 0;
       bishops &= bishops - 1) {
    const int bit = __builtin_ctzll(bishops);
    score += bishop_term(board, owner, int16_t(square_of(bit)), bit, bishop);
  }
  const int16_t knight = owner == WHITE ? WHITE_KNIGHT : BLACK_KNIGHT;
  for (uint64_t knights = board.knight_pieces & own; knights != 0; knights &= knights - 1)
    score += knight_term(board, int16_t(square_of(__builtin_ctzll(knights))), knight);
  return score;
}

// 5. The piece terms over both piece lists, each in its own order: the side to move's pieces with
// the two worst threats against them, then the opponent's with the captures the side to move has.
// The terms of the two sides are independent, so the order of the sides does not matter.
int32_t piece_terms(const Board& board, int me, int op, Target* targets, int& target_count,
                    Threats& threats) {
  int32_t score = own_piece_terms(board, me) - own_piece_terms(board, op);
  for (const int16_t* at = board.piece_locations[me]; *at != 0; ++at) {
    const int16_t q = *at;
    const int16_t piece = board.squares[q];
    const int bit = bit_of(q);
    if (piece & KING_MASK)
      score -= 8 * attacks_around_king(board, op, bit);
    else
      score += threat_term(board, me, op, piece, bit, threats);
  }
  for (const int16_t* at = board.piece_locations[op]; *at != 0; ++at) {
    const int16_t q = *at;
    const int16_t piece = board.squares[q];
    const int bit = bit_of(q);
    if (piece & KING_MASK)
      score += 8 * attacks_around_king(board, me, bit);
    else
      score += capture_term(board, me, op, q, piece, bit, targets, target_count);
  }
  return score;
}

// 6. Sort the targets by gain, largest first.  An entry moves up only past a strictly smaller
// gain, which decides the order of equal gains.
void sort_targets(Target* targets, int target_count) {
  for (int i = 0; i + 1 < target_count; ++i)
    for (int j = i + 1; j < target_count; ++j)
      if (targets[j].gain > targets[i].gain) {
        const Target swap = targets[i];
        targets[i] = targets[j];
        targets[j] = swap;
      }
}

// 7. Weigh the captures against the threats.  The side to move can parry one threat, so only the
// second counts; but when one enemy piece makes both threats (a fork) and capturing that piece
// is possible, the capture is all that counts.
int32_t exchange_term(const Board& board, const Target* targets, int target_count,
                      const Threats& threats) {
  const int16_t killer = threats.killer1;
  if (threats.loss2 > 0 && killer == threats.killer2 &&
      (target_count == 0 || targets[0].gain <= threats.loss1 ||
       board.squares[targets[0].square] == killer)) {
    for (int i = 0; i < target_count; ++i)
      if (board.squares[targets[i].square] == killer) return targets[i].gain;
  }
  int32_t score = -threats.loss2;
  if (target_count > 0) {
    score += targets[0].gain;
    for (int i = 1; i < target_count; ++i) score += targets[i].gain >> 1;
  }
  return score;
}

}  // namespace

int32_t evaluate_position(const Board& board, int side) {
  const int me = board.side_to_move;
  const int op = 1 - me;

  // 1. Count the call; the pawn files and the material (steps 1 and 4) come first.
  ++positions_evaluated;
  int32_t score = material_and_pawn_files(board, me, op);

  score += centre_control(board, me, op);
  score += castling_term(board, me) - castling_term(board, op);
  Target targets[MAX_TARGETS];
  int target_count = 0;
  Threats threats;
  score += piece_terms(board, me, op, targets, target_count, threats);
  sort_targets(targets, target_count);
  score += exchange_term(board, targets, target_count, threats);

  // 8. Turn the value round when the other side was asked.
  return (side == me) ? score : -score;
}
