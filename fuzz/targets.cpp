// The table of the fuzz targets.
#include "fuzz/targets.h"

#include <cstring>

// Maps each target's name to its function; the lookup stops at the null name, so a new entry must
// go before that last one.
const Fuzz_target fuzz_targets[] = {
    {"forsyth", run_forsyth},  {"moves", run_moves},     {"search", run_search},
    {"console", run_console},  {"library", run_library}, {"fen", run_fen},
    {"san", run_san},          {"pgn", run_pgn},         {"epd", run_epd},
    {"uci", run_uci_commands}, {nullptr, nullptr}};

// The comparison is exact, including case, and the result points into the static table, so it
// stays valid.
const Fuzz_target* find_fuzz_target(const char* name) {
  for (const Fuzz_target* target = fuzz_targets; target->name != nullptr; ++target)
    if (std::strcmp(target->name, name) == 0) return target;
  return nullptr;
}
