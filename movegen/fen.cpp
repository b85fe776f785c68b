// FEN reader and writer.  The reader places cells and side first and then completes the Board
// with the set-up's own complete_set_up, so a FEN and the same position typed at the console give
// identical Boards (piece lists included, and with them move order and search figures).
#include "movegen/fen.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "board/forsyth.h"
#include "board/squares.h"
#include "movegen/generator.h"
#include "movegen/playable.h"

namespace {

constexpr int MAX_PIECES_PER_SIDE = 16;  // room in a side's piece list
constexpr long MAX_COUNTER = 1000000;    // larger counters are refused rather than overflowed

bool fail(std::string* why, const std::string& reason) {
  if (why != nullptr) *why = reason;
  return false;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Splits the text at runs of blanks; at most `max` fields are taken, a further one sets *extra.
std::vector<std::string> fields_of(const char* text, size_t max, bool* extra) {
  std::vector<std::string> fields;
  *extra = false;
  const char* p = text;
  for (;;) {
    while (is_blank(*p)) ++p;
    if (*p == '\0') break;
    const char* start = p;
    while (*p != '\0' && !is_blank(*p)) ++p;
    if (fields.size() == max) {
      *extra = true;
      break;
    }
    fields.emplace_back(start, p);
  }
  return fields;
}

// A count as a word for the placement's reasons ("nine"), or its digits past twelve.
std::string count_word(size_t count) {
  static const char* const words[] = {"no",    "one",   "two",  "three", "four",   "five",  "six",
                                      "seven", "eight", "nine", "ten",   "eleven", "twelve"};
  return count < std::size(words) ? words[count] : std::to_string(count);
}

// "one rank", "two ranks", "no kings": a count with its noun, singular for one.
std::string counted(size_t count, const std::string& noun) {
  return count_word(count) + " " + noun + (count == 1 ? "" : "s");
}

// The placement field into cells[file - 1][rank - 1]: ranks 8 to 1 separated by '/', each of
// eight squares given as piece letters and digits for runs of empty squares.  The shape is
// judged first (how many ranks, then how many squares each rank holds, a bad letter where it
// stands), the pawns on the first and last ranks only in a placement of the right shape, so that
// the reason names the fault and not a rank counted from a misplaced '/'.
bool parse_placement(const std::string& text, int16_t cells[8][8], std::string* why) {
  // 1. The ranks, rank 8 first.
  std::vector<std::string> ranks(1);
  for (char c : text) {
    if (c == '/')
      ranks.emplace_back();
    else
      ranks.back() += c;
  }
  if (ranks.size() != 8)
    return fail(why, "the placement has " + counted(ranks.size(), "rank") + " (a FEN has eight)");

  // 2. Each rank: piece letters and digits 1 to 8, eight squares in all.
  for (size_t r = 0; r < 8; ++r) {
    const int rank = 8 - int(r);
    size_t squares = 0;
    for (char c : ranks[r]) {
      if (c >= '1' && c <= '8')
        squares += size_t(c - '0');
      else if (piece_of_letter(c) != EMPTY)
        ++squares;
      else
        return fail(why, std::string("'") + c + "' is not a piece letter or a digit 1 to 8");
    }
    if (squares != 8)
      return fail(why, "rank " + std::to_string(rank) + " has " + counted(squares, "square") +
                           " (a rank has eight)");
  }

  // 3. The cells, and no pawn on the first or last rank.
  for (size_t r = 0; r < 8; ++r) {
    const int rank = 8 - int(r);
    int file = 1;
    for (char c : ranks[r]) {
      if (c >= '1' && c <= '8') {
        for (int n = c - '0'; n > 0; --n) cells[file++ - 1][rank - 1] = EMPTY;
        continue;
      }
      const int16_t piece = piece_of_letter(c);
      if ((piece & PAWN_MASK) && (rank == 1 || rank == 8))
        return fail(why, "a pawn on rank " + std::to_string(rank));
      cells[file++ - 1][rank - 1] = piece;
    }
  }
  return true;
}

// A counter field: digits only, at most MAX_COUNTER.
bool parse_counter(const std::string& text, long least, int* value) {
  if (text.empty() || text.size() > 7) return false;
  long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < least || v > MAX_COUNTER) return false;
  *value = int(v);
  return true;
}

std::string square_text(int file, int rank) { return {char('a' + file - 1), char('0' + rank)}; }

}  // namespace

bool read_fen_placement(const char* placement, Board& board, std::string* why) {
  int16_t cells[8][8];
  if (!parse_placement(placement, cells, why)) return false;
  for (int file = 1; file <= 8; ++file)
    for (int rank = 1; rank <= 8; ++rank)
      board.squares[make_square(file, rank)] = cells[file - 1][rank - 1];
  return true;
}

bool read_fen(const char* fen, Board& board, Fen_counters* counters, std::string* why) {
  // 1. The fields: two to six.
  bool extra = false;
  const std::vector<std::string> fields = fields_of(fen, 6, &extra);
  if (fields.empty()) return fail(why, "empty FEN");
  if (fields.size() < 2) return fail(why, "no side to move (a FEN needs at least two fields)");
  if (extra) return fail(why, "more than six fields");

  // 2. Cells and side, placed on a Board of its own so that a refused FEN changes nothing.
  Board built;
  for (int16_t& cell : built.squares) cell = BORDER;
  if (!read_fen_placement(fields[0].c_str(), built, why)) return false;
  if (fields[1] == "w")
    built.side_to_move = WHITE;
  else if (fields[1] == "b")
    built.side_to_move = BLACK;
  else
    return fail(why, "side to move '" + fields[1] + "' is neither w nor b");

  // 3. The set-up's checks: one king a side, at most 16 pieces a side, the side not to move not
  // in check.  The reasons are told apart here; the shared test has the last word.
  int kings[2] = {0, 0};
  int pieces[2] = {0, 0};
  for (int file = 1; file <= 8; ++file)
    for (int rank = 1; rank <= 8; ++rank) {
      const int16_t cell = built.squares[make_square(file, rank)];
      if (cell == EMPTY) continue;
      ++pieces[side_of(cell)];
      if (cell & KING_MASK) ++kings[side_of(cell)];
    }
  for (int side = 0; side < 2; ++side) {
    const std::string name = side == WHITE ? "White" : "Black";
    if (kings[side] != 1)
      return fail(why, name + " has " + counted(size_t(kings[side]), "king") + " (one is needed)");
    if (pieces[side] > MAX_PIECES_PER_SIDE) return fail(why, name + " has more than 16 pieces");
  }
  if (!position_is_playable(built))
    return fail(why, std::string("the side not to move (") +
                         (built.side_to_move == WHITE ? "Black" : "White") + ") is in check");

  // 4. Castling rights, kept only where king and rook stand on their home squares.
  for (int side = 0; side < 2; ++side)
    built.can_castle[side][QUEEN_SIDE] = built.can_castle[side][KING_SIDE] = 0;
  const std::string castling = fields.size() > 2 ? fields[2] : "-";
  if (castling != "-") {
    for (size_t i = 0; i < castling.size(); ++i) {
      const char* rights = "QKqk";
      const char* at = std::strchr(rights, castling[i]);
      if (at == nullptr || castling.find(castling[i], i + 1) != std::string::npos)
        return fail(why, "castling field '" + castling + "' is not '-' or letters of KQkq");
      const int index = int(at - rights);
      const int side = index / 2;
      const int wing = index % 2 == 0 ? QUEEN_SIDE : KING_SIDE;
      const int16_t king = side == WHITE ? E1 : E8;
      const int16_t rook =
          side == WHITE ? (wing == QUEEN_SIDE ? A1 : H1) : (wing == QUEEN_SIDE ? A8 : H8);
      if (built.squares[king] == (side == WHITE ? WHITE_KING : BLACK_KING) &&
          built.squares[rook] == (side == WHITE ? WHITE_ROOK : BLACK_ROOK))
        built.can_castle[side][wing] = 1;
    }
  }

  // 5. Derived data, as the set-up completes its Board (this also clears the en passant flags).
  complete_set_up(built);

  // 6. The en passant square: only one that a pawn of the side not to move has just passed, so
  // the square and the one it came from are empty and the pawn stands just beyond.
  const std::string passed = fields.size() > 3 ? fields[3] : "-";
  if (passed != "-") {
    const int mover = 1 - built.side_to_move;  // the side whose pawn advanced
    const int rank = mover == WHITE ? 3 : 6;
    if (passed.size() != 2 || passed[0] < 'a' || passed[0] > 'h' || passed[1] < '1' ||
        passed[1] > '8')
      return fail(why, "en passant field '" + passed + "' is not '-' or a square");
    const int file = passed[0] - 'a' + 1;
    if (passed[1] - '0' != rank)
      return fail(why, "en passant square " + passed + " is not on rank " + std::to_string(rank) +
                           " with " + (built.side_to_move == WHITE ? "White" : "Black") +
                           " to move");
    const int step = mover == WHITE ? 1 : -1;  // the pawn's direction in ranks
    const int16_t pawn = mover == WHITE ? WHITE_PAWN : BLACK_PAWN;
    if (built.squares[make_square(file, rank)] != EMPTY ||
        built.squares[make_square(file, rank - step)] != EMPTY ||
        built.squares[make_square(file, rank + step)] != pawn)
      return fail(why, "en passant square " + passed + ": no pawn has just passed it");
    built.en_passant[mover][file] = 1;
  }

  // 7. The counters.
  Fen_counters read;
  if (fields.size() > 4 && !parse_counter(fields[4], 0, &read.halfmove_clock))
    return fail(why, "half-move clock '" + fields[4] + "' is not a number from 0");
  if (fields.size() > 5 && !parse_counter(fields[5], 1, &read.move_number))
    return fail(why, "move number '" + fields[5] + "' is not a number from 1");

  board = built;
  if (counters != nullptr) *counters = read;
  return true;
}

std::string write_fen(const Board& board, int halfmove_clock, int move_number) {
  std::string fen;
  // 1. Placement, rank 8 first.
  for (int rank = 8; rank >= 1; --rank) {
    int run = 0;
    for (int file = 1; file <= 8; ++file) {
      const int16_t cell = board.squares[make_square(file, rank)];
      if (cell == EMPTY) {
        ++run;
        continue;
      }
      if (run > 0) fen += char('0' + run);
      run = 0;
      fen += piece_code(cell);
    }
    if (run > 0) fen += char('0' + run);
    if (rank > 1) fen += '/';
  }
  // 2. Side, castling rights.
  fen += board.side_to_move == WHITE ? " w " : " b ";
  std::string rights;
  if (board.can_castle[WHITE][KING_SIDE]) rights += 'K';
  if (board.can_castle[WHITE][QUEEN_SIDE]) rights += 'Q';
  if (board.can_castle[BLACK][KING_SIDE]) rights += 'k';
  if (board.can_castle[BLACK][QUEEN_SIDE]) rights += 'q';
  fen += rights.empty() ? "-" : rights;
  // 3. The square a pawn of the side not to move has just passed.
  const int mover = 1 - board.side_to_move;
  std::string passed = "-";
  for (int file = 1; file <= 8; ++file)
    if (board.en_passant[mover][file]) passed = square_text(file, mover == WHITE ? 3 : 6);
  fen += ' ' + passed;
  // 4. Counters.
  fen += ' ' + std::to_string(halfmove_clock) + ' ' + std::to_string(move_number);
  return fen;
}
