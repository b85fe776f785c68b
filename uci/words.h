// The words of a command line as the UCI engine reads them: the words themselves, the text after
// some of them, whole numbers in a range and names compared without case.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The words of `line`, split at white space.
std::vector<std::string> split_words(const std::string& line);
// The text of `line` after its first `count` words, without the blanks that surround it: a value
// as it was typed, its inner blanks kept (a file name may hold two spaces in a row).
std::string text_after_words(const std::string& line, size_t count);
// A whole number in [low, high] from `text`; false when it is none.
bool parse_number(const std::string& text, int64_t low, int64_t high, int64_t* value);
// How `text` reads as a whole number of at most `high`, where a larger one, of any number of
// digits, stands for `high`: a number (in *value), one below `low`, or no number at all.
enum class Bounded_number { number, below, none };
Bounded_number read_bounded_number(const std::string& text, int64_t low, int64_t high,
                                   int64_t* value);
// The lower-case form of an option name, for comparisons that ignore case.
std::string lower(std::string text);
