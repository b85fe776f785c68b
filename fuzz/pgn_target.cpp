// Fuzz target: a move-list file turned into PGN.
//   the starting position as fuzz::position_from_bytes takes it from the front of the input (a
//   set-up game unless it is the initial position);
//   the rest: the contents of the move-list file.
// The error must be one line (or none); the PGN must hold the seven tags, and a FEN tag where the
// game did not begin at the initial position that reads back to the starting position; its moves
// must replay from there as SAN, and its last word must be the result of the Result tag.
#include <cstring>
#include <sstream>
#include <string>

#include "board/forsyth.h"
#include "board/make_move.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/targets.h"
#include "movegen/fen.h"
#include "movegen/san.h"
#include "tools/move_list_pgn.h"

namespace {

// The value of the tag `name` in the PGN, and whether it is there.
bool tag_value(const std::string& pgn, const std::string& name, std::string* value) {
  const std::string start = "[" + name + " \"";
  const size_t at = pgn.find(start);
  if (at == std::string::npos) return false;
  const size_t end = pgn.find("\"]\n", at);
  if (end == std::string::npos) return false;
  *value = pgn.substr(at + start.size(), end - at - start.size());
  return true;
}

bool is_move_number(const std::string& word) {
  size_t i = 0;
  while (i < word.size() && word[i] >= '0' && word[i] <= '9') ++i;
  if (i == 0 || i == word.size()) return false;
  for (; i < word.size(); ++i)
    if (word[i] != '.') return false;
  return true;
}

}  // namespace

int run_pgn(const uint8_t* data, size_t size) {
  fuzz::Bytes bytes(data, size);
  Pgn_game_start start;
  fuzz::position_from_bytes(start.board, bytes);
  Board initial;
  set_initial_position(initial);
  char code[FORSYTH_SIZE], initial_code[FORSYTH_SIZE];
  forsyth_code(start.board, code);
  forsyth_code(initial, initial_code);
  start.set_up = std::strcmp(code, initial_code) != 0;
  const std::string contents = bytes.rest();

  const Pgn_conversion conversion = move_list_to_pgn(contents, start);
  fuzz::check(conversion.error.find('\n') == std::string::npos, "PGN error of more than a line",
              conversion.error);
  const std::string& pgn = conversion.pgn;

  // 1. The tags.
  std::string value, result;
  for (const char* name : {"Event", "Site", "Date", "Round", "White", "Black"})
    fuzz::check(tag_value(pgn, name, &value), "PGN tag missing", name);
  fuzz::check(tag_value(pgn, "Result", &result), "PGN tag missing", "Result");
  Board board = start.board;
  std::string fen;
  if (tag_value(pgn, "FEN", &fen)) {
    Board from_tag;
    std::string why;
    fuzz::check(read_fen(fen.c_str(), from_tag, nullptr, &why), "PGN FEN tag refused", why);
    fuzz::check(
        std::memcmp(from_tag.squares, board.squares, sizeof board.squares) == 0 &&
            from_tag.side_to_move == board.side_to_move &&
            std::memcmp(from_tag.can_castle, board.can_castle, sizeof board.can_castle) == 0,
        "PGN FEN tag is another position", fen);
  } else {
    fuzz::check(!start.set_up, "PGN of a set-up game without a FEN tag");
  }

  // 2. The moves, replayed; comments and move numbers skipped.
  const size_t movetext = pgn.find("\n\n");
  fuzz::check(movetext != std::string::npos, "PGN without movetext");
  std::istringstream words(pgn.substr(movetext + 2));
  std::string word, last;
  int depth = 0;  // inside a comment
  while (words >> word) {
    last = word;
    if (word.front() == '{') ++depth;
    const bool comment = depth > 0;
    if (word.back() == '}') --depth;
    if (comment || is_move_number(word) || word == result) continue;
    int16_t from = 0, to = 0;
    std::string why;
    fuzz::check(read_san(board, word.c_str(), &from, &to, &why), "PGN move does not replay",
                word + ": " + why);
    make_move(board, {from, to, 0, nullptr, nullptr});
  }
  fuzz::check(depth == 0, "PGN comment not closed");
  fuzz::check(last == result, "PGN does not end with its result", last);
  return 0;
}
