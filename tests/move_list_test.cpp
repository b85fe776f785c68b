// Move elements and move lists: the record pool, list freeing, the two stable sorts by value and
// the side masks.
#include "movegen/move_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using test_support::pool_size;

// A list of moves with the given values; `from` numbers the elements in input order so that the
// order of equal values can be followed through a sort.
Move_elem* make_list(const std::vector<int32_t>& values) {
  Move_elem* head = nullptr;
  for (size_t i = values.size(); i-- > 0;)
    head = create_move(int16_t(i), int16_t(100 + i), values[i], head);
  return head;
}

// (value, input position) of every element, following `next`.
std::vector<std::pair<int32_t, int>> contents(const Move_elem* head) {
  std::vector<std::pair<int32_t, int>> result;
  for (const Move_elem* m = head; m != nullptr; m = m->next) result.emplace_back(m->value, m->from);
  return result;
}

// What a stable sort of the values must give.
std::vector<std::pair<int32_t, int>> stably_sorted(const std::vector<int32_t>& values,
                                                   bool descending) {
  std::vector<std::pair<int32_t, int>> result;
  for (size_t i = 0; i < values.size(); ++i) result.emplace_back(values[i], int(i));
  std::stable_sort(result.begin(), result.end(), [descending](const auto& a, const auto& b) {
    return descending ? a.first > b.first : a.first < b.first;
  });
  return result;
}

TEST(MoveSorts, EqualValuesKeepTheirInputOrder) {
  Move_elem* list = sort_moves_descending(make_list({5, 9, 5, 1, 9}));
  // 9 (second), 9 (fifth), 5 (first), 5 (third), 1.
  EXPECT_EQ(contents(list),
            (std::vector<std::pair<int32_t, int>>{{9, 1}, {9, 4}, {5, 0}, {5, 2}, {1, 3}}));
  free_move_list(list);

  list = sort_moves_ascending(make_list({5, 9, 5, 1, 9}));
  EXPECT_EQ(contents(list),
            (std::vector<std::pair<int32_t, int>>{{1, 3}, {5, 0}, {5, 2}, {9, 1}, {9, 4}}));
  free_move_list(list);
}

TEST(MoveSorts, EmptyAndSingleLists) {
  EXPECT_EQ(sort_moves_descending(nullptr), nullptr);
  EXPECT_EQ(sort_moves_ascending(nullptr), nullptr);
  Move_elem* one = create_move(1, 2, 42, nullptr);
  EXPECT_EQ(sort_moves_descending(one), one);
  EXPECT_EQ(one->next, nullptr);
  EXPECT_EQ(sort_moves_ascending(one), one);
  EXPECT_EQ(one->next, nullptr);
  EXPECT_EQ(one->value, 42);
  free_move(one);
}

TEST(MoveSorts, BothSortsAgreeWithAStableSortOnManyLists) {
  std::vector<std::vector<int32_t>> inputs = {
      {1, 2, 3, 4, 5},
      {5, 4, 3, 2, 1},
      {7, 7, 7, 7},
      {3, 1},
      {1, 3},
      {2, 2, 1, 1, 3, 3},
      {-31998, 0, 31998, -5, 0},
      {0, 5, 5, 0, 5, 0, 5},
      {9, 1, 8, 2, 7, 3},
  };
  std::mt19937 random(3);
  for (int i = 0; i < 200; ++i) {
    std::vector<int32_t> values(1 + random() % 40);
    for (int32_t& v : values) v = int32_t(random() % 9) - 4;  // many equal values
    inputs.push_back(values);
  }
  for (const std::vector<int32_t>& values : inputs) {
    for (bool descending : {true, false}) {
      Move_elem* list = make_list(values);
      list = descending ? sort_moves_descending(list) : sort_moves_ascending(list);
      ASSERT_EQ(contents(list), stably_sorted(values, descending))
          << (descending ? "descending" : "ascending") << " sort of "
          << testing::PrintToString(values);
      free_move_list(list);
    }
  }
}

TEST(MovePool, FreedRecordsAreReusedBeforeAnyNewOne) {
  Move_elem* list = make_list({1, 2, 3, 4, 5, 6});
  std::set<Move_elem*> records;
  for (Move_elem* m = list; m != nullptr; m = m->next) {
    m->replies = m;  // leave something in every field
    records.insert(m);
  }
  int before = pool_size();
  free_move_list(list);
  EXPECT_EQ(pool_size(), before + 6);
  std::vector<Move_elem*> taken;
  for (int i = 0; i < 6; ++i) taken.push_back(new_move());
  EXPECT_EQ(pool_size(), before);
  // The six come back, last freed first, with `replies` cleared and the rest as they were.
  for (int i = 0; i < 6; ++i) {
    Move_elem* m = taken[i];
    EXPECT_EQ(records.count(m), 1u);
    EXPECT_EQ(m->replies, nullptr);
    EXPECT_EQ(m->value, 6 - i);
    EXPECT_EQ(m->from, 5 - i);
    EXPECT_EQ(m->to, 105 - i);
  }
  for (Move_elem* m : taken) free_move(m);
}

TEST(MovePool, CreateMoveSetsEveryField) {
  Move_elem* next = create_move(1, 2, 3, nullptr);
  next->replies = next;
  free_move(next);
  Move_elem* reused = create_move(75, 77, -12, nullptr);  // takes the record just freed
  EXPECT_EQ(reused, next);
  EXPECT_EQ(reused->from, 75);
  EXPECT_EQ(reused->to, 77);
  EXPECT_EQ(reused->value, -12);
  EXPECT_EQ(reused->next, nullptr);
  EXPECT_EQ(reused->replies, nullptr);
  Move_elem* head = create_move(26, 27, 0, reused);
  EXPECT_EQ(head->next, reused);
  free_move_list(head);
  free_move_list(nullptr);  // nothing to do
}

TEST(SideMasks, OwnAndOpponentPieces) {
  EXPECT_EQ(side_masks(0).own, 126);
  EXPECT_EQ(side_masks(0).opponent, 8064);
  EXPECT_EQ(side_masks(1).own, 8064);
  EXPECT_EQ(side_masks(1).opponent, 126);
}

}  // namespace
