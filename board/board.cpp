// The Board record: initial position, piece lists, the from-scratch rebuild and the board pool.
#include "board/board.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "board/attacks.h"
#include "board/piece_values.h"
#include "board/platform.h"
#include "board/pool.h"
#include "board/zobrist.h"

namespace {

thread_local constinit Board* board_pool = nullptr;  // this thread's free records, via next_free
Board*& board_pool_list() { return board_pool; }

// A thread whose pool ran dry takes up to 8 records from the shared reserve.
using Board_pool = Pool<Board, &Board::next_free, board_pool_list, 8>;

// The 64 playing squares in square order: files a to h, ranks 1 to 8 within each file.
template <typename F>
void for_each_square(F&& visit) {
  for (int file = 1; file <= 8; ++file)
    for (int rank = 1; rank <= 8; ++rank) visit(make_square(file, rank));
}

}  // namespace

void out_of_memory() {
  std::fflush(stdout);
  std::fputs("Out of memory.\n", stderr);
  end_program(3);
}

void set_initial_position(Board& board) {
  static constexpr int16_t white_back_rank[8] = {WHITE_ROOK,   WHITE_KNIGHT, WHITE_BISHOP,
                                                 WHITE_QUEEN,  WHITE_KING,   WHITE_BISHOP,
                                                 WHITE_KNIGHT, WHITE_ROOK};
  board.side_to_move = WHITE;
  for (int16_t& cell : board.squares) cell = BORDER;
  for (int file = 1; file <= 8; ++file) {
    board.squares[make_square(file, 1)] = white_back_rank[file - 1];
    board.squares[make_square(file, 8)] = int16_t(white_back_rank[file - 1] << 6);
    board.squares[make_square(file, 2)] = WHITE_PAWN;
    for (int rank = 3; rank <= 6; ++rank) board.squares[make_square(file, rank)] = EMPTY;
    board.squares[make_square(file, 7)] = BLACK_PAWN;
  }
  for (int side = 0; side < 2; ++side) {
    board.can_castle[side][QUEEN_SIDE] = 1;
    board.can_castle[side][KING_SIDE] = 1;
    board.castled[side] = 0;
    for (int8_t& flag : board.en_passant[side]) flag = 0;
  }
  board.king_square[WHITE] = E1;
  board.king_square[BLACK] = E8;
  board.two_rep_list = nullptr;
  fill_piece_locations(board);
  rebuild_board_state(board);
  board.hash_board.load_hash_board(board);
#ifdef KESTRAN_CHECK_BOARD
  assert(board_is_consistent(board));
#endif
}

void fill_piece_locations(Board& board) {
  // Kinds in list order: bishops, knights, queens, rooks, pawns, king (white codes).
  static constexpr int16_t kinds[6] = {WHITE_BISHOP, WHITE_KNIGHT, WHITE_QUEEN,
                                       WHITE_ROOK,   WHITE_PAWN,   WHITE_KING};
  int count[2] = {0, 0};
  for (int16_t kind : kinds) {
    const int16_t black_kind = int16_t(kind << 6);
    for_each_square([&](int square) {
      const int16_t piece = board.squares[square];
      // A list holds at most 16 squares; the set-up refuses positions that would need more.
      if (piece == kind && count[WHITE] < 16)
        board.piece_locations[WHITE][count[WHITE]++] = int16_t(square);
      else if (piece == black_kind && count[BLACK] < 16)
        board.piece_locations[BLACK][count[BLACK]++] = int16_t(square);
    });
  }
  board.piece_locations[WHITE][count[WHITE]] = 0;
  board.piece_locations[BLACK][count[BLACK]] = 0;
}

void find_king_squares(Board& board) {
  for_each_square([&](int square) {
    if (board.squares[square] == WHITE_KING) board.king_square[WHITE] = int16_t(square);
    if (board.squares[square] == BLACK_KING) board.king_square[BLACK] = int16_t(square);
  });
}

namespace {

template <typename Count>
int32_t pawn_score(const Count pawns[2][10]) {
  const Count* w = pawns[WHITE];
  const Count* b = pawns[BLACK];
  int32_t score = 0;
  for (int f = 1; f <= 8; ++f) {
    // 1. Doubled: every pawn on a file with more than one.
    if (w[f] > 1) score -= 15 * w[f];
    if (b[f] > 1) score += 15 * b[f];
    // 2. Isolated: no own pawn on either neighbouring file.
    if (w[f] > 0 && w[f - 1] == 0 && w[f + 1] == 0) score -= 25 * w[f];
    if (b[f] > 0 && b[f - 1] == 0 && b[f + 1] == 0) score += 25 * b[f];
    // 3. Passed, judged by files only; more when a neighbouring file has an own pawn.
    if (w[f] > 0 && b[f - 1] == 0 && b[f] == 0 && b[f + 1] == 0) {
      score += 75;
      if (w[f - 1] != 0 || w[f + 1] != 0) score += 25;
    }
    if (b[f] > 0 && w[f - 1] == 0 && w[f] == 0 && w[f + 1] == 0) {
      score -= 75;
      if (b[f - 1] != 0 || b[f + 1] != 0) score -= 25;
    }
  }
  return score;
}

// The same terms for counts of one byte a file, every file at once: the eight files a..h are the
// eight bytes of a word (a the lowest), so that the files beside a file are the next bytes up and
// down, and a sum over files is one multiplication.  make_move asks it at every pawn move and
// pawn capture.
constexpr uint64_t LOW_BITS = 0x0101010101010101u;
// 0xFF in every byte of x that is not 0, 0 elsewhere.
constexpr uint64_t nonzero_bytes(uint64_t x) {
  const uint64_t seven = 0x7F7F7F7F7F7F7F7Fu;
  return (((x | ((x & seven) + seven)) >> 7) & LOW_BITS) * 0xFF;
}
constexpr uint64_t beside(uint64_t files) { return (files << 8) | (files >> 8); }
// The sum of the bytes (at most 255).
constexpr int32_t byte_sum(uint64_t x) { return int32_t((x * LOW_BITS) >> 56); }

int32_t pawn_score_by_bytes(const int8_t pawns[2][10]) {
  uint64_t count[2];
  std::memcpy(&count[WHITE], &pawns[WHITE][1], 8);
  std::memcpy(&count[BLACK], &pawns[BLACK][1], 8);
  int32_t score[2];
  for (int side = 0; side < 2; ++side) {
    const uint64_t own = nonzero_bytes(count[side]);
    const uint64_t theirs = nonzero_bytes(count[1 - side]);
    // 1. Doubled, 2. isolated (each pawn of such files), 3. passed by files, with a neighbour.
    const uint64_t doubled = nonzero_bytes(count[side] & ~LOW_BITS);
    const uint64_t isolated = own & ~beside(own);
    const uint64_t passed = own & ~(theirs | beside(theirs));
    score[side] = -15 * byte_sum(count[side] & doubled) - 25 * byte_sum(count[side] & isolated) +
                  75 * byte_sum(passed & LOW_BITS) + 25 * byte_sum(passed & beside(own) & LOW_BITS);
  }
  return score[WHITE] - score[BLACK];
}

}  // namespace

int32_t pawn_structure_formula(const int8_t pawns[2][10]) { return pawn_score_by_bytes(pawns); }
int32_t pawn_structure_formula(const int32_t pawns[2][10]) { return pawn_score(pawns); }

void set_attack_entry(Board& board, int side, int square, int count, int16_t least) {
  const int kind = least == NO_ATTACKER ? NO_KIND : kind_of(least);
  board.attack_map[side][bit_of(square)] = uint8_t((count << ATTACK_COUNT_SHIFT) | kind);
}

Piece_sets piece_sets_of(const Board& board) {
  Piece_sets sets{};
  for_each_square([&](int square) {
    const int16_t piece = board.squares[square];
    if (piece == EMPTY) return;
    const uint64_t m = square_bit(square);
    sets.side[side_of(piece)] |= m;
    if (piece & KNIGHT_MASK) sets.knights |= m;
    if (piece & (BISHOP_MASK | QUEEN_MASK)) sets.diagonal |= m;
    if (piece & (ROOK_MASK | QUEEN_MASK)) sets.straight |= m;
  });
  return sets;
}

void rebuild_board_state(Board& board) {
  const Piece_sets sets = piece_sets_of(board);
  board.side_pieces[WHITE] = sets.side[WHITE];
  board.side_pieces[BLACK] = sets.side[BLACK];
  board.knight_pieces = sets.knights;
  board.diagonal_pieces = sets.diagonal;
  board.straight_pieces = sets.straight;
  board.total_piece_value[WHITE] = board.total_piece_value[BLACK] = 0;
  std::memset(board.pawn_structure, 0, sizeof board.pawn_structure);
  for_each_square([&](int square) {
    const int16_t piece = board.squares[square];
    if (piece != EMPTY && !(piece & KING_MASK))
      board.total_piece_value[(piece & WHITE_MASK) ? WHITE : BLACK] += piece_value(board, square);
    if (piece == WHITE_PAWN) ++board.pawn_structure[WHITE][file_table[square]];
    if (piece == BLACK_PAWN) ++board.pawn_structure[BLACK][file_table[square]];
    for (int side = 0; side < 2; ++side) {
      int16_t least;
      const int count = count_attackers(board, square, side, &least);
      set_attack_entry(board, side, square, count, least);
    }
  });
  board.pawn_structure_value = pawn_structure_formula(board.pawn_structure);
  board.key = piece_key(board);
}

void replace_piece_location(Board& board, int side, int16_t old_square, int16_t new_square) {
  // make_move calls this for every move: the entry is found by comparing the whole list at once,
  // which spares the walk a branch per entry.  Entries after the ending 0 are stale and do not
  // count, so the first match must come before the first 0.
  int16_t* list = board.piece_locations[side];
  uint32_t equal = 0;
  uint32_t end = 1u << 16;  // the ending 0 is at entry 16 at the latest
#if defined(__SSE2__)
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(list));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(list + 8));
  const __m128i wanted = _mm_set1_epi16(old_square);
  const __m128i zero = _mm_setzero_si128();
  equal = uint32_t(_mm_movemask_epi8(
      _mm_packs_epi16(_mm_cmpeq_epi16(low, wanted), _mm_cmpeq_epi16(high, wanted))));
  end |= uint32_t(
      _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(low, zero), _mm_cmpeq_epi16(high, zero))));
#else
  for (int i = 0; i < 16; ++i) {
    equal |= uint32_t(list[i] == old_square) << i;
    end |= uint32_t(list[i] == 0) << i;
  }
#endif
  const uint32_t before_end = (end & (0 - end)) - 1;  // the entries in front of the first 0
  equal &= before_end;
  if (equal != 0) list[__builtin_ctz(equal)] = new_square;
}

void remove_piece_location(Board& board, int side, int16_t square) {
  int16_t* entry = board.piece_locations[side];
  while (*entry != 0 && *entry != square) ++entry;
  if (*entry == 0) return;
  // Later entries move up one place, keeping their order; the ending 0 moves with them.
  do {
    entry[0] = entry[1];
    ++entry;
  } while (entry[-1] != 0);
}

Board* new_board() { return Board_pool::take(); }

void release_board_pool() { Board_pool::hand_in(); }

void free_board(Board* board) { Board_pool::give(board); }

bool board_is_consistent(const Board& board, const char** why) {
  auto fail = [why](const char* reason) {
    if (why != nullptr) *why = reason;
    return false;
  };
  if (board.side_to_move != WHITE && board.side_to_move != BLACK) return fail("side_to_move");
  for (int i = 0; i < 144; ++i)
    if ((file_table[i] == 0) != (board.squares[i] == BORDER)) return fail("border cells");

  // Piece lists: each piece of a side exactly once, nothing else, ended by 0.
  for (int side = 0; side < 2; ++side) {
    const int16_t mask = side == WHITE ? WHITE_MASK : BLACK_MASK;
    int listed = 0;
    for (; listed < 17 && board.piece_locations[side][listed] != 0; ++listed) {
      const int16_t square = board.piece_locations[side][listed];
      if (square < 0 || square >= 144 || !(board.squares[square] & mask))
        return fail("piece_locations names a square without a piece of that side");
      for (int j = 0; j < listed; ++j)
        if (board.piece_locations[side][j] == square) return fail("piece_locations repeats");
    }
    if (listed == 17) return fail("piece_locations not ended");
    int on_board = 0;
    for_each_square([&](int square) { on_board += (board.squares[square] & mask) ? 1 : 0; });
    if (on_board != listed) return fail("piece_locations misses a piece");
  }

  // King squares, material, pawn counts and score, attack maps.
  if (board.squares[board.king_square[WHITE]] != WHITE_KING) return fail("king_square white");
  if (board.squares[board.king_square[BLACK]] != BLACK_KING) return fail("king_square black");
  int32_t material[2] = {0, 0};
  int8_t pawns[2][10] = {};
  bool maps_ok = true;
  for_each_square([&](int square) {
    const int16_t piece = board.squares[square];
    if (piece != EMPTY && !(piece & KING_MASK)) {
      // piece_value of a real piece never reports.
      material[side_of(piece)] += piece_value(board, square);
    }
    if (piece == WHITE_PAWN) ++pawns[WHITE][file_table[square]];
    if (piece == BLACK_PAWN) ++pawns[BLACK][file_table[square]];
    for (int side = 0; side < 2; ++side) {
      int16_t least;
      const int8_t count = count_attackers(board, square, side, &least);
      if (count != attack_count(board, side, square) ||
          least != cheapest_attacker(board, side, square))
        maps_ok = false;
    }
  });
  if (material[WHITE] != board.total_piece_value[WHITE] ||
      material[BLACK] != board.total_piece_value[BLACK])
    return fail("total_piece_value");
  if (std::memcmp(pawns, board.pawn_structure, sizeof pawns) != 0) return fail("pawn_structure");
  if (pawn_structure_formula(board.pawn_structure) != board.pawn_structure_value)
    return fail("pawn_structure_value");
  if (!maps_ok) return fail("attackers or wimpiest");
  const Piece_sets sets = piece_sets_of(board);
  if (sets.side[WHITE] != board.side_pieces[WHITE] ||
      sets.side[BLACK] != board.side_pieces[BLACK] || sets.knights != board.knight_pieces ||
      sets.diagonal != board.diagonal_pieces || sets.straight != board.straight_pieces)
    return fail("piece sets");

  Hash_board fresh;
  fresh.load_hash_board(board);
  if (std::memcmp(fresh.words, board.hash_board.words, sizeof fresh.words) != 0 ||
      fresh.side != board.hash_board.side)
    return fail("hash_board");
  if (piece_key(board) != board.key) return fail("key");

  // Only the side that just moved may hold an en passant flag, and at most one.
  int flags = 0;
  for (int file = 0; file < 10; ++file) {
    if (board.en_passant[board.side_to_move][file]) return fail("en_passant of side to move");
    flags += board.en_passant[1 - board.side_to_move][file];
  }
  if (flags > 1 || board.en_passant[0][0] || board.en_passant[0][9] || board.en_passant[1][0] ||
      board.en_passant[1][9])
    return fail("en_passant flags");
  return true;
}
