// The UCI protocol: commands read line by line, the engine's options, the search on a thread
// of its own with `info` lines of its progress, and `bestmove`.
#pragma once
#include <functional>
#include <istream>
#include <string>

#include "game/program.h"

// Reads commands from `in` until `quit` or the end of the input, playing the game of `program`
// (whose library the BookFile option's file fills, and whose table is built here when it has
// none); a search still running then is stopped first.  Everything is written to standard output.
void run_uci(Program& program, std::istream& in);

// `bench`: the benchmark's positions searched, then its count and speed on standard output.
void run_uci_bench();

// Where the engine's lines go: standard output, or, while `reader` is set, `reader`, called with
// each line (without its newline) from the thread that writes it.  The xboard protocol's
// front-end (uci/xboard.h) reads them so; an empty function gives them back to standard output.
void set_uci_output(std::function<void(const std::string&)> reader);
