// The match runner's openings: the EPD and PGN readers, each opening checked by playing it on a
// Match_position, and a shuffle of its own random numbers.
#include "tools/match_openings.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "tools/match_position.h"

namespace {

bool is_number(const std::string& word) {
  if (word.empty()) return false;
  for (char c : word)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Plays an opening on a fresh position; false with a reason when it cannot be played or when
// the game would already be over.
bool check_opening(const Opening& opening, std::string* why) {
  Match_position position;
  if (!set_match_position(&position, opening.fen, why)) return false;
  for (const std::string& move : opening.moves)
    if (!play_uci_text(&position, move, nullptr, why)) return false;
  if (rules_end(position) != Rules_end::none) {
    *why = "the game is over at the end of the opening";
    return false;
  }
  return true;
}

bool read_epd(std::istream& in, std::vector<Opening>* openings, std::string* why) {
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    std::istringstream words(text);
    std::vector<std::string> fields;
    std::string word;
    while (fields.size() < 6 && words >> word) fields.push_back(word);
    if (fields.empty() || fields[0][0] == '#') continue;
    if (fields.size() < 4) {
      *why = "line " + std::to_string(line) + ": fewer than four FEN fields";
      return false;
    }
    Opening opening;
    opening.line = line;
    const bool counters = fields.size() == 6 && is_number(fields[4]) && is_number(fields[5]);
    for (size_t i = 0; i < (counters ? 6u : 4u); ++i) opening.fen += (i > 0 ? " " : "") + fields[i];
    std::string reason;
    if (!check_opening(opening, &reason)) {
      *why = "line " + std::to_string(line) + ": " + reason;
      return false;
    }
    openings->push_back(opening);
  }
  return true;
}

// The PGN reader.  A game is its tag section then its move text; it ends at a result or where
// the next tag section begins.
class Pgn_reader {
 public:
  Pgn_reader(std::istream& in, std::vector<Opening>* openings) : in_(in), openings_(openings) {}

  bool read(std::string* why) {
    std::string text;
    while (std::getline(in_, text)) {
      ++line_;
      if (!text.empty() && text.back() == '\r') text.pop_back();
      if (!text.empty() && text[0] == '%') continue;  // an escaped line
      if (!read_line(text, why)) return false;
    }
    if (depth_ > 0 || in_comment_) return fail("unclosed comment or variation", why);
    return finish(why);
  }

 private:
  bool fail(const std::string& reason, std::string* why) {
    *why = "line " + std::to_string(game_line_ > 0 ? game_line_ : line_) + ": " + reason;
    return false;
  }

  // Starts a game at the current line unless one has begun.
  void begin() {
    if (!in_game_) {
      in_game_ = true;
      game_line_ = line_;
      fen_.clear();
      moves_.clear();
      position_ready_ = false;
    }
  }

  // Ends the game begun, if any: its opening is kept.
  bool finish(std::string* why) {
    if (!in_game_) return true;
    in_game_ = false;
    Opening opening;
    opening.fen = fen_;
    opening.moves = moves_;
    opening.line = game_line_;
    std::string reason;
    if (!check_opening(opening, &reason)) return fail(reason, why);
    openings_->push_back(opening);
    game_line_ = 0;
    return true;
  }

  bool read_line(const std::string& text, std::string* why) {
    size_t i = 0;
    while (i < text.size()) {
      const char c = text[i];
      if (in_comment_) {
        const size_t close = text.find('}', i);
        if (close == std::string::npos) return true;
        in_comment_ = false;
        i = close + 1;
      } else if (c == '{') {
        in_comment_ = true;
        ++i;
      } else if (c == ';') {
        return true;
      } else if (c == '(') {
        ++depth_;
        ++i;
      } else if (c == ')') {
        if (depth_ > 0) --depth_;
        ++i;
      } else if (depth_ > 0 || std::isspace(static_cast<unsigned char>(c))) {
        ++i;
      } else if (c == '[') {
        // A tag: a new game when the previous one had move text.
        if (in_game_ && !moves_.empty() && !finish(why)) return false;
        begin();
        const size_t close = text.find(']', i);
        if (close == std::string::npos) return fail("unclosed tag", why);
        read_tag(text.substr(i + 1, close - i - 1));
        i = close + 1;
      } else {
        size_t end = i;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) &&
               std::string("{;()[").find(text[end]) == std::string::npos)
          ++end;
        if (!read_token(text.substr(i, end - i), why)) return false;
        i = end;
      }
    }
    return true;
  }

  void read_tag(const std::string& tag) {
    std::istringstream words(tag);
    std::string name;
    words >> name;
    const size_t open = tag.find('"'), close = tag.rfind('"');
    if (name == "FEN" && open != std::string::npos && close > open)
      fen_ = tag.substr(open + 1, close - open - 1);
  }

  bool read_token(std::string token, std::string* why) {
    if (token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*") {
      begin();
      return finish(why);
    }
    if (token[0] == '$') return true;  // an annotation glyph
    // A move number, perhaps run into its move ("1.e4", "12...Nf6").
    size_t digits = 0;
    while (digits < token.size() && std::isdigit(static_cast<unsigned char>(token[digits])))
      ++digits;
    if (digits > 0 && digits < token.size() && token[digits] == '.') {
      while (digits < token.size() && token[digits] == '.') ++digits;
      token.erase(0, digits);
      if (token.empty()) return true;
    } else if (digits == token.size()) {
      return true;
    }
    begin();
    if (!position_ready_) {
      std::string reason;
      if (!set_match_position(&position_, fen_, &reason)) return fail("FEN tag: " + reason, why);
      position_ready_ = true;
    }
    std::string uci, reason;
    if (!play_san_text(&position_, token, &uci, &reason))
      return fail("move " + token + " (line " + std::to_string(line_) + "): " + reason, why);
    moves_.push_back(uci);
    return true;
  }

  std::istream& in_;
  std::vector<Opening>* openings_;
  int line_ = 0;                    // line being read
  int game_line_ = 0;               // line where the game being read began
  bool in_game_ = false;            // a game has begun and not ended
  bool in_comment_ = false;         // inside { }
  int depth_ = 0;                   // variations open
  std::string fen_;                 // the game's FEN tag, empty when none
  std::vector<std::string> moves_;  // its moves so far
  Match_position position_;         // the game's position after them
  bool position_ready_ = false;     // position_ holds the game's start and moves
};

}  // namespace

bool read_openings(const std::string& path, std::vector<Opening>* openings, std::string* why) {
  openings->clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *why = "cannot read " + path;
    return false;
  }
  // The kind: by name, else by the first non-blank character.
  bool pgn = path.size() >= 4 && path.compare(path.size() - 4, 4, ".pgn") == 0;
  if (!pgn && !(path.size() >= 4 && path.compare(path.size() - 4, 4, ".epd") == 0)) {
    char c = 0;
    while (in.get(c) && std::isspace(static_cast<unsigned char>(c))) {
    }
    pgn = c == '[' || std::isdigit(static_cast<unsigned char>(c));
    in.clear();
    in.seekg(0);
  }
  std::string reason;
  const bool read = pgn ? Pgn_reader(in, openings).read(&reason) : read_epd(in, openings, &reason);
  if (!read) {
    *why = path + ": " + reason;
    return false;
  }
  if (openings->empty()) {
    *why = path + ": no opening in the file";
    return false;
  }
  return true;
}

void shuffle_openings(std::vector<Opening>* openings, uint64_t seed) {
  // splitmix64, for the same order everywhere.
  uint64_t state = seed;
  auto next = [&state] {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  };
  for (size_t i = openings->size(); i > 1; --i) {
    const size_t j = size_t(next() % i);
    std::swap((*openings)[i - 1], (*openings)[j]);
  }
}
