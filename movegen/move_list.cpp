// Move elements: the pool and the two stable insertion sorts.
#include "movegen/move_list.h"

#include <mutex>
#include <new>

#include "board/board.h"
#include "board/squares.h"

thread_local constinit Move_elem* free_moves = nullptr;

namespace {

constexpr int RESERVE_BATCH = 64;  // records a thread whose pool ran dry takes from the reserve

std::mutex reserve_mutex;      // guards `reserve`; taken only when a pool is empty or handed in
Move_elem* reserve = nullptr;  // records given back by threads, chained through next

// A thread's pool goes to the reserve when the thread ends, so that nothing is lost with it.
struct Pool_keeper {
  ~Pool_keeper() { release_move_pool(); }
};
thread_local Pool_keeper pool_keeper;

// The pool is empty: up to a batch from the reserve, otherwise one record from the heap.  The
// first time in a thread this also arranges the pool's return when the thread ends.
Move_elem* refill_pool() {
  static_cast<void>(&pool_keeper);
  {
    const std::lock_guard<std::mutex> hold(reserve_mutex);
    if (reserve != nullptr) {
      Move_elem* batch = reserve;
      Move_elem* last = batch;
      for (int taken = 1; taken < RESERVE_BATCH && last->next != nullptr; ++taken)
        last = last->next;
      reserve = last->next;
      last->next = nullptr;
      free_moves = batch->next;
      return batch;
    }
  }
  Move_elem* move = new (std::nothrow) Move_elem;
  if (move == nullptr) out_of_memory();
  return move;
}

}  // namespace

Move_elem* new_move() {
  Move_elem* move = free_moves;
  if (move != nullptr) {
    free_moves = move->next;
  } else {
    move = refill_pool();
  }
  move->replies = nullptr;
  return move;
}

void release_move_pool() {
  if (free_moves == nullptr) return;
  Move_elem* last = free_moves;
  while (last->next != nullptr) last = last->next;
  const std::lock_guard<std::mutex> hold(reserve_mutex);
  last->next = reserve;
  reserve = free_moves;
  free_moves = nullptr;
}

Move_elem* create_move(int16_t from, int16_t to, int32_t value, Move_elem* next) {
  Move_elem* move = new_move();
  move->from = from;
  move->to = to;
  move->value = value;
  move->next = next;
  return move;
}

void free_move(Move_elem* move) {
  move->next = free_moves;
  free_moves = move;
}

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
