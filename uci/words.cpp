// The words of a command line.
#include "uci/words.h"

#include <cctype>
#include <sstream>

// Cuts command lines into words or trailing text and turns words into checked numbers. The
// functions share no state, and number text that is refused shows in the return value while *value
// stays untouched. Of the two number readers, parse_number refuses what lies outside the range,
// while read_bounded_number brings a number above it down to the upper end.
std::vector<std::string> split_words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

std::string text_after_words(const std::string& line, size_t count) {
  // The cast matters for bytes above 127, since std::isspace is undefined for a negative char.
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  size_t at = 0;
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
  // At most eighteen characters, sign included, keep the value below 10^18, so the sum cannot
  // overflow int64_t; longer text is refused even when the excess is leading zeros.
  if (text.empty() || text.size() > 18) return false;
  size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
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

Bounded_number read_bounded_number(const std::string& text, int64_t low, int64_t high,
                                   int64_t* value) {
  const bool negative = !text.empty() && text[0] == '-';
  size_t i = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (i == text.size()) return Bounded_number::none;
  for (size_t k = i; k < text.size(); ++k)
    if (text[k] < '0' || text[k] > '9') return Bounded_number::none;
  while (i + 1 < text.size() && text[i] == '0') ++i;  // leading zeros
  // Eighteen digits always fit; a longer number is beyond either end.
  if (text.size() - i > 18) {
    if (negative) return Bounded_number::below;
    *value = high;
    return Bounded_number::number;
  }
  int64_t number = 0;
  for (; i < text.size(); ++i) number = number * 10 + (text[i] - '0');
  if (negative) number = -number;
  // With low 1 and high 100, "250" stores 100, while "0" returns below and stores nothing.
  if (number < low) return Bounded_number::below;
  *value = number > high ? high : number;
  return Bounded_number::number;
}

std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}
