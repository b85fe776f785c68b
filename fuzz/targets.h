// The fuzz targets: each is one function that takes an input of any bytes, runs it through a
// part of the program, and aborts on a fault (a crash, a sanitizer report or a failed check).
// The libFuzzer programs and the regression test reach them by name.
#pragma once
#include <cstddef>
#include <cstdint>

struct Fuzz_target {
  const char* name;                                  // as in fuzz/corpus/<name>, fuzz_<name>
  int (*run_one)(const uint8_t* data, size_t size);  // one input; always returns 0
};

// Positions typed as Forsyth codes, with the set-up's checks, its completion and the code read
// back from the Board.
int run_forsyth(const uint8_t* data, size_t size);
// Typed move words and the legality test on positions played from the input, judged against
// the generated moves.
int run_moves(const uint8_t* data, size_t size);
// The computer's choice on positions played from the input, searched a little.
int run_search(const uint8_t* data, size_t size);
// The whole console: menus, dialogues and games on the input as typed.
int run_console(const uint8_t* data, size_t size);
// The opening-library reader on the input as the whole file.
int run_library(const uint8_t* data, size_t size);
// Positions in the standard FEN notation, written back and read again, with moves played from
// the position.
int run_fen(const uint8_t* data, size_t size);
// SAN moves read and written on positions played from the input.
int run_san(const uint8_t* data, size_t size);
// Move-list files turned into PGN, whose moves are replayed.
int run_pgn(const uint8_t* data, size_t size);
// EPD records, one a line.
int run_epd(const uint8_t* data, size_t size);
// The UCI engine on the input as its command lines.
int run_uci_commands(const uint8_t* data, size_t size);

extern const Fuzz_target fuzz_targets[];  // every target, ended by a null name
// The target of this name, or null.
const Fuzz_target* find_fuzz_target(const char* name);
