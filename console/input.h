// Console input: words, integers and single characters from standard input.  End of input at any
// prompt ends the program at once with status 0, after the move-list file is flushed and closed.
#pragma once
#include <cstdint>
#include <string>

[[noreturn]] void end_of_input();

std::string read_word();  // one white-space-delimited word
// Whether a typed word holds a NUL byte: no name, code or move has one, so it is bad input.
bool holds_nul(const std::string& word);
char read_char();  // the next non-blank character
// Reads a word; true with *value set when it is a decimal integer that fits 32 bits.
bool read_int(int32_t* value);
void skip_line();  // discards input up to and including the next line break
