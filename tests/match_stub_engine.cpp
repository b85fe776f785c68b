// A scripted UCI engine for the match tool's tests: it plays the first move of its list for its
// colour that is legal, else the generator's first legal move, and can be told to fail: exit in
// the middle of a game, stop answering, play an illegal or malformed move, answer too late.
//
//   match_stub_engine [--name NAME] [--white M1,M2,...] [--black M1,M2,...] [--score CP]
//                     [--depth D] [--crash-after N] [--silent-after N] [--illegal-after N]
//                     [--garbage-after N] [--late-after N MS] [--no-uciok]
//                     [--affinity-file PATH] [--pid-file PATH]
//
// The counts are `go` commands since the engine started: after N of them the fault shows.  The
// two files, when named, gain a line at start-up: the processors the engine may run on, its pid.
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "board/squares.h"
#include "movegen/generator.h"
#include "movegen/move_list.h"
#include "tools/match_position.h"

namespace {

std::vector<std::string> split_list(const std::string& text) {
  std::vector<std::string> moves;
  std::stringstream in(text);
  std::string move;
  while (std::getline(in, move, ',')) moves.push_back(move);
  return moves;
}

std::string square_text(int16_t square) {
  return {char('a' + file_table[square] - 1), char('0' + rank_table[square])};
}

}  // namespace

int main(int argc, char** argv) {
  std::string name = "Stub";
  std::vector<std::string> lists[2];
  bool scored = false;
  int score = 0, depth = 1;
  long crash_after = -1, silent_after = -1, illegal_after = -1, garbage_after = -1;
  long late_after = -1, late_ms = 0;
  bool uciok = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&] { return i + 1 < argc ? argv[++i] : const_cast<char*>(""); };
    if (arg == "--name") {
      name = next();
    } else if (arg == "--white" || arg == "--black") {
      lists[arg == "--white" ? WHITE : BLACK] = split_list(next());
    } else if (arg == "--score") {
      scored = true;
      score = std::atoi(next());
    } else if (arg == "--depth") {
      depth = std::atoi(next());
    } else if (arg == "--crash-after") {
      crash_after = std::atol(next());
    } else if (arg == "--silent-after") {
      silent_after = std::atol(next());
    } else if (arg == "--illegal-after") {
      illegal_after = std::atol(next());
    } else if (arg == "--garbage-after") {
      garbage_after = std::atol(next());
    } else if (arg == "--late-after") {
      late_after = std::atol(next());
      late_ms = std::atol(next());
    } else if (arg == "--no-uciok") {
      uciok = false;
    } else if (arg == "--pid-file") {
      if (std::FILE* file = std::fopen(next(), "a")) {
        std::fprintf(file, "%d\n", int(getpid()));
        std::fclose(file);
      }
    } else if (arg == "--affinity-file") {
      const char* path = next();
      cpu_set_t cpus;
      std::FILE* file = std::fopen(path, "a");
      if (file != nullptr && sched_getaffinity(0, sizeof cpus, &cpus) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
          if (CPU_ISSET(cpu, &cpus)) std::fprintf(file, "%d ", cpu);
        std::fprintf(file, "\n");
      }
      if (file != nullptr) std::fclose(file);
    } else {
      std::fprintf(stderr, "match_stub_engine: unknown argument %s\n", arg.c_str());
      return 2;
    }
  }

  Match_position position;
  std::string why;
  set_match_position(&position, "", &why);
  long gos = 0;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "uci") {
      std::cout << "id name " << name << "\nid author nobody\n";
      if (uciok) std::cout << "uciok\n";
    } else if (command == "isready") {
      std::cout << "readyok\n";
    } else if (command == "quit") {
      break;
    } else if (command == "position") {
      std::string word, fen;
      words >> word;
      if (word == "fen")
        while (words >> word && word != "moves") fen += (fen.empty() ? "" : " ") + word;
      else
        words >> word;  // "moves", if any
      set_match_position(&position, fen, &why);
      while (words >> word) play_uci_text(&position, word, nullptr, &why);
    } else if (command == "go") {
      ++gos;
      if (gos == crash_after + 1) return 3;
      if (silent_after >= 0 && gos > silent_after) continue;
      if (gos == illegal_after + 1) {
        std::cout << "bestmove h1h1" << std::endl;
        continue;
      }
      if (gos == garbage_after + 1) {
        std::cout << "bestmove" << std::endl;
        continue;
      }
      if (late_after >= 0 && gos > late_after) usleep(useconds_t(late_ms) * 1000);
      // The first legal move of the list, else the generator's first.
      std::string chosen;
      for (const std::string& move : lists[position.board.side_to_move]) {
        Match_position trial = position;
        if (play_uci_text(&trial, move, nullptr, &why)) {
          chosen = move;
          break;
        }
      }
      if (chosen.empty()) {
        Move_elem* moves = generate_moves(position.board);
        if (moves != nullptr) {
          chosen = square_text(moves->from) + square_text(moves->to);
          if ((position.board.squares[moves->from] & PAWN_MASK) &&
              (rank_table[moves->to] == 1 || rank_table[moves->to] == 8))
            chosen += 'q';
        }
        free_move_list(moves);
      }
      if (scored)
        std::cout << "info depth " << depth << " score cp " << score << " pv " << chosen << "\n";
      std::cout << "bestmove " << (chosen.empty() ? "0000" : chosen) << std::endl;
    }
    std::cout.flush();
  }
  return 0;
}
