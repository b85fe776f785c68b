// The opening library: "openlibr.bok" read at start-up into a search tree of positions keyed by
// their Forsyth code, each with weighted moves; and the weighted random choice of a library move.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "board/board.h"
#include "movegen/move_list.h"

// ---- The tree of library positions.

// One move that may be played from its position.
struct Library_move {
  int16_t from;         // square of the moving piece
  int16_t to;           // square it moves to
  int16_t probability;  // weight 0..10 in the random choice; 0 is never chosen
  Library_move* next;   // next move of the same position
};

// One position of the library, a node of a search tree ordered by byte-wise key comparison.
struct Library_position {
  char* key;                // owned copy of the position's Forsyth code (side letter first)
  Library_move* moves;      // the position's moves, in the reverse of the file's order
  Library_position* left;   // positions whose keys compare smaller
  Library_position* right;  // positions whose keys compare greater
};

// ---- Reading the file.

// One entry of the file, a half-move of a line.  Number 0 means the file holds no further entry.
struct Library_entry {
  int32_t number;       // full-move number, 1 or more
  int side;             // side letter of the entry: 0 White, 1 Black
  int16_t from;         // square the move starts on
  int16_t to;           // square the move ends on
  int32_t probability;  // weight 0..10
  char move_text[5];    // the move field as read (up to four characters), for error reports
};

// Reads the next entry of `file` into `entry`; false (number 0) when only white space and
// comments remain.  An entry that breaks the format ends the program with status 1.
bool read_library_entry(std::FILE* file, Library_entry& entry);

// ---- The library.

struct Opening_library {
  Library_position* root;  // root of the position tree; null while the library is empty
  int32_t entries_read;    // entries found legal so far, for the progress dots

  Opening_library();                           // reads "openlibr.bok" from the working directory
  explicit Opening_library(const char* path);  // reads the library file at `path` (none: empty)
  ~Opening_library();
  Opening_library(const Opening_library&) = delete;
  Opening_library& operator=(const Opening_library&) = delete;

  // Replaces the library by the contents of the file at `path`, writing the progress text.  A
  // file that cannot be opened leaves the library empty and writes nothing; an error in the file
  // ends the program with status 1.
  void read_opening_library(const char* path);
  // The same reading without any output and without ending the program: false, with the library
  // left empty and a one-line reason in *why (if given), when the file cannot be opened or breaks
  // the format.
  bool load_quietly(const char* path, std::string* why);
  // Reads `entry`, played from `position`, and its whole subtree of continuations and
  // alternatives; leaves the first entry not consumed in `entry` (number 0 at the end).
  void read_library_line(std::FILE* file, const Board& position, Library_entry& entry);
  // Files a move under the Board's position; a move already there keeps its first weight.
  void add_library_move(const Board& board, int16_t from, int16_t to, int16_t probability);
  // The position with this Forsyth code, or null when the library does not hold it.
  const Library_position* find_position(const char* code) const;
};

extern Opening_library opening_library;  // the program's library, read while it starts

// ---- Lookup.

// 1 with a new Move_elem from the move pool in *move (value 0, no next element) when a library
// move of the Board's position was drawn, each in proportion to its weight; else 0.
int lookup_library(const Opening_library& library, const Board& board, Move_elem** move);
