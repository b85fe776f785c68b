// The opening library: a library file read into a search tree of positions keyed by their
// Forsyth code, each with weighted moves; and the weighted random choice of a legal library move.
// Loading writes nothing: its progress goes to a Library_progress and its errors are returned.
#pragma once
#include <cstddef>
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

// The characters of a library file, taken from an open file or from a block of memory.
class Library_text {
 public:
  explicit Library_text(std::FILE* file) : file_(file) {}
  Library_text(const char* data, size_t size) : data_(data), size_(size) {}
  int get();              // the next character as an unsigned char; EOF at the end or on an error
  void unget(int c);      // puts back `c`, the character that get() just returned (never EOF)
  bool finished() const;  // a read has met the end of the text, or the file failed

 private:
  std::FILE* file_ = nullptr;   // the open file, or null when reading from memory
  const char* data_ = nullptr;  // the text in memory (when file_ is null)
  size_t size_ = 0;             // its length in bytes
  size_t next_ = 0;             // index of the next character in data_
  bool ended_ = false;          // a read from memory has met the end
};

// One entry of the file, a half-move of a line.  Number 0 means the file holds no further entry.
struct Library_entry {
  int32_t number;       // full-move number, 1 or more
  int side;             // side letter of the entry: 0 White, 1 Black
  int16_t from;         // square the move starts on
  int16_t to;           // square it ends on
  int32_t probability;  // weight 0..10
  char move_text[5];    // the move field as read (up to four characters), for error reports
};

// What reading one entry found.
enum class Entry_status {
  entry,  // an entry, in the Library_entry
  end,    // only white space and comments were left (number 0)
  error,  // an entry that breaks the format (its move field as far as it was read is kept)
};

Entry_status read_library_entry(Library_text& text, Library_entry& entry);

// ---- Loading.

// How loading a library file ended.
enum class Library_outcome {
  loaded,         // read to its end (it may have held no entry at all)
  no_file,        // the file could not be opened: the library is empty
  bad_file,       // an error in the file, told by the report; the entries before it are kept
  out_of_memory,  // memory ran out while reading; what was read so far is kept
};

struct Library_result {
  Library_outcome outcome;  // how the loading ended
  std::string report;       // for bad_file the error report, whole lines; otherwise empty
};

// What loading tells while it goes, for a front-end that shows it.
class Library_progress {
 public:
  virtual void reading_started() = 0;   // the file is open; its entries are read next
  virtual void tenth_entry() = 0;       // every tenth legal entry the library has ever read
  virtual void reading_finished() = 0;  // the text was read to its end without an error

 protected:
  ~Library_progress() = default;
};

// ---- The library.

struct Opening_library {
  Library_position* root;  // root of the position tree; null while the library is empty
  int32_t entries_read;    // legal entries read over the library's life, for the progress

  Opening_library();  // an empty library
  ~Opening_library();
  Opening_library(const Opening_library&) = delete;
  Opening_library& operator=(const Opening_library&) = delete;

  // Replace the library by the entries of the file at `path`, or of `size` bytes of text at
  // `data`, telling `progress` (which may be null) how the reading goes.  Nothing is written
  // and the process goes on whatever the text holds.
  Library_result load_file(const char* path, Library_progress* progress);
  Library_result load_text(const char* data, size_t size, Library_progress* progress);
  // Files a move under the Board's position; a move already there keeps its first weight.
  // False when memory ran out.
  bool add_library_move(const Board& board, int16_t from, int16_t to, int16_t probability);
  // The position with this Forsyth code, or null when the library does not hold it.
  const Library_position* find_position(const char* code) const;

 private:
  Library_result read_lines(Library_text& text, Library_progress* progress);
};

// ---- Lookup.

// 1 with a new Move_elem from the move pool in *move (value 0, no next element) when a library
// move of the Board's position that is legal on this Board was drawn, each in proportion to its
// weight; else 0.
int lookup_library(const Opening_library& library, const Board& board, Move_elem** move);
