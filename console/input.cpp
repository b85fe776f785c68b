// Console input.  Every read goes through these functions so that the end of standard input is
// met in one place: the program then stops at once with status 0 instead of looping on a closed
// stream.
#include "console/input.h"

#include <cstdlib>
#include <iostream>
#include <limits>

#include "console/move_list_file.h"

void end_of_input() {
  std::cout.flush();
  close_move_list_file();  // keep what the running game has written so far
  std::exit(0);
}

std::string read_word() {
  std::string word;
  if (!(std::cin >> word)) end_of_input();
  return word;
}

bool holds_nul(const std::string& word) { return word.find('\0') != std::string::npos; }

char read_char() {
  char c = 0;
  if (!(std::cin >> c)) end_of_input();
  return c;
}

// Decimal integer with an optional sign and at least one digit, nothing else, within 32 bits.
static bool parse_int32(const std::string& word, int32_t* value) {
  size_t i = 0;
  bool negative = false;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) {
    negative = word[i] == '-';
    ++i;
  }
  if (i == word.size()) return false;
  // Accumulate the magnitude as a negative number: that range reaches -2^31.
  int64_t magnitude = 0;
  for (; i < word.size(); ++i) {
    char c = word[i];
    if (c < '0' || c > '9') return false;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > int64_t(std::numeric_limits<int32_t>::max()) + 1) return false;
  }
  int64_t result = negative ? -magnitude : magnitude;
  if (result > std::numeric_limits<int32_t>::max()) return false;
  *value = static_cast<int32_t>(result);
  return true;
}

bool read_int(int32_t* value) { return parse_int32(read_word(), value); }

void skip_line() {
  std::cin.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  if (std::cin.eof()) end_of_input();
}
