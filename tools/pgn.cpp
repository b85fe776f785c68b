// The PGN tool: prints a game's move-list file, as the console writes it, as PGN.
//
//   kestran-pgn MOVELIST [--fen FEN]
//
// --fen gives the position the game began from when it was set up.  Status 0 when the whole file
// was read; 1 when it is not a move list, is cut off or holds an illegal move (one line on
// standard error, the moves read so far still printed with the result "*"); 2 for bad arguments.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "movegen/fen.h"
#include "tools/move_list_pgn.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: kestran-pgn MOVELIST [--fen FEN]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // 1. Arguments.
  const char* path = nullptr;
  const char* fen = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--fen") == 0) {
      if (fen != nullptr || i + 1 >= argc) return usage();
      fen = argv[++i];
    } else if (path == nullptr && argv[i][0] != '\0' && std::strncmp(argv[i], "--", 2) != 0) {
      path = argv[i];
    } else {
      return usage();
    }
  }
  if (path == nullptr) return usage();

  // 2. The start: the initial position, or the set-up one.
  Pgn_game_start start;
  if (fen != nullptr) {
    std::string why;
    Fen_counters counters;
    if (!read_fen(fen, start.board, &counters, &why)) {
      std::fprintf(stderr, "kestran-pgn: bad FEN: %s\n", why.c_str());
      return 2;
    }
    start.set_up = true;
    start.halfmove_clock = counters.halfmove_clock;
  } else {
    set_initial_position(start.board);
  }

  // 3. The file and its modification date.
  std::ifstream file(path, std::ios::binary);
  struct stat status {};
  const bool opened = file && stat(path, &status) == 0;
  const bool folder = opened && S_ISDIR(status.st_mode);  // opens, but reads as nothing
  if (folder) errno = EISDIR;
  if (!opened || folder) {
    std::fprintf(stderr, "kestran-pgn: cannot read %s: %s\n", path, std::strerror(errno));
    return 1;
  }
  std::tm local{};
  if (localtime_r(&status.st_mtime, &local) != nullptr) {
    char date[40];
    std::snprintf(date, sizeof date, "%04d.%02d.%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    start.date = date;
  }

  // 4. The game, read no further than its first fault.
  const Pgn_conversion game = move_list_to_pgn(file, start);
  std::fputs(game.pgn.c_str(), stdout);
  std::fflush(stdout);
  if (!game.error.empty()) {
    std::fprintf(stderr, "kestran-pgn: %s, %s\n", path, game.error.c_str());
    return 1;
  }
  return 0;
}
