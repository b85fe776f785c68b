// The match runner's game position: moves checked by the legality test, made by make_move, an
// under-promotion completed on the cells; the rules' ends from the generator's legal moves.
#include "tools/match_position.h"

#include <algorithm>
#include <cstring>

#include "board/make_move.h"
#include "board/squares.h"
#include "board/zobrist.h"
#include "movegen/fen.h"
#include "movegen/generator.h"
#include "movegen/move_list.h"
#include "movegen/san.h"

namespace {

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

std::string square_text(int16_t square) {
  return {char('a' + file_table[square] - 1), char('0' + rank_table[square])};
}

// The square named at text[at], 0 when the two characters name none.
int16_t square_at(const std::string& text, size_t at) {
  const char file = text[at], rank = text[at + 1];
  if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return 0;
  return make_square(file - 'a' + 1, rank - '0');
}

bool promotes(const Board& board, int16_t from, int16_t to) {
  return (board.squares[from] & PAWN_MASK) && (rank_table[to] == 1 || rank_table[to] == 8);
}

// The piece code of a promotion letter (q r b n) for `side`.
int16_t promotion_piece(char letter, int side) {
  const int16_t white = letter == 'r'   ? WHITE_ROOK
                        : letter == 'b' ? WHITE_BISHOP
                        : letter == 'n' ? WHITE_KNIGHT
                                        : WHITE_QUEEN;
  return side == WHITE ? white : int16_t(white << 6);
}

bool in_check(const Board& board) {
  const int side = board.side_to_move;
  return square_attacked(board, board.king_square[side], 1 - side) != 0;
}

// The legal moves of the side to move: how many, and whether one of them is an en passant
// capture (a pawn's diagonal step to an empty square), which makes the position a different one
// for the repetition rule.
struct Legal_summary {
  int count = 0;
  bool en_passant = false;
};
Legal_summary legal_summary(Board& board) {
  Legal_summary summary;
  Move_elem* moves = generate_moves(board);
  for (Move_elem* move = moves; move != nullptr; move = move->next) {
    ++summary.count;
    if ((board.squares[move->from] & PAWN_MASK) && board.squares[move->to] == EMPTY &&
        file_table[move->from] != file_table[move->to])
      summary.en_passant = true;
  }
  free_move_list(moves);
  return summary;
}

// The repetition key of a position: placement, side to move and castling rights from its FEN,
// and the en passant square only when the capture can be made.
std::string repetition_key(Board& board) {
  const std::string fen = write_fen(board);
  size_t end = fen.find(' ');
  end = fen.find(' ', end + 1);
  end = fen.find(' ', end + 1);
  std::string key = fen.substr(0, end);
  if (legal_summary(board).en_passant) {
    const size_t square_end = fen.find(' ', end + 1);
    key += fen.substr(end, square_end - end);
  }
  return key;
}

// Plays a legal move with its promotion piece (0 or 'q' for a queen): 1. the counters and the
// SAN, 2. the move on the Board, 3. an under-promotion's piece on the cells with the fields that
// depend on it rebuilt, its SAN's letter and check mark put right, 4. the records.
void play_legal(Match_position* position, int16_t from, int16_t to, char promotion,
                std::string* san) {
  Board& board = position->board;
  const int side = board.side_to_move;
  // 1. Counters and SAN.
  const bool resets = (board.squares[from] & PAWN_MASK) || board.squares[to] != EMPTY;
  std::string text = write_san(board, from, to);
  std::string uci = square_text(from) + square_text(to);
  if (promotes(board, from, to)) uci += promotion == 0 ? 'q' : promotion;
  // 2. The move.
  make_move(board, Move_elem{from, to, 0, nullptr, nullptr});
  // 3. Under-promotion.
  if (promotion != 0 && promotion != 'q') {
    const int16_t piece = promotion_piece(promotion, side);
    board.squares[to] = piece;
    board.hash_board.set_hash_square(to, piece);
    rebuild_board_state(board);
    text = text.substr(0, text.find('=') + 1) + char(promotion - 'a' + 'A');
    if (in_check(board)) text += legal_summary(board).count == 0 ? "#" : "+";
  }
  // 4. Records.
  position->halfmove_clock = resets ? 0 : position->halfmove_clock + 1;
  if (side == BLACK) ++position->move_number;
  position->moves.push_back(uci);
  position->keys.push_back(repetition_key(board));
  if (san != nullptr) *san = text;
}

}  // namespace

bool set_match_position(Match_position* position, const std::string& fen, std::string* why) {
  Board board;
  set_initial_position(board);
  Fen_counters counters;
  const std::string text = fen.empty() || fen == "startpos" ? START_FEN : fen;
  if (!read_fen(text.c_str(), board, &counters, why)) return false;
  position->board = board;
  position->board.two_rep_list = nullptr;
  position->halfmove_clock = counters.halfmove_clock;
  position->move_number = counters.move_number;
  position->start_fen = write_fen(board, counters.halfmove_clock, counters.move_number);
  position->from_start = position->start_fen == START_FEN;
  position->moves.clear();
  position->keys.assign(1, repetition_key(position->board));
  return true;
}

bool play_uci_text(Match_position* position, const std::string& text, std::string* san,
                   std::string* why) {
  Board& board = position->board;
  const int16_t from = text.size() == 4 || text.size() == 5 ? square_at(text, 0) : 0;
  const int16_t to = from != 0 ? square_at(text, 2) : 0;
  const char promotion = text.size() == 5 ? text[4] : 0;
  if (to == 0 || (promotion != 0 && std::strchr("qrbn", promotion) == nullptr)) {
    *why = "no move text: " + text;
    return false;
  }
  if (!(board.squares[from] & (board.side_to_move == WHITE ? WHITE_MASK : BLACK_MASK)) ||
      !is_legal_move(board, from, to)) {
    *why = "illegal move " + text;
    return false;
  }
  if (promotes(board, from, to) != (promotion != 0)) {
    *why = promotion != 0 ? "promotion piece given for a move that does not promote: " + text
                          : "promotion without its piece: " + text;
    return false;
  }
  play_legal(position, from, to, promotion, san);
  return true;
}

bool play_san_text(Match_position* position, const std::string& text, std::string* uci,
                   std::string* why) {
  // An under-promotion is read as the queen's promotion, then made with its own piece.
  std::string move = text;
  char promotion = 0;
  const size_t equals = move.find('=');
  if (equals != std::string::npos && equals + 1 < move.size() &&
      std::strchr("RBN", move[equals + 1]) != nullptr) {
    promotion = char(move[equals + 1] - 'A' + 'a');
    move[equals + 1] = 'Q';
  }
  int16_t from = 0, to = 0;
  if (!read_san(position->board, move.c_str(), &from, &to, why)) return false;
  if (promotion == 0 && promotes(position->board, from, to)) promotion = 'q';
  play_legal(position, from, to, promotion, nullptr);
  if (uci != nullptr) *uci = position->moves.back();
  return true;
}

Rules_end rules_end(Match_position& position) {
  Board& board = position.board;
  // 1. Mate and stalemate come before every other end.
  if (legal_summary(board).count == 0)
    return in_check(board) ? Rules_end::checkmate : Rules_end::stalemate;
  // 2. The fifty-move rule.
  if (position.halfmove_clock >= 100) return Rules_end::fifty_moves;
  // 3. A third occurrence, looked for among the positions since the last irreversible move.
  int occurrences = 0;
  const std::string& now = position.keys.back();
  const size_t span = std::min(position.keys.size(), size_t(position.halfmove_clock) + 1);
  for (size_t i = position.keys.size() - span; i < position.keys.size(); ++i)
    if (position.keys[i] == now) ++occurrences;
  if (occurrences >= 3) return Rules_end::repetition;
  // 4. Material: bare kings, a lone minor piece, or bishops all on squares of one colour.
  int minors = 0, bishops_on[2] = {0, 0};
  for (int file = 1; file <= 8; ++file)
    for (int rank = 1; rank <= 8; ++rank) {
      const int16_t piece = board.squares[make_square(file, rank)];
      if (piece == EMPTY || (piece & KING_MASK)) continue;
      if (piece & (PAWN_MASK | ROOK_MASK | QUEEN_MASK)) return Rules_end::none;
      ++minors;
      if (piece & BISHOP_MASK) ++bishops_on[(file + rank) % 2];
      if ((piece & KNIGHT_MASK) && minors > 1) return Rules_end::none;
    }
  const bool knights = minors > bishops_on[0] + bishops_on[1];
  if (minors <= 1 || (!knights && (bishops_on[0] == 0 || bishops_on[1] == 0)))
    return Rules_end::insufficient_material;
  return Rules_end::none;
}

std::string uci_position_command(const Match_position& position) {
  std::string command =
      position.from_start ? "position startpos" : "position fen " + position.start_fen;
  if (!position.moves.empty()) {
    command += " moves";
    for (const std::string& move : position.moves) command += " " + move;
  }
  return command;
}
