// The xboard protocol (version 2) beside UCI, and the choice between the two by the first command.
// xboard's commands become the UCI engine's own lines, read by run_uci on a thread of its own, and
// its replies become xboard's words, so that both protocols play with the same options, library,
// searches and time rules; the game (its moves, their legality and its end) is kept here too.
#pragma once
#include <istream>

#include "uci/session.h"

// Reads `in` up to its first command: `xboard` goes on with run_xboard, anything else (`uci`
// above all) with run_uci, that line being its first command.
void run_engine(Uci_session& session, std::istream& in);

// The xboard protocol on the lines of `in` after `xboard`, until `quit` or the end of the input,
// with `session` as the UCI engine's record, whose output comes here meanwhile.  Everything is
// written to standard output.
void run_xboard(Uci_session& session, std::istream& in);
