// The UCI protocol: commands read line by line, the engine's options, the search on a thread
// of its own with `info` lines of its progress, and `bestmove`.
#pragma once
#include <istream>

#include "game/program.h"

// Reads commands from `in` until `quit` or the end of the input, playing the game of `program`
// (whose library the BookFile option's file fills, and whose table is built here when it has
// none); a search still running then is stopped first.  Everything is written to standard output.
void run_uci(Program& program, std::istream& in);

// `bench`: the benchmark's positions searched, then its count and speed on standard output.
void run_uci_bench();
