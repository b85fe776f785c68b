// EPD records: four position fields, then operations "opcode operand ...;" whose operands are
// words or double-quoted strings.
#include "tools/epd_record.h"

#include "movegen/fen.h"
#include "movegen/san.h"

namespace {

// Turns one EPD line into a record and judges a chosen move against it. read_epd_record moves a
// single index through the line, position first, because read_san later resolves each bm or am
// move against record->board. It stops at the first fault with a reason in *why, and the record
// may then be partly filled. epd_solved needs only the from and to squares stored there.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool read_epd_record(const std::string& line, Epd_record* record, std::string* why) {
  // 1. The four position fields.
  size_t at = 0;
  std::string fen;
  for (int field = 0; field < 4; ++field) {
    while (at < line.size() && is_blank(line[at])) ++at;
    const size_t start = at;
    while (at < line.size() && !is_blank(line[at])) ++at;
    // Only the end of the line can leave a field empty here.
    if (start == at) {
      *why = "fewer than four position fields";
      return false;
    }
    if (!fen.empty()) fen += ' ';
    fen += line.substr(start, at - start);
  }
  std::string fen_why;
  if (!read_fen(fen.c_str(), record->board, nullptr, &fen_why)) {
    *why = "bad position: " + fen_why;
    return false;
  }
  // Moves are appended below, so a reused record must lose its old ones first.
  record->id.clear();
  record->best.clear();
  record->avoid.clear();

  // 2. The operations, each ended by ';'.
  for (;;) {
    while (at < line.size() && is_blank(line[at])) ++at;
    if (at == line.size()) break;
    std::vector<std::string> words;  // the opcode and its operands
    bool ended = false;
    while (at < line.size()) {
      while (at < line.size() && is_blank(line[at])) ++at;
      if (at == line.size()) break;
      if (line[at] == ';') {
        ++at;
        ended = true;
        break;
      }
      std::string word;
      // Inside quotes blanks and ';' are ordinary text: id "a; b"; yields the two words id and a;
      // b.
      if (line[at] == '"') {
        const size_t close = line.find('"', at + 1);
        if (close == std::string::npos) {
          *why = "a string without its closing quote";
          return false;
        }
        word = line.substr(at + 1, close - at - 1);
        at = close + 1;
      } else {
        while (at < line.size() && !is_blank(line[at]) && line[at] != ';') word += line[at++];
      }
      words.push_back(word);
    }
    // Still false when the line ran out first, as in "bm e4" with no semicolon.
    if (!ended) {
      *why = "an operation without its ';'";
      return false;
    }
    if (words.empty()) continue;  // ";;"
    const std::string& opcode = words[0];
    if (opcode == "id") {
      record->id = words.size() > 1 ? words[1] : "";
    } else if (opcode == "bm" || opcode == "am") {
      if (words.size() < 2) {
        *why = opcode + " without a move";
        return false;
      }
      for (size_t i = 1; i < words.size(); ++i) {
        Epd_move move{0, 0, words[i]};
        std::string san_why;
        if (!read_san(record->board, words[i].c_str(), &move.from, &move.to, &san_why)) {
          *why = opcode + " " + san_why;
          return false;
        }
        (opcode == "bm" ? record->best : record->avoid).push_back(move);
      }
    }
    // Other operations (comments, counters, analysis) play no part here.
  }
  if (record->best.empty() && record->avoid.empty()) {
    *why = "neither bm nor am";
    return false;
  }
  return true;
}

bool epd_solved(const Epd_record& record, int16_t from, int16_t to) {
  // Without bm moves this starts true, so an am-only record is solved by any move not listed. The
  // avoid loop can still return false after a match in best.
  bool best = record.best.empty();
  for (const Epd_move& m : record.best)
    if (m.from == from && m.to == to) best = true;
  for (const Epd_move& m : record.avoid)
    if (m.from == from && m.to == to) return false;
  return best;
}
