// Random legal games from the initial position and from the perft positions: after every move
// every incremental field equals its from-scratch value, the mover's king is safe, the generator
// leaves the Board as it found it, and is_legal_move agrees with the generated list.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/board.h"
#include "board/make_move.h"
#include "board/squares.h"
#include "movegen/fen.h"
#include "movegen/generator.h"
#include "movegen/move_list.h"
#include "tools/perft_count.h"

namespace {

constexpr int MAX_HALF_MOVES = 200;

struct Start {
  std::string name;
  std::string fen;
  int games;
};

void PrintTo(const Start& start, std::ostream* out) { *out << start.name; }

// The initial position and every distinct position of tests/data/perft.txt.
std::vector<Start> starts() {
  std::vector<Start> result = {
      {"initial", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1000}};
  std::set<std::string> seen = {result[0].fen};
  std::ifstream file(KESTRAN_SOURCE_DIR "/tests/data/perft.txt");
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    size_t bar1 = line.find('|'), bar2 = line.find('|', bar1 + 1);
    std::string fen = line.substr(bar1 + 1, bar2 - bar1 - 1);
    if (seen.insert(fen).second) result.push_back({line.substr(0, bar1), fen, 250});
  }
  return result;
}

// Checks one position reached in a game; returns "" when sound, else what is wrong.
std::string check_position(const Board& board, int mover) {
  const char* why = nullptr;
  if (!board_is_consistent(board, &why)) return std::string("inconsistent: ") + (why ? why : "?");
  if (square_attacked(board, board.king_square[mover], 1 - mover))
    return "the side that moved left its king attacked";
  int attacked = square_attacked(board, board.king_square[board.side_to_move], mover);
  if (in_check(board) != attacked) return "in_check disagrees with square_attacked";
  return "";
}

class RandomGames : public testing::TestWithParam<Start> {};

TEST_P(RandomGames, EveryPositionStaysSound) {
  const Start& start = GetParam();
  std::mt19937 random(12345u + unsigned(start.games) + unsigned(start.fen.size()));
  generator_state.killer_ply = 0;
  for (int game = 0; game < start.games; ++game) {
    Board board;
    ASSERT_TRUE(read_fen(start.fen.c_str(), board));
    std::string played;
    for (int half_move = 0; half_move < MAX_HALF_MOVES; ++half_move) {
      Board before;
      std::memcpy(static_cast<void*>(&before), &board, sizeof(Board));
      Move_elem* moves = generate_moves(board);
      ASSERT_EQ(std::memcmp(static_cast<const void*>(&before), &board, sizeof(Board)), 0)
          << "generate_moves changed the Board; game " << game << ":" << played;
      if (moves == nullptr) break;  // mate or stalemate

      std::vector<Move_elem*> list;
      for (Move_elem* m = moves; m != nullptr; m = m->next) list.push_back(m);
      // Every eighth position: is_legal_move accepts each generated move.
      if (half_move % 8 == 0) {
        for (Move_elem* m : list)
          ASSERT_EQ(is_legal_move(board, m->from, m->to), 1)
              << square_name(m->from) << square_name(m->to) << "; game " << game << ":" << played;
      }
      Move_elem* chosen = list[random() % list.size()];
      played += ' ';
      played += square_name(chosen->from);
      played += square_name(chosen->to);
      int mover = board.side_to_move;
      make_move(board, *chosen);
      free_move_list(moves);

      std::string problem = check_position(board, mover);
      ASSERT_EQ(problem, "") << start.name << ", game " << game << ":" << played;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Starts, RandomGames, testing::ValuesIn(starts()),
                         [](const testing::TestParamInfo<Start>& info) { return info.param.name; });

}  // namespace
