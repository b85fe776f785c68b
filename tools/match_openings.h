// The match runner's openings: positions from an EPD file and move sequences from a PGN file,
// each checked by playing it, and their order (as read, or shuffled from a seed).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Opening {
  std::string fen;                 // where it begins: a FEN, or empty for the initial position
  std::vector<std::string> moves;  // the moves played from there, in UCI's text
  int line = 0;                    // line of the file where it begins (1 for the first)
};

// Reads an opening file: PGN when its name ends in .pgn or its first non-blank character is '['
// or a move number, EPD otherwise.  An EPD line gives a position by its first four FEN fields,
// or by six when the fifth and sixth are the two counters; blank lines and lines starting with
// '#' are skipped.  A PGN game gives its moves (comments, variations, annotation glyphs and
// move numbers skipped), played from its FEN tag or the initial position.  False, with a reason
// naming the line, for a file that cannot be read, a refused position, an illegal move, an
// opening whose last position ends the game, or a file with no opening.
bool read_openings(const std::string& path, std::vector<Opening>* openings, std::string* why);

// Shuffles the openings into an order fixed by the seed (the same on every run and machine).
void shuffle_openings(std::vector<Opening>* openings, uint64_t seed);
