// Hash board and hash table: nibble layout, bucket numbers, store and probe with their level and
// bound rules, exhaustion of the free list and clearing.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <random>

#include "board/board.h"
#include "board/hash_board.h"
#include "board/squares.h"
#include "game/program.h"
#include "search/hash_table.h"
#include "tests/support/test_support.h"

namespace {

// The classic search's table of this file, of the console's size.
const std::unique_ptr<Hash_table> hash_table(new_hash_table());

using test_support::sq;

// ---- Hash_board.

TEST(HashBoard, NibbleCodeOfEveryPieceCode) {
  const int16_t codes[13] = {EMPTY,       WHITE_PAWN,  WHITE_KNIGHT, WHITE_BISHOP, WHITE_ROOK,
                             WHITE_QUEEN, WHITE_KING,  BLACK_PAWN,   BLACK_KNIGHT, BLACK_BISHOP,
                             BLACK_ROOK,  BLACK_QUEEN, BLACK_KING};
  for (int nibble = 0; nibble < 13; ++nibble)
    EXPECT_EQ(hash_nibble_code(codes[nibble]), nibble) << "piece code " << codes[nibble];
}

TEST(HashBoard, EverySquareHasItsOwnNibble) {
  for (int file = 1; file <= 8; ++file)
    for (int rank = 1; rank <= 8; ++rank) {
      Hash_board key;
      key.set_hash_square(make_square(file, rank), BLACK_KING);
      int word = 2 * (rank - 1) + (file - 1) / 4;
      for (int i = 0; i < 16; ++i) {
        uint16_t expected = i == word ? uint16_t(12 << (4 * ((file - 1) % 4))) : 0;
        EXPECT_EQ(key.words[i], expected) << "file " << file << " rank " << rank << " word " << i;
      }
    }
}

TEST(HashBoard, WritingANibbleKeepsItsNeighbours) {
  Hash_board key;
  key.set_hash_square(sq("a1"), WHITE_PAWN);
  key.set_hash_square(sq("b1"), WHITE_KNIGHT);
  key.set_hash_square(sq("c1"), WHITE_BISHOP);
  key.set_hash_square(sq("d1"), WHITE_ROOK);
  EXPECT_EQ(key.words[0], 0x4321);
  key.set_hash_nibble(sq("b1"), 0);
  EXPECT_EQ(key.words[0], 0x4301);
  key.set_hash_square(sq("c1"), BLACK_QUEEN);
  EXPECT_EQ(key.words[0], 0x4B01);
  key.set_hash_nibble(sq("d1"), 12);
  EXPECT_EQ(key.words[0], 0xCB01);
  key.set_hash_square(sq("d1"), EMPTY);
  EXPECT_EQ(key.words[0], 0x0B01);
  for (int i = 1; i < 16; ++i) EXPECT_EQ(key.words[i], 0);
}

TEST(HashBoard, LoadOfTheInitialPosition) {
  Board board;
  set_initial_position(board);
  Hash_board key;
  key.set_hash_square(sq("e4"), WHITE_QUEEN);  // stale contents are overwritten
  key.set_hash_side(1);
  key.load_hash_board(board);
  const uint16_t expected[16] = {0x5324, 0x4236, 0x1111, 0x1111, 0,      0,      0,      0,
                                 0,      0,      0,      0,      0x7777, 0x7777, 0xB98A, 0xA89C};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(key.words[i], expected[i]) << "word " << i;
  EXPECT_EQ(key.hash_side(), 0);
  board.side_to_move = 1;
  key.load_hash_board(board);
  EXPECT_EQ(key.hash_side(), 1);
}

TEST(HashBoard, BucketNumbers) {
  Board board;
  set_initial_position(board);
  Hash_board key = board.hash_board;
  EXPECT_EQ(key.hash_index(), 17057u);
  key.set_hash_side(1);
  EXPECT_EQ(key.hash_index(), 17097u);
  Hash_board empty;
  EXPECT_EQ(empty.hash_index(), 0u);
  empty.set_hash_side(1);
  EXPECT_EQ(empty.hash_index(), 8u);
  empty.clear_hash_board();
  EXPECT_EQ(empty.hash_side(), 0);
  EXPECT_EQ(empty.hash_index(), 0u);
}

TEST(HashBoard, BucketNumbersStayInRange) {
  std::mt19937 random(7);
  Hash_board key;
  for (int i = 0; i < 20000; ++i) {
    key.set_hash_nibble(make_square(1 + random() % 8, 1 + random() % 8), int(random() % 13));
    key.set_hash_side(int8_t(random() % 2));
    EXPECT_LT(key.hash_index(), 32768u);
  }
}

// ---- Hash_table: one local table on the heap, emptied before each test.

class HashTable : public testing::Test {
 protected:
  static Hash_table* table;
  static void SetUpTestSuite() {
    table = new (std::nothrow) Hash_table();
    ASSERT_NE(table, nullptr);
  }
  void SetUp() override { table->clear_hash_table(); }

  static Hash_board initial_key(int8_t side) {
    Board board;
    set_initial_position(board);
    Hash_board key = board.hash_board;
    key.set_hash_side(side);
    return key;
  }
  static int free_entries() {
    int n = 0;
    for (Hash_elem* e = table->free_list; e != nullptr; e = e->next) ++n;
    return n;
  }
  static int stored_entries() {
    int n = 0;
    for (Hash_elem* head : table->buckets)
      for (Hash_elem* e = head; e != nullptr; e = e->next) ++n;
    return n;
  }
};
Hash_table* HashTable::table = nullptr;

TEST_F(HashTable, ConstructionLeavesEveryEntryFreeAndTheMasksSet) {
  // Kept for the whole run, as the program keeps its own table: entries are never given back.
  static Hash_table* const fresh = new (std::nothrow) Hash_table();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->fold_mask, 229376u);
  EXPECT_EQ(fresh->index_mask, 32767u);
  for (Hash_elem* head : fresh->buckets) ASSERT_EQ(head, nullptr);
  int n = 0;
  for (Hash_elem* e = fresh->free_list; e != nullptr; e = e->next) ++n;
  EXPECT_EQ(n, HASH_ENTRIES);
  // This file's table is built the same way before the tests run.
  ASSERT_NE(hash_table, nullptr);
  EXPECT_EQ(hash_table->index_mask, 32767u);
}

TEST_F(HashTable, StoredValueIsFoundAndEntryGoesToItsBucket) {
  Hash_board key = initial_key(0);
  table->hash_store(key, -31998, 3, 100);
  EXPECT_EQ(table->hashed_boards, 1);
  ASSERT_NE(table->buckets[17057], nullptr);
  EXPECT_EQ(table->buckets[17057]->level, 3);
  EXPECT_EQ(table->buckets[17057]->bound, 100);
  int32_t value = 0;
  EXPECT_TRUE(table->hash_probe(key, &value, 3, 100, 0));
  EXPECT_EQ(value, -31998);  // the 16-bit value is widened with its sign
  EXPECT_EQ(free_entries(), HASH_ENTRIES - 1);
}

TEST_F(HashTable, SideToMoveIsPartOfThePosition) {
  Hash_board white = initial_key(0);
  Hash_board black = initial_key(1);
  table->hash_store(white, 7, 3, 0);
  ASSERT_NE(table->buckets[17057], nullptr);
  EXPECT_TRUE(same_position(*table->buckets[17057], white));
  EXPECT_FALSE(same_position(*table->buckets[17057], black));
  int32_t value = 555;
  EXPECT_FALSE(table->hash_probe(black, &value, 3, 0, 1));
  EXPECT_FALSE(table->hash_probe(black, &value, 3, 0, 0));
  EXPECT_EQ(value, 555);  // untouched when nothing is found
}

TEST_F(HashTable, PositionsSharingABucketAreToldApart) {
  // Find two different positions with the same bucket number.
  std::mt19937 random(11);
  std::map<uint32_t, Hash_board> seen;
  Hash_board first, second;
  bool found = false;
  while (!found) {
    Hash_board key;
    for (int i = 0; i < 6; ++i)
      key.set_hash_square(make_square(1 + random() % 8, 1 + random() % 8),
                          WHITE_PAWN << (random() % 12));
    auto [place, inserted] = seen.emplace(key.hash_index(), key);
    if (!inserted && std::memcmp(place->second.words, key.words, sizeof key.words) != 0) {
      first = place->second;
      second = key;
      found = true;
    }
  }
  table->hash_store(first, 11, 3, 0);
  int32_t value = 0;
  EXPECT_FALSE(table->hash_probe(second, &value, 3, 0, 0));
  table->hash_store(second, 22, 3, 0);
  EXPECT_TRUE(table->hash_probe(first, &value, 3, 0, 0));
  EXPECT_EQ(value, 11);
  EXPECT_TRUE(table->hash_probe(second, &value, 3, 0, 0));
  EXPECT_EQ(value, 22);
  EXPECT_EQ(stored_entries(), 2);
}

TEST_F(HashTable, EntryIsFoundOnlyAtItsLevelOrDeeper) {
  Hash_board key = initial_key(0);
  table->hash_store(key, 40, 4, 0);
  struct Level_case {
    int16_t probe_level;
    bool found;
  };
  for (Level_case c : {Level_case{3, false}, {4, true}, {5, true}, {19, true}, {1, false}}) {
    int32_t value = 0;
    EXPECT_EQ(table->hash_probe(key, &value, c.probe_level, 0, 0), c.found)
        << "level " << c.probe_level;
  }
}

// The bound rules at a maximising node (the probed position's side is the given side) and at a
// minimising node.
struct Bound_case {
  bool maximising;
  int32_t stored_bound;
  int16_t stored_value;
  int32_t probe_bound;
  bool found;
};

const Bound_case bound_cases[] = {
    // Maximising: pass when stored bound >= probe bound, or stored value > probe bound.
    {true, 50, 70, 40, true},
    {true, 50, 70, 50, true},
    {true, 50, 70, 60, true},
    {true, 50, 70, 69, true},
    {true, 50, 70, 70, false},
    {true, 50, 70, 80, false},
    {true, 50, 30, 50, true},
    {true, 50, 30, 40, true},
    {true, 50, 30, -900, true},
    {true, 50, 30, 51, false},
    {true, 50, 30, 60, false},
    // Minimising: pass when stored bound <= probe bound, or stored value < probe bound.
    {false, 50, 30, 60, true},
    {false, 50, 30, 50, true},
    {false, 50, 30, 40, true},
    {false, 50, 30, 31, true},
    {false, 50, 30, 30, false},
    {false, 50, 30, 20, false},
    {false, 50, 70, 50, true},
    {false, 50, 70, 60, true},
    {false, 50, 70, 49, false},
    {false, 50, 70, 40, false},
};

TEST_F(HashTable, BoundRulesAtMaximisingAndMinimisingNodes) {
  for (int8_t position_side = 0; position_side < 2; ++position_side) {
    Hash_board key = initial_key(position_side);
    for (const Bound_case& c : bound_cases) {
      table->clear_hash_table();
      table->hash_store(key, c.stored_value, 3, c.stored_bound);
      int8_t searching_side = c.maximising ? position_side : int8_t(1 - position_side);
      int32_t value = -1;
      bool found = table->hash_probe(key, &value, 3, c.probe_bound, searching_side);
      EXPECT_EQ(found, c.found) << (c.maximising ? "max" : "min") << " stored bound "
                                << c.stored_bound << " value " << c.stored_value << ", probe bound "
                                << c.probe_bound << ", position side " << int(position_side);
      EXPECT_EQ(value, found ? c.stored_value : -1);
    }
  }
}

TEST_F(HashTable, NewestPassingEntryOfAPositionWins) {
  Hash_board key = initial_key(0);
  table->hash_store(key, 10, 3, 50);
  table->hash_store(key, 20, 3, 50);
  int32_t value = 0;
  EXPECT_TRUE(table->hash_probe(key, &value, 3, 40, 0));
  EXPECT_EQ(value, 20);
  // A newer entry that fails the level test is passed over for the older one behind it.
  table->hash_store(key, 99, 6, 50);
  EXPECT_TRUE(table->hash_probe(key, &value, 5, 40, 0));
  EXPECT_EQ(value, 20);
  // A newer entry that fails the bound test, likewise.
  table->hash_store(key, 33, 3, -500);
  EXPECT_TRUE(table->hash_probe(key, &value, 5, 40, 0));
  EXPECT_EQ(value, 20);
  EXPECT_EQ(table->hashed_boards, 4);
}

TEST_F(HashTable, FullTableStoresNothingMoreUntilCleared) {
  Hash_board kept = initial_key(0);
  Hash_board late = initial_key(1);
  for (int i = 0; i < HASH_ENTRIES; ++i) table->hash_store(kept, int16_t(i % 1000), 3, 0);
  EXPECT_EQ(table->hashed_boards, HASH_ENTRIES);
  EXPECT_EQ(table->free_list, nullptr);

  table->hash_store(late, 5, 3, 0);
  EXPECT_EQ(table->hashed_boards, HASH_ENTRIES);
  int32_t value = -1;
  EXPECT_FALSE(table->hash_probe(late, &value, 3, 0, 1));
  EXPECT_TRUE(table->hash_probe(kept, &value, 3, 0, 0));  // what is stored still answers
  EXPECT_EQ(value, (HASH_ENTRIES - 1) % 1000);

  table->clear_hash_table();
  EXPECT_EQ(table->hashed_boards, 0);
  EXPECT_FALSE(table->hash_probe(kept, &value, 3, 0, 0));
  EXPECT_EQ(free_entries(), HASH_ENTRIES);
  EXPECT_EQ(stored_entries(), 0);
  // Every entry came back: the table fills to the same size again.
  for (int i = 0; i < HASH_ENTRIES; ++i) table->hash_store(late, 1, 3, 0);
  EXPECT_EQ(table->hashed_boards, HASH_ENTRIES);
  table->hash_store(kept, 1, 3, 0);
  EXPECT_FALSE(table->hash_probe(kept, &value, 3, 0, 0));
}

// A table of another size holds exactly that many entries, and a program record's table too.
TEST_F(HashTable, TablesOfOtherSizesHoldTheirCount) {
  for (int32_t count : {1, 1000, 250000}) {
    Hash_table other(count);
    EXPECT_EQ(other.entry_count, count);
    Hash_board key = initial_key(0);
    for (int32_t i = 0; i <= count; ++i) other.hash_store(key, 1, 3, 0);
    EXPECT_EQ(other.hashed_boards, count);
    EXPECT_EQ(other.free_list, nullptr);
    other.clear_hash_table();
    int n = 0;
    for (Hash_elem* e = other.free_list; e != nullptr; e = e->next) ++n;
    EXPECT_EQ(n, count);
  }
  // A program record's table: one of another size is kept by a new game; a record without one
  // gets the console's.
  Program resized;
  resized.hash_table.reset(new_hash_table(2000));
  reset_game(resized);
  EXPECT_EQ(resized.hash_table->entry_count, 2000);
  Program fresh_record;
  reset_game(fresh_record);
  ASSERT_NE(fresh_record.hash_table, nullptr);
  EXPECT_EQ(fresh_record.hash_table->entry_count, HASH_ENTRIES);
}

TEST_F(HashTable, ClearingAnEmptyTableLeavesItEmpty) {
  table->clear_hash_table();
  EXPECT_EQ(table->hashed_boards, 0);
  EXPECT_EQ(free_entries(), HASH_ENTRIES);
  EXPECT_EQ(stored_entries(), 0);
}

}  // namespace
