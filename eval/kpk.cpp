// The king and pawn against king ending by retrograde analysis.  Positions are grouped by the
// white king's and the pawn's squares; each group is a set of 64 bits, one per square of the
// black king, so that a black king move is a shift of the whole set and a white move an OR of
// sets.  Only pawns on files a to d are stored: a pawn on e to h is the same ending with the files
// mirrored.  A pawn's positions lead only to its own and to those of the pawn one or two ranks
// further (a captured pawn is a draw), so the pawn squares are solved from the seventh rank
// down, each by passes over its 64 white king squares until nothing changes: a White-to-move
// position is won when one move reaches a won position, a Black-to-move position when Black has
// a move and every move reaches one.
#include "eval/kpk.h"

#include <cstdint>

#include "board/occupancy.h"

namespace {

constexpr int PAWN_SQUARES = 24;                  // files a to d, ranks 2 to 7
constexpr uint64_t RANK_1 = 0x0101010101010101u;  // the bits of the first rank
constexpr uint64_t RANK_8 = RANK_1 << 7;          // the bits of the eighth rank

// Index of a pawn square of files a to d, ranks 2 to 7, in the table.
constexpr int pawn_index(int pawn) { return (pawn >> 3) * 6 + (pawn & 7) - 1; }
constexpr int pawn_of_index(int index) { return (index / 6) * 8 + index % 6 + 1; }

constexpr uint64_t bit(int square) { return uint64_t(1) << square; }
inline uint64_t king_steps(int square) { return occupancy_tables.king[square]; }
inline uint64_t pawn_attacks(int pawn) { return occupancy_tables.pawn[0][pawn]; }

// The squares next to some square of the set (a king step from it).
constexpr uint64_t next_to(uint64_t set) {
  const uint64_t up = (set << 1) & ~RANK_1, down = (set >> 1) & ~RANK_8;
  const uint64_t column = set | up | down;
  return up | down | (column << 8) | (column >> 8);
}

// The black king's squares where the pawn of `pawn` (seventh rank) promotes and wins at once
// with White to move: the eighth-rank square is free, the queen there cannot be taken (the black
// king is not next to it, or the white king defends it), and Black is then not stalemated.
uint64_t promotion_wins(int king, int pawn) {
  const int queen = pawn + 1;
  if (queen == king) return 0;
  const uint64_t occupied = bit(king);  // the black king does not hide a square behind it
  const uint64_t reach = diagonal_reach(occupied, queen) | straight_reach(occupied, queen);
  const bool defended = (king_steps(king) & bit(queen)) != 0;
  uint64_t wins = 0;
  for (int weak = 0; weak < 64; ++weak) {
    if (weak == queen) continue;
    if (!defended && (king_steps(queen) & bit(weak))) continue;
    const uint64_t moves = king_steps(weak) & ~(bit(king) | king_steps(king) | reach | bit(queen));
    if (moves != 0 || (reach & bit(weak))) wins |= bit(weak);
  }
  return wins;
}

struct Kpk_table {
  // [0 White to move, 1 Black to move][white king][pawn index]: the black king's squares where
  // White wins; 0 for every illegal position.
  uint64_t win[2][64][PAWN_SQUARES] = {};

  Kpk_table() {
    for (int index = PAWN_SQUARES - 1; index >= 0; --index) {
      // Within a file a higher index is a higher rank, so the pawn's steps are solved already.
      const int pawn = pawn_of_index(index);
      const int rank = pawn & 7;  // 1 to 6: ranks 2 to 7
      uint64_t white_legal[64], black_legal[64], black_moves[64], finished[64];
      for (int king = 0; king < 64; ++king) {
        const uint64_t taken = bit(king) | king_steps(king) | bit(pawn);
        const bool on_pawn = king == pawn;
        // White to move: Black is not in check; Black to move: the kings do not touch.
        white_legal[king] = on_pawn ? 0 : ~(taken | pawn_attacks(pawn));
        black_legal[king] = on_pawn ? 0 : ~taken;
        // The black king's targets; the pawn's square when no king defends it (a draw at once).
        black_moves[king] =
            ~(taken | pawn_attacks(pawn)) | ((king_steps(king) & bit(pawn)) ? 0 : bit(pawn));
        // The wins of White's pawn move, fixed before the passes.
        uint64_t push = 0;
        if (!on_pawn && pawn + 1 != king) {
          if (rank == 6) {
            push = promotion_wins(king, pawn);
          } else {
            push = win[1][king][index + 1];
            if (rank == 1 && pawn + 2 != king) push |= win[1][king][index + 2] & ~bit(pawn + 1);
          }
        }
        finished[king] = push & white_legal[king];
      }
      for (bool changed = true; changed;) {
        changed = false;
        for (int king = 0; king < 64; ++king) {
          uint64_t white = finished[king];
          for (uint64_t steps = king_steps(king) & ~bit(pawn); steps; steps &= steps - 1)
            white |= win[1][__builtin_ctzll(steps)][index];
          white &= white_legal[king];
          // A Black move that escapes: a target square not won with White to move (the pawn's
          // square among them, as it is never won).  Won for White: no escape, and Black has a
          // move or is in check (checkmate).
          const uint64_t escapes = black_moves[king] & ~white;
          const uint64_t black = black_legal[king] & ~next_to(escapes) &
                                 (next_to(black_moves[king]) | pawn_attacks(pawn));
          changed |= white != win[0][king][index] || black != win[1][king][index];
          win[0][king][index] = white;
          win[1][king][index] = black;
        }
      }
    }
  }
};

const Kpk_table& table() {
  static const Kpk_table made;  // made once, by the first thread to get here
  return made;
}

}  // namespace

void kpk_init() { table(); }

bool kpk_win(int strong_king, int pawn, int weak_king, bool strong_to_move) {
  if (((strong_king | pawn | weak_king) & ~63) != 0) return false;
  if ((pawn & 7) == 0 || (pawn & 7) == 7) return false;
  if (pawn >= 32) {  // files e to h: the mirrored position of files d to a
    strong_king ^= 56;
    pawn ^= 56;
    weak_king ^= 56;
  }
  return (table().win[strong_to_move ? 0 : 1][strong_king][pawn_index(pawn)] >> weak_king) & 1;
}
