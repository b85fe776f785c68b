// A move that is also a node of a singly linked list: what make_move plays, and what the move
// lists, the search and the library hand around.
#pragma once
#include <cstdint>

struct Move_elem {
  int16_t from;        // square of the moving piece
  int16_t to;          // square it moves to
  int32_t value;       // 0 when generated; later the value the search found
  Move_elem* next;     // next move of the list (or of the pool)
  Move_elem* replies;  // root moves only: the opponent's replies kept between iterations
};
