// One record of an EPD test suite: the position (the first four FEN fields) and the operations
// that the suite runner uses, "bm" (best moves), "am" (moves to avoid) and "id".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"

struct Epd_move {
  int16_t from;
  int16_t to;
  std::string san;  // as the record writes it
};

struct Epd_record {
  Board board;                  // the position
  std::string id;               // the "id" operand, empty when there is none
  std::vector<Epd_move> best;   // "bm": the move chosen should be one of these
  std::vector<Epd_move> avoid;  // "am": the move chosen should be none of these
};

// Reads one line.  False with a one-line reason for a bad position, a malformed operation, a bm
// or am move that is not legal in the position, or a record with neither bm nor am.
bool read_epd_record(const std::string& line, Epd_record* record, std::string* why);

// Whether a chosen move solves the record: one of the best moves (when there are any) and none
// of the moves to avoid.
bool epd_solved(const Epd_record& record, int16_t from, int16_t to);
