// The UCI protocol: commands read line by line, the engine's options, the search on a thread
// of its own with `info` lines of its progress, and `bestmove`.
#pragma once
#include <istream>
#include <span>

#include "uci/option_table.h"
#include "uci/session.h"

// Reads commands from `in` until `quit` or the end of the input, playing the game of the
// session's program (whose library the BookFile option's file fills, and whose table is built
// here when it has none); a search still running then is stopped first.  Everything is written
// through the session's output.
void run_uci(Uci_session& session, std::istream& in);

// `bench`: the benchmark's positions searched, then its count and speed through the session's
// output.
void run_uci_bench(Uci_session& session);

// The engine's options, in the order `uci` lists them.
std::span<const Uci_option> uci_options();
