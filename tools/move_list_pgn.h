// The console's move-list file as a PGN game: the file read entry by entry, every move replayed
// with its legality checked, and the game written with the seven-tag roster, SAN moves and the
// computer's figures as comments.  Used by the kestran-pgn tool and its tests.
#pragma once
#include <istream>
#include <string>

#include "board/board.h"

// Where the game began and what the file itself does not hold.
struct Pgn_game_start {
  Board board;                      // the position before the first move of the file
  bool set_up = false;              // the game began from a set-up: SetUp and FEN tags are written
  int halfmove_clock = 0;           // for the FEN tag
  std::string date = "????.??.??";  // the Date tag, "YYYY.MM.DD"
};

struct Pgn_conversion {
  std::string pgn;    // the game as far as it could be read (result "*" after an error)
  std::string error;  // empty when the whole file was read, else one line naming line and move
};

// Converts a move-list file read from `contents`, which is read no further than its first fault;
// a CR before a line break is read as the line break alone.
Pgn_conversion move_list_to_pgn(std::istream& contents, const Pgn_game_start& start);
// The same of the whole contents of a file.
Pgn_conversion move_list_to_pgn(const std::string& contents, const Pgn_game_start& start);
