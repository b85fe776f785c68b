// The position history and the repetition records of the game.
#include "game/history.h"

#include <cstring>
#include <new>

#include "board/forsyth.h"

Game_history::~Game_history() {
  for (Two_rep_elem* record : two_rep_records_) delete record;
}

int32_t Game_history::history_top() const {
  return position_history.empty() ? 0 : int32_t(position_history.size() - 1);
}

void Game_history::release_repetition_records(Board& game_board) {
  game_board.two_rep_list = nullptr;
  for (Two_rep_elem* record : two_rep_records_) delete record;
  std::vector<Two_rep_elem*>().swap(two_rep_records_);
}

void Game_history::clear_position_history(Board& game_board) {
  // The records describe slots of this history: once it is gone no Board may point at them.
  release_repetition_records(game_board);
  std::vector<std::string>(1).swap(position_history);
  std::vector<uint64_t>().swap(position_keys);
}

int32_t Game_history::record_position(Board& board) {
  // 1. The code of the position now reached.
  char code[FORSYTH_SIZE];
  forsyth_code(board, code);
  // 2. How often it occurred before.
  int32_t occurrences = 0;
  const int32_t top = history_top();
  for (int32_t slot = 1; slot <= top; ++slot)
    if (std::strcmp(position_history[size_t(slot)].c_str(), code) == 0) ++occurrences;
  // 3. A third occurrence ends the game: the code is not stored.
  if (occurrences >= 2) return occurrences;
  // 4. Otherwise it is stored, and on its second occurrence the Board's list learns of it.
  position_history.emplace_back(code);
  if (occurrences == 1) {
    Two_rep_elem* record = new (std::nothrow) Two_rep_elem;
    if (!record) out_of_memory();
    record->slot = history_top();
    record->next = board.two_rep_list;
    std::memcpy(record->code, code, sizeof record->code);
    board.two_rep_list = record;
    two_rep_records_.push_back(record);
  }
  return occurrences;
}
