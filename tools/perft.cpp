// The perft tool: counts the move sequences of a given number of half-moves from a position with
// the program's own generator and make_move, one line per root move.
//
//   kestran-perft FEN DEPTH
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/make_move.h"
#include "movegen/fen.h"
#include "movegen/generator.h"
#include "tools/perft_count.h"

// Splits a perft count by root move. Each root move is made on its own copy of the Board, perft
// counts the remaining half-moves, and the sorted lines and their total go to standard output. Bad
// arguments end with status 2 before any counting.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kestran-perft FEN DEPTH\n");
    return 2;
  }
  Board board;
  std::string why;
  if (!read_fen(argv[1], board, nullptr, &why)) {
    std::fprintf(stderr, "Bad FEN: %s\n", why.c_str());
    return 2;
  }
  char* end = nullptr;
  const long depth = std::strtol(argv[2], &end, 10);
  // end == argv[2] means no digits were read, and *end catches trailing text such as "5x".
  if (end == argv[2] || *end != '\0' || depth < 1 || depth > 12) {
    std::fprintf(stderr, "Bad depth: %s (1 to 12)\n", argv[2]);
    return 2;
  }

  const auto start = std::chrono::steady_clock::now();
  std::vector<std::pair<std::string, uint64_t>> lines;
  uint64_t total = 0;
  Move_elem* moves = generate_moves(board);
  for (Move_elem* move = moves; move != nullptr; move = move->next) {
    Board child = board;
    make_move(child, *move);
    // perft takes a depth of at least 1, so at depth 1 each root move counts as one by itself.
    const uint64_t nodes = depth > 1 ? perft(child, int(depth) - 1) : 1;
    lines.emplace_back(square_name(move->from) + square_name(move->to), nodes);
    total += nodes;
  }
  free_move_list(moves);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::sort(lines.begin(), lines.end());
  for (const auto& [name, nodes] : lines)
    std::printf("%s: %llu\n", name.c_str(), static_cast<unsigned long long>(nodes));
  std::printf("Nodes searched: %llu\n", static_cast<unsigned long long>(total));
  std::fflush(stdout);
  // Timing differs between runs; on standard error it leaves the counts on standard output
  // comparable.
  std::fprintf(stderr, "Time: %.3f s, %.0f nodes per second\n", seconds,
               seconds > 0 ? double(total) / seconds : 0.0);
  return 0;
}
