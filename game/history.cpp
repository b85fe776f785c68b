// The position history and the repetition records of the game.
#include "game/history.h"

#include <cstring>
#include <new>

#include "board/forsyth.h"
#include "game/settings.h"

// Slot 0 is a placeholder that is never used, so that push_back fills slot 1 first.
std::vector<std::string> position_history(1);
int32_t fifty_move_count = 0;

// Every Two_rep_elem made since the history was last cleared.  The Board's list may have been
// emptied in the meantime (a new position, a set-up), so the records are tracked here to be freed.
static std::vector<Two_rep_elem*> two_rep_records;

int32_t history_top() {
  return position_history.empty() ? 0 : int32_t(position_history.size() - 1);
}

void release_repetition_records() {
  game_board.two_rep_list = nullptr;
  for (Two_rep_elem* record : two_rep_records) delete record;
  std::vector<Two_rep_elem*>().swap(two_rep_records);
}

void clear_position_history() {
  // The records describe slots of this history: once it is gone no Board may point at them.
  release_repetition_records();
  std::vector<std::string>(1).swap(position_history);
}

int32_t record_position(Board& board) {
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
    two_rep_records.push_back(record);
  }
  return occurrences;
}
