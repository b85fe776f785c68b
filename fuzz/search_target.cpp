// Fuzz target: the computer's choice on positions played from the input, searched to a small
// depth within a small number of positions.
//   the position as fuzz::position_from_bytes takes it from the front of the input;
//   next byte: the deepest iteration (1..4); next byte: the positions the search may evaluate
//   (200 per unit, at least 200).
// The choice must be a legal move of the position, the Board must be as it was, and the move
// must leave a sound Board.
#include <cstring>
#include <memory>

#include "board/make_move.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/targets.h"
#include "game/computer_turn.h"
#include "movegen/generator.h"
#include "search/hash_table.h"

namespace {

// The classic search's table of this file, of the console's size.
const std::unique_ptr<Hash_table> hash_table(new_hash_table());

int64_t still_clock() { return 0; }  // no time passes: only depth and positions limit the search

}  // namespace

int run_search(const uint8_t* data, size_t size) {
  fuzz::Bytes bytes(data, size);
  Board board;
  fuzz::position_from_bytes(board, bytes);
  const int depth = 1 + bytes.next() % 4;
  const int64_t positions = 200 * (1 + int64_t(bytes.next()));

  Move_elem* candidates = computer_candidates(board);
  if (candidates == nullptr) return 0;  // mate or stalemate: nothing to choose
  hash_table->clear_hash_table();
  Turn_request request{};
  request.library = nullptr;
  request.limits.max_depth = depth;
  request.limits.clock = still_clock;
  request.limits.start = 0;
  request.limits.allotment = NO_TIME_LIMIT;
  request.limits.limit = NO_TIME_LIMIT;
  request.limits.hard_limit = NO_TIME_LIMIT;
  request.limits.node_limit = positions;
  request.limits.stop = nullptr;
  request.table = hash_table.get();
  const Board before = board;
  const Turn_result result = choose_computer_move(board, candidates, request, nullptr);
  fuzz::check(std::memcmp(&before, &board, sizeof board) == 0, "the search changed the Board");
  fuzz::check(is_legal_move(board, result.from, result.to) == 1, "the chosen move is not legal");
  make_move(board, {result.from, result.to, 0, nullptr, nullptr});
  fuzz::check_board(board, "Board after the chosen move");
  return 0;
}
