// The test-suite runner: the computer's search (no opening library, nothing printed by the
// search) on every record of an EPD file, one line per record and a summary; a record it cannot
// read is reported on standard error.
//
//   kestran-epd SUITE.epd (--depth N | --seconds S) [--search strong|classic]
//
// --depth N searches each position to depth N with no time limit; --seconds S gives each
// position S seconds, held by the hard limit inside the search.  --search picks the strong
// search (the default) or the console's.  Status 0 when every record was
// read, 1 when the file cannot be read, holds no record, or some records could not be read (each
// reported by its line), 2 for bad arguments.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/platform.h"
#include "game/computer_turn.h"
#include "movegen/move_list.h"
#include "movegen/san.h"
#include "search/alpha_beta.h"
#include "search/hash_table.h"
#include "search/search.h"
#include "search/transposition.h"
#include "tools/epd_record.h"

// The program needs no program record: each record is searched on a Board of its own, without a
// library, with the classic search's table of the console's size.  Before anything allocates,
// memory that cannot be had ends the program with a one-line message.
static const std::new_handler previous_new_handler = std::set_new_handler(out_of_memory);
static const std::unique_ptr<Hash_table> hash_table(new_hash_table());  // the console's table

namespace {

int usage() {
  std::fprintf(
      stderr, "usage: kestran-epd SUITE.epd (--depth N | --seconds S) [--search strong|classic]\n");
  return 2;
}

// Milliseconds of a steady clock, the time source of the search limits.
int64_t milliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// "+3.20": a value in hundredths of a pawn, from the side to move.
std::string pawns(int32_t value) {
  const int32_t size = value < 0 ? -value : value;
  char text[32];
  std::snprintf(text, sizeof text, "%c%d.%02d", value < 0 ? '-' : '+', size / 100, size % 100);
  return text;
}

// A mate in `moves` (mated when negative) as "#3" or "#-2".
std::string mate_text(int moves) {
  std::string text = moves < 0 ? "#-" : "#";
  text += std::to_string(moves < 0 ? -moves : moves);
  return text;
}

// A value of the strong search: a mate as "#N" (mates in N moves) or "#-N" (is mated in N),
// otherwise in pawns.
std::string strong_value(int value) {
  if (value >= MATE_IN_MAX_PLY) return mate_text((MATE - value + 1) / 2);
  if (value <= -MATE_IN_MAX_PLY) return mate_text(-std::max(1, (MATE + value) / 2));
  return pawns(value);
}

// A value of the classic search, whose forced results are mates as far off as the iteration
// that found them reached.
std::string classic_value(int32_t value, int depth) {
  if (value >= FORCED_VALUE) return mate_text((depth + 1) / 2);
  if (value <= -FORCED_VALUE) return mate_text(-std::max(1, depth / 2));
  return pawns(value);
}

// A record that cannot be read, on standard error after the progress line is wiped.
void report_unreadable(size_t line, const std::string& why) {
  std::fprintf(stderr, "\r%-40s\rkestran-epd: line %zu: unreadable record: %s\n", "", line,
               why.c_str());
  std::fflush(stderr);
}

std::string move_names(const std::vector<Epd_move>& moves) {
  std::string names;
  for (const Epd_move& m : moves) names += (names.empty() ? "" : " ") + m.san;
  return names;
}

// "bm Nf3; am Qxb7": what the record asks for.
std::string expectation(const Epd_record& record) {
  std::string expected;
  if (!record.best.empty()) expected += "bm " + move_names(record.best);
  if (!record.avoid.empty())
    expected += (expected.empty() ? "am " : "; am ") + move_names(record.avoid);
  return expected;
}

}  // namespace

int main(int argc, char** argv) {
  // 1. Arguments: the suite, exactly one of the two limits and perhaps the search.
  bool strong = true;
  if (argc == 6) {
    const std::string word = argv[argc - 2], which = argv[argc - 1];
    if (word != "--search") return usage();
    if (which != "strong" && which != "classic") {
      std::fprintf(stderr, "kestran-epd: bad search: %s (strong or classic)\n", which.c_str());
      return 2;
    }
    strong = which == "strong";
    argc -= 2;
  }
  if (argc != 4) return usage();
  const char* path = argv[1];
  const std::string option = argv[2];
  char* end = nullptr;
  int depth = MAX_SEARCH_DEPTH;
  int64_t time_limit = NO_TIME_LIMIT;  // milliseconds per position
  if (option == "--depth") {
    const long n = std::strtol(argv[3], &end, 10);
    const int deepest = strong ? MAX_STRONG_DEPTH : MAX_SEARCH_DEPTH;
    if (end == argv[3] || *end != '\0' || n < 1 || n > deepest) {
      std::fprintf(stderr, "kestran-epd: bad depth: %s (1 to %d)\n", argv[3], deepest);
      return 2;
    }
    depth = int(n);
  } else if (option == "--seconds") {
    const double s = std::strtod(argv[3], &end);
    if (end == argv[3] || *end != '\0' || !(s > 0) || s > 86400) {
      std::fprintf(stderr, "kestran-epd: bad seconds: %s (more than 0, at most 86400)\n", argv[3]);
      return 2;
    }
    time_limit = int64_t(s * 1000 + 0.5);
    if (time_limit < 1) time_limit = 1;
  } else {
    return usage();
  }

  // 2. The records.
  // A folder opens as a stream but reads as nothing: it is refused as what it is.
  std::ifstream file(path);
  struct stat status {};
  const bool folder = file && stat(path, &status) == 0 && S_ISDIR(status.st_mode);
  if (folder) errno = EISDIR;
  if (!file || folder) {
    std::fprintf(stderr, "kestran-epd: cannot read %s: %s\n", path, std::strerror(errno));
    return 1;
  }
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  size_t records = 0;
  for (const std::string& line : lines)
    if (line.find_first_not_of(" \t\r") != std::string::npos) ++records;
  if (records == 0) {
    std::fprintf(stderr, "kestran-epd: %s holds no records\n", path);
    return 1;
  }

  Transposition_table strong_table;
  if (strong && !strong_table.resize(64)) {
    std::fprintf(stderr, "kestran-epd: no memory for the table\n");
    return 1;
  }

  // 3. Each record searched afresh: an empty table, no killers, the same random draws.
  int solved = 0, searched = 0, unreadable = 0;
  int64_t total_positions = 0;
  const int64_t suite_start = milliseconds();
  size_t record_number = 0;
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;  // blank lines
    ++record_number;
    Epd_record record;
    std::string why;
    if (!read_epd_record(line, &record, &why)) {
      ++unreadable;
      report_unreadable(n + 1, why);
      continue;
    }
    const std::string id = record.id.empty() ? "line " + std::to_string(n + 1) : record.id;
    std::fprintf(stderr, "\r%zu of %zu: %-20s", record_number, records, id.c_str());
    std::fflush(stderr);

    Board board = record.board;
    if (strong) {
      // A fresh table for every record, so that each is searched as on its own.
      strong_table.clear();
      strong::Limits limits;
      limits.max_depth = depth;
      limits.clock = milliseconds;
      limits.start = milliseconds();
      limits.hard_limit = time_limit;
      const strong::Result result = strong::search(board, limits, strong_table, nullptr);
      ++searched;
      const bool ok = epd_solved(record, result.best.from, result.best.to);
      if (ok) ++solved;
      total_positions += result.nodes;
      std::printf("%s: %s, value %s, depth %d, seldepth %d, %lld nodes: %s (%s)\n", id.c_str(),
                  write_san(record.board, result.best.from, result.best.to).c_str(),
                  strong_value(result.value).c_str(), result.depth, result.seldepth,
                  static_cast<long long>(result.nodes), ok ? "solved" : "not solved",
                  expectation(record).c_str());
      std::fflush(stdout);
      continue;
    }
    Move_elem* candidates = computer_candidates(board);
    if (candidates == nullptr) {  // read_san accepted a move, so this cannot happen
      ++unreadable;
      report_unreadable(n + 1, "no legal move");
      continue;
    }
    hash_table->clear_hash_table();
    seed_random(1);
    const int64_t start = milliseconds();
    // The whole time may go to the search: iterations begin until the hard limit stops one.
    const Search_limits limits{.max_depth = depth,
                               .clock = milliseconds,
                               .start = start,
                               .allotment = time_limit,
                               .limit = NO_TIME_LIMIT,
                               .hard_limit = time_limit,
                               .node_limit = INT64_MAX,
                               .stop = nullptr,
                               .threads = 1};
    const Turn_result result = choose_computer_move(
        board, candidates, Turn_request{nullptr, limits, hash_table.get()}, nullptr);
    ++searched;
    const bool ok = epd_solved(record, result.from, result.to);
    if (ok) ++solved;
    total_positions += result.positions_evaluated;
    const std::string expected = expectation(record);
    std::printf("%s: %s, value %s, depth %d%s, %lld positions: %s (%s)\n", id.c_str(),
                write_san(record.board, result.from, result.to).c_str(),
                classic_value(result.value, result.depth).c_str(), result.depth,
                result.cut_short ? "-" : "", static_cast<long long>(result.positions_evaluated),
                ok ? "solved" : "not solved", expected.c_str());
    std::fflush(stdout);
  }
  const double seconds = double(milliseconds() - suite_start) / 1000;
  std::fprintf(stderr, "\r%-40s\r", "");
  std::printf("Solved: %d of %d", solved, searched);
  if (unreadable > 0)
    std::printf(" (%d unreadable record%s not counted)", unreadable, unreadable == 1 ? "" : "s");
  std::printf(strong ? ", %lld nodes searched, %.1f seconds\n"
                     : ", %lld positions evaluated, %.1f seconds\n",
              static_cast<long long>(total_positions), seconds);
  return unreadable > 0 ? 1 : 0;
}
