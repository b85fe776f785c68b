// The UCI engine's game: positions from the start or a FEN, moves through the game's bookkeeping,
// and the under-promotions that only an opponent plays.
#include "uci/position.h"

#include <cassert>

#include "board/forsyth.h"
#include "board/make_move.h"
#include "board/squares.h"
#include "board/zobrist.h"
#include "game/game_end.h"
#include "game/program.h"
#include "movegen/fen.h"
#include "movegen/generator.h"

namespace {

// A square's UCI name, such as "e2".
std::string square_text(int16_t square) {
  return {char('a' + file_table[square] - 1), char('0' + rank_table[square])};
}

// Square of a UCI square name at text[at], or 0 when the two characters name none.
int16_t square_at(const std::string& text, size_t at) {
  const char file = text[at];
  const char rank = text[at + 1];
  if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return 0;
  return make_square(file - 'a' + 1, rank - '0');
}

// The piece code a pawn of `side` becomes for a promotion letter.
int16_t promoted_piece(char letter, int side) {
  int16_t white = WHITE_QUEEN;
  switch (letter) {
    case 'r':
      white = WHITE_ROOK;
      break;
    case 'b':
      white = WHITE_BISHOP;
      break;
    case 'n':
      white = WHITE_KNIGHT;
      break;
    default:
      break;
  }
  return side == WHITE ? white : int16_t(white << 6);
}

// The game Board holds `board`, which is to be the start of a new game record: a history holding
// only its position, no repetition records, the fifty-move count and move number given.
void start_game_record(Program& program, const Board& board, int32_t fifty_moves, int32_t number) {
  program.history.clear_position_history(program.game_board);
  program.game_board = board;
  program.game_board.two_rep_list = nullptr;
  char code[FORSYTH_SIZE];
  forsyth_code(program.game_board, code);
  program.history.position_history.emplace_back(code);
  program.history.fifty_move_count = fifty_moves;
  program.history.move_number = number;
}

}  // namespace

std::string uci_move_text(const Board& board, int16_t from, int16_t to) {
  std::string text = square_text(from) + square_text(to);
  if ((board.squares[from] & PAWN_MASK) && (rank_table[to] == 1 || rank_table[to] == 8))
    text += 'q';
  return text;
}

bool parse_uci_move(const std::string& text, Uci_move* move) {
  if (text.size() != 4 && text.size() != 5) return false;
  move->from = square_at(text, 0);
  move->to = square_at(text, 2);
  move->promotion = 0;
  if (move->from == 0 || move->to == 0) return false;
  if (text.size() == 5) {
    const char letter = text[4];
    if (letter != 'q' && letter != 'r' && letter != 'b' && letter != 'n') return false;
    move->promotion = letter;
  }
  return true;
}

// 1. the move must be legal for the side to move, and name a promotion piece only when it
// promotes; 2. it is made (the Board promotes to a queen), and 3. an under-promotion then puts
// the chosen piece on the square and brings the fields that depend on the piece up to date; the
// piece list keeps its order, since the square is the same; 4. the game's bookkeeping, as after
// every half-move of a game.
bool play_uci_move(Program& program, const Uci_move& move, std::string* why) {
  Board& board = program.game_board;
  const int side = board.side_to_move;

  // 1. Legality.
  const int16_t own = side == WHITE ? WHITE_MASK : BLACK_MASK;
  if (!(board.squares[move.from] & own) || !is_legal_move(board, move.from, move.to)) {
    *why = "illegal move";
    return false;
  }
  const bool promotes = (board.squares[move.from] & PAWN_MASK) &&
                        (rank_table[move.to] == 1 || rank_table[move.to] == 8);
  if (move.promotion != 0 && !promotes) {
    *why = "promotion piece given for a move that does not promote";
    return false;
  }

  // 2. The move as the Board knows it.
  const Move_elem played{move.from, move.to, 0, nullptr, nullptr};
  const int captured = board.squares[move.to] != EMPTY ? 1 : 0;
  program.history.position_keys.push_back(position_key(board));
  make_move(board, played);

  // 3. Under-promotion.
  if (promotes && move.promotion != 0 && move.promotion != 'q') {
    const int16_t piece = promoted_piece(move.promotion, side);
    board.squares[move.to] = piece;
    board.hash_board.set_hash_square(move.to, piece);
    rebuild_board_state(board);
    assert(board_is_consistent(board));
  }

  // 4. Bookkeeping.
  judge_move(program.history, board, played, captured);
  if (side == BLACK) ++program.history.move_number;
  return true;
}

void start_uci_game(Program& program) {
  Board board;
  set_initial_position(board);
  start_game_record(program, board, 0, 1);
}

// 1. The starting position, from `startpos` or a FEN (on a copy, so that a refused one changes
// nothing); 2. a new game record from it; 3. the moves one by one, stopping at the first bad one.
bool set_uci_position(Program& program, const std::vector<std::string>& words, std::string* why) {
  // 1. The starting position and where the moves begin.
  Board start;
  Fen_counters counters;
  size_t next = 0;
  if (words.empty()) {
    *why = "position: startpos or fen expected";
    return false;
  }
  if (words[0] == "startpos") {
    set_initial_position(start);
    next = 1;
  } else if (words[0] == "fen") {
    std::string fen;
    for (next = 1; next < words.size() && words[next] != "moves"; ++next) {
      if (!fen.empty()) fen += ' ';
      fen += words[next];
    }
    if (fen.empty()) {
      *why = "position fen: no FEN given";
      return false;
    }
    set_initial_position(start);
    std::string reason;
    if (!read_fen(fen.c_str(), start, &counters, &reason)) {
      *why = "position fen: " + reason;
      return false;
    }
  } else {
    *why = "position: startpos or fen expected, not " + words[0];
    return false;
  }
  if (next < words.size() && words[next] != "moves") {
    *why = "position: moves expected, not " + words[next];
    return false;
  }

  // 2. The new game record.
  start_game_record(program, start, counters.halfmove_clock, counters.move_number);

  // 3. The moves.
  for (size_t i = next + 1; i < words.size(); ++i) {
    Uci_move move;
    std::string reason;
    if (!parse_uci_move(words[i], &move)) {
      *why = "position: bad move text " + words[i];
      return false;
    }
    if (!play_uci_move(program, move, &reason)) {
      *why = "position: " + reason + " " + words[i];
      return false;
    }
  }
  return true;
}
