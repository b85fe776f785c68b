// SAN writer and reader over the program's own legal-move generator.
#include "movegen/san.h"

#include <vector>

#include "board/attacks.h"
#include "board/make_move.h"
#include "board/squares.h"
#include "movegen/generator.h"
#include "movegen/move_list.h"

namespace {

struct Plain_move {
  int16_t from;
  int16_t to;
};

// Every legal move of the side to move, in generation order.
std::vector<Plain_move> legal_moves(const Board& board) {
  Board copy = board;
  const int32_t saved_killer_ply = generator_state.killer_ply;  // the order does not matter here
  generator_state.killer_ply = 0;
  Move_elem* moves = generate_moves(copy);
  generator_state.killer_ply = saved_killer_ply;
  std::vector<Plain_move> result;
  for (Move_elem* m = moves; m != nullptr; m = m->next) result.push_back({m->from, m->to});
  free_move_list(moves);
  return result;
}

char kind_letter(int16_t piece) {
  if (piece & KNIGHT_MASK) return 'N';
  if (piece & BISHOP_MASK) return 'B';
  if (piece & ROOK_MASK) return 'R';
  if (piece & QUEEN_MASK) return 'Q';
  if (piece & KING_MASK) return 'K';
  return 0;  // a pawn
}

// The piece mask of a SAN piece letter ('\0' for a pawn).
int16_t kind_mask(char letter) {
  switch (letter) {
    case 'N':
      return KNIGHT_MASK;
    case 'B':
      return BISHOP_MASK;
    case 'R':
      return ROOK_MASK;
    case 'Q':
      return QUEEN_MASK;
    case 'K':
      return KING_MASK;
    default:
      return PAWN_MASK;
  }
}

bool is_file(char c) { return c >= 'a' && c <= 'h'; }
bool is_rank(char c) { return c >= '1' && c <= '8'; }

std::string square_text(int16_t square) {
  return {char('a' + file_table[square] - 1), char('0' + rank_table[square])};
}

bool is_castling(const Board& board, int16_t from, int16_t to) {
  const int files = file_table[to] - file_table[from];
  return (board.squares[from] & KING_MASK) && (files == 2 || files == -2);
}

bool is_capture(const Board& board, int16_t from, int16_t to) {
  if (board.squares[to] != EMPTY) return true;
  return (board.squares[from] & PAWN_MASK) && file_table[from] != file_table[to];  // en passant
}

bool is_promotion(const Board& board, int16_t from, int16_t to) {
  return (board.squares[from] & PAWN_MASK) && (rank_table[to] == 8 || rank_table[to] == 1);
}

bool fail(std::string* why, const std::string& reason) {
  if (why != nullptr) *why = reason;
  return false;
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Takes the marks that say nothing about which move it is off the end: check and mate marks,
// "!" and "?" comments, "e.p." (with or without a space before it).
std::string without_marks(std::string s) {
  for (bool changed = true; changed;) {
    changed = false;
    while (!s.empty() && (s.back() == '+' || s.back() == '#' || s.back() == '!' ||
                          s.back() == '?' || s.back() == ' ')) {
      s.pop_back();
      changed = true;
    }
    if (ends_with(s, "e.p.")) {
      s.resize(s.size() - 4);
      changed = true;
    }
  }
  return s;
}

}  // namespace

std::string write_san(const Board& board, int16_t from, int16_t to) {
  std::string san;
  const int16_t piece = board.squares[from];
  // 1. Castling, or the piece letter with as much of the origin as tells it from its twins.
  if (is_castling(board, from, to)) {
    san = file_table[to] > file_table[from] ? "O-O" : "O-O-O";
  } else if (piece & PAWN_MASK) {
    if (file_table[from] != file_table[to]) san = {char('a' + file_table[from] - 1), 'x'};
    san += square_text(to);
    if (is_promotion(board, from, to)) san += "=Q";
  } else {
    san = kind_letter(piece);
    bool twin = false, same_file = false, same_rank = false;
    for (const Plain_move& m : legal_moves(board)) {
      if (m.to != to || m.from == from || board.squares[m.from] != piece) continue;
      twin = true;
      if (file_table[m.from] == file_table[from]) same_file = true;
      if (rank_table[m.from] == rank_table[from]) same_rank = true;
    }
    // File first; the rank when the file does not tell them apart; both when neither does.
    if (twin && (!same_file || same_rank)) san += char('a' + file_table[from] - 1);
    if (twin && same_file) san += char('0' + rank_table[from]);
    if (board.squares[to] != EMPTY) san += 'x';
    san += square_text(to);
  }
  // 2. Check, and mate when the opponent has no reply.
  Board after = board;
  make_move(after, Move_elem{from, to, 0, nullptr, nullptr});
  if (in_check(after)) san += legal_moves(after).empty() ? '#' : '+';
  return san;
}

bool read_san(const Board& board, const char* text, int16_t* from, int16_t* to, std::string* why) {
  // 1. The move as given, for the messages, and without the marks that do not pick a move.
  std::string given = text;
  while (!given.empty() && (given.front() == ' ' || given.front() == '\t')) given.erase(0, 1);
  while (!given.empty() && (given.back() == ' ' || given.back() == '\t' || given.back() == '\n' ||
                            given.back() == '\r'))
    given.pop_back();
  const std::string s = without_marks(given);
  if (s.empty()) return fail(why, "malformed move '" + given + "'");
  const std::vector<Plain_move> moves = legal_moves(board);
  const bool white = board.side_to_move == WHITE;

  // 2. Castling, with letter O (either case) or digit 0.
  std::string castle;
  for (char c : s) castle += (c == '0' || c == 'o') ? 'O' : c;
  if (castle == "O-O" || castle == "O-O-O") {
    const int16_t home = white ? E1 : E8;
    const int16_t target = int16_t(castle == "O-O" ? home + 24 : home - 24);
    for (const Plain_move& m : moves)
      if (m.from == home && m.to == target && (board.squares[home] & KING_MASK)) {
        *from = m.from;
        *to = m.to;
        return true;
      }
    return fail(why, "illegal move '" + given + "'");
  }

  // 3. The promotion piece, if any: "=Q", "Q", or in long algebraic also "q".
  std::string body = s;
  char promotion = 0;
  const bool long_form = body.size() >= 4 && is_file(body[0]) && is_rank(body[1]);
  if (!body.empty()) {
    const char last = body.back();
    const bool after_equals = body.size() >= 2 && body[body.size() - 2] == '=';
    const bool upper = last == 'Q' || last == 'R' || last == 'B' || last == 'N';
    const bool lower = last == 'q' || last == 'r' || last == 'b' || last == 'n';
    if (body.size() >= 3 && (upper || (lower && (long_form || after_equals))) &&
        is_rank(body[body.size() - (after_equals ? 3 : 2)])) {
      promotion = char(upper ? last : last - 'a' + 'A');
      body.resize(body.size() - (after_equals ? 2 : 1));
    }
  }

  // 4. The pattern: [piece] [file] [rank] [x or -] file rank.
  char piece_letter_given = 0;
  size_t i = 0;
  if (i < body.size() && kind_mask(body[i]) != PAWN_MASK) piece_letter_given = body[i++];
  if (body.size() < i + 2 || !is_file(body[body.size() - 2]) || !is_rank(body.back()))
    return fail(why, "malformed move '" + given + "'");
  const int16_t target = make_square(body[body.size() - 2] - 'a' + 1, body.back() - '0');
  int from_file = 0, from_rank = 0;
  bool capture_mark = false;
  const size_t end = body.size() - 2;
  if (i < end && is_file(body[i])) from_file = body[i++] - 'a' + 1;
  if (i < end && is_rank(body[i])) from_rank = body[i++] - '0';
  if (i < end && (body[i] == 'x' || body[i] == '-')) capture_mark = body[i++] == 'x';
  if (i != end) return fail(why, "malformed move '" + given + "'");
  // A rank alone after a pawn's file, or a pawn origin without its file, is no move form.
  if (piece_letter_given == 0 && from_file == 0 && (from_rank != 0 || capture_mark))
    return fail(why, "malformed move '" + given + "'");

  // 5. The legal moves that fit.  A pawn named without its origin's file only pushes; a piece
  // written without "x" may still capture, but "x" where nothing is taken fits nothing.
  // Long algebraic names the origin square and no piece: any piece standing there fits.
  const int16_t own = white ? WHITE_MASK : BLACK_MASK;
  const int16_t kind = piece_letter_given != 0 || from_file == 0 || from_rank == 0
                           ? kind_mask(piece_letter_given)
                           : own;
  std::vector<Plain_move> fitting;
  for (const Plain_move& m : moves) {
    const int16_t piece = board.squares[m.from];
    if (m.to != target || !(piece & kind & own)) continue;
    if (from_file != 0 && file_table[m.from] != from_file) continue;
    if (from_rank != 0 && rank_table[m.from] != from_rank) continue;
    if (kind == PAWN_MASK && from_file == 0 && file_table[m.from] != file_table[m.to]) continue;
    if (capture_mark && !is_capture(board, m.from, m.to)) continue;
    fitting.push_back(m);  // a king's two-file step written as a move is castling too
  }
  if (fitting.empty()) return fail(why, "illegal move '" + given + "'");
  if (fitting.size() > 1) return fail(why, "ambiguous move '" + given + "'");
  const Plain_move& move = fitting.front();

  // 6. The promotion piece must fit the move.
  if (is_promotion(board, move.from, move.to)) {
    if (promotion == 0) return fail(why, "promotion piece missing in '" + given + "'");
    if (promotion != 'Q')
      return fail(why, "under-promotion '" + given +
                           "' is not supported (pawns always become queens here)");
  } else if (promotion != 0) {
    return fail(why, "illegal move '" + given + "' (no promotion)");
  }
  *from = move.from;
  *to = move.to;
  return true;
}
