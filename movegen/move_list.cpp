// Move elements: the pool and the two stable insertion sorts.
#include "movegen/move_list.h"

#include "board/pool.h"
#include "board/squares.h"

thread_local constinit Move_elem* free_moves = nullptr;

namespace {

Move_elem*& move_pool_list() { return free_moves; }

// A thread whose pool ran dry takes up to 64 records from the shared reserve.
using Move_pool = Pool<Move_elem, &Move_elem::next, move_pool_list, 64>;

}  // namespace

Move_elem* new_move() {
  Move_elem* move = Move_pool::take();
  move->replies = nullptr;
  return move;
}

void release_move_pool() { Move_pool::hand_in(); }

Move_elem* create_move(int16_t from, int16_t to, int32_t value, Move_elem* next) {
  Move_elem* move = new_move();
  move->from = from;
  move->to = to;
  move->value = value;
  move->next = next;
  return move;
}

void free_move(Move_elem* move) { Move_pool::give(move); }

void free_move_list(Move_elem* head) {
  while (head != nullptr) {
    Move_elem* next = head->next;
    free_move(head);
    head = next;
  }
}

Side_masks side_masks(int side) {
  return side == WHITE ? Side_masks{WHITE_MASK, BLACK_MASK} : Side_masks{BLACK_MASK, WHITE_MASK};
}

namespace {

// Stable insertion sort building the result from the front; `before(a, b)` is true when a value
// a must come strictly before b.  Equal values keep their input order.
template <typename Before>
Move_elem* insertion_sort(Move_elem* input, Before before) {
  if (input == nullptr) return nullptr;
  Move_elem* head = input;
  Move_elem* tail = input;
  Move_elem* rest = input->next;
  head->next = nullptr;
  while (rest != nullptr) {
    Move_elem* e = rest;
    rest = rest->next;
    if (!before(e->value, tail->value)) {  // append at the tail (also after equal values)
      tail->next = e;
      e->next = nullptr;
      tail = e;
    } else if (before(e->value, head->value)) {  // new front
      e->next = head;
      head = e;
    } else {  // after the last element that e does not go before
      Move_elem* walk = head;
      while (!before(e->value, walk->next->value)) walk = walk->next;
      e->next = walk->next;
      walk->next = e;
    }
  }
  return head;
}

}  // namespace

Move_elem* sort_moves_descending(Move_elem* head) {
  return insertion_sort(head, [](int32_t a, int32_t b) { return a > b; });
}

Move_elem* sort_moves_ascending(Move_elem* head) {
  return insertion_sort(head, [](int32_t a, int32_t b) { return a < b; });
}
