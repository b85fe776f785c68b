// Fuzz target: the UCI engine fed the input as its command lines, after lines that put every
// option back to its default and start a new game.  The engine's standard output goes to a file
// of the target's working directory for the run.  A line that names the BookFile option has each
// '/' read as '_', so that no library is read from outside that directory; in a line that names
// the Hash option every number above 16 is read as 16, so that no run spends its time on a table
// of a gigabyte, and a `bench` line is left out, since the benchmark's seconds of search would
// hold up every run that reached it.  Faults: a crash or a
// sanitizer report, the program's end, a line of output that is not one the engine writes, more
// `bestmove` lines than `go` commands, an unsound game Board.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "eval/strong_weights.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/targets.h"
#include "game/program.h"
#include "uci/engine.h"
#include "uci/session.h"

namespace {

// The engine's record and its session, kept over the runs as the engine keeps them over its games
// (the library read stays read while the BookFile option names the same file).
Program program;
Uci_session session(program);

constexpr const char* OUTPUT = "uci.out";  // the engine's standard output during a run

// Every option at its default, and a new game.
const char* const PRELUDE =
    "setoption name OwnBook value true\n"
    "setoption name BookFile value openlibr.bok\n"
    "setoption name Move Overhead value 50\n"
    "setoption name Seed value 0\n"
    "setoption name Hash value 6\n"
    "setoption name Search value Strong\n"
    "setoption name MultiPV value 1\n"
    "setoption name UCI_LimitStrength value false\n"
    "setoption name UCI_Elo value 1900\n"
    "ucinewgame\n";

constexpr int64_t LARGEST_HASH = 16;  // megabytes of the largest table a run may ask for

// Every number of the line above LARGEST_HASH, as LARGEST_HASH.
std::string capped_numbers(const std::string& line) {
  std::string text;
  for (size_t i = 0; i < line.size();) {
    if (line[i] < '0' || line[i] > '9') {
      text += line[i++];
      continue;
    }
    size_t end = i;
    int64_t number = 0;
    for (; end < line.size() && line[end] >= '0' && line[end] <= '9'; ++end)
      if (number <= LARGEST_HASH) number = number * 10 + (line[end] - '0');
    text += number > LARGEST_HASH ? std::to_string(LARGEST_HASH) : line.substr(i, end - i);
    i = end;
  }
  return text;
}

// The input's lines, with the BookFile and Hash lines made safe.
std::string commands(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::string text, line;
  while (std::getline(in, line)) {
    std::string lower = line;
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (lower.find("bookfile") != std::string::npos)
      for (char& c : line)
        if (c == '/') c = '_';
    if (lower.find("hash") != std::string::npos) line = capped_numbers(line);
    std::istringstream words(line);
    std::string first;
    if (words >> first && first == "bench") continue;
    text += line + "\n";
  }
  return text;
}

bool starts_with(const std::string& line, const char* word) { return line.rfind(word, 0) == 0; }

// A line of the strong evaluation's `eval`: its heading, a term's sums (the term's name first),
// the phase, or the value of an ending known by rule.
bool strong_evaluation_line(const std::string& line) {
  if (starts_with(line, "Term ") || starts_with(line, "Phase ") ||
      starts_with(line, "Known ending "))
    return true;
  for (const strong::Term_info& term : strong::terms)
    if (starts_with(line, term.name) && line.size() > std::strlen(term.name) &&
        line[std::strlen(term.name)] == ' ')
      return true;
  return false;
}

// A line of the debug commands' output: `d`'s board rows ("8 r n b ..."), its file letters and
// FEN and key, and `eval`'s terms (the classic search's or the strong one's).
bool debug_line(const std::string& line) {
  if (line.size() == 17 && line[0] >= '1' && line[0] <= '8' && line[1] == ' ') return true;
  return line == "  a b c d e f g h" || starts_with(line, "Fen: ") || starts_with(line, "Key: ") ||
         starts_with(line, "Material ") || starts_with(line, "Pawn files ") ||
         starts_with(line, "Other terms ") || starts_with(line, "Total ") ||
         strong_evaluation_line(line);
}

// Counts the lines of the input that are `go` commands.
int go_commands(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string first;
    if (words >> first && first == "go") ++count;
  }
  return count;
}

}  // namespace

int run_uci_commands(const uint8_t* data, size_t size) {
  fuzz::enter_work_dir();
  const std::string input = commands(data, size);

  // 1. Standard output to the file, then the engine on the lines.
  std::fflush(stdout);
  const int saved = dup(1);
  const int file = open(OUTPUT, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  fuzz::check(file >= 0 && dup2(file, 1) == 1, "cannot send standard output to a file");
  close(file);
  int status = -1;
  {
    fuzz::Run_guard guard;
    std::istringstream in(PRELUDE + input);
    try {
      run_uci(session, in);
    } catch (const fuzz::Program_end& end) {
      status = end.status;
    }
  }
  std::fflush(stdout);
  if (saved >= 0) {
    dup2(saved, 1);
    close(saved);
  } else {
    close(1);
  }
  fuzz::check(status == -1, "the engine ended the program", std::to_string(status));

  // 2. What it wrote.
  std::FILE* written = std::fopen(OUTPUT, "r");
  fuzz::check(written != nullptr, "cannot read the engine's output");
  char buffer[512];
  std::string text;
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, written)) > 0) text.append(buffer, n);
  std::fclose(written);
  std::istringstream lines(text);
  std::string line;
  int bestmoves = 0;
  while (std::getline(lines, line)) {
    const bool known = starts_with(line, "info ") || starts_with(line, "bestmove ") ||
                       starts_with(line, "id ") || starts_with(line, "option name ") ||
                       line == "uciok" || line == "readyok" || debug_line(line);
    fuzz::check(known, "unexpected line from the engine", line);
    if (starts_with(line, "bestmove ")) ++bestmoves;
  }
  fuzz::check(bestmoves <= go_commands(PRELUDE + input), "more bestmove lines than go commands");
  fuzz::check_board(program.game_board, "game Board after the commands");
  fuzz::clear_work_dir();
  return 0;
}
