// The words of a command line.
#include "uci/words.h"

#include <cctype>
#include <sstream>

std::vector<std::string> split_words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

std::string text_after_words(const std::string& line, size_t count) {
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  size_t at = 0;
  // Each round skips blanks, then one word: for "a b  c  d " and count 2 the result is "c  d".
  // With too few words, `at` stops at the end and the result is empty.
  for (size_t n = 0; n < count; ++n) {
    while (at < line.size() && blank(line[at])) ++at;
    while (at < line.size() && !blank(line[at])) ++at;
  }
  while (at < line.size() && blank(line[at])) ++at;
  size_t end = line.size();
  while (end > at && blank(line[end - 1])) --end;
  return line.substr(at, end - at);
}

bool parse_number(const std::string& text, int64_t low, int64_t high, int64_t* value) {
  // At most 18 characters, sign included, keeps the number below 10^18, so the sum in the loop
  // cannot overflow int64_t.
  if (text.empty() || text.size() > 18) return false;
  size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
  // A sign with no digit after it is no number.
  if (i == text.size()) return false;
  int64_t number = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    number = number * 10 + (text[i] - '0');
  }
  if (text[0] == '-') number = -number;
  if (number < low || number > high) return false;
  *value = number;
  return true;
}

// Only A to Z change; other bytes stay as they are, whatever the locale.
std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}
