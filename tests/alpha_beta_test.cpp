// The strong search: mates found with their exact distance, tactical positions solved at a fixed
// depth, a principal variation that replays as legal moves, draws by repetition, by the fifty-move
// rule and by material, the same result twice with one thread, several threads sharing the
// table, and the table's own packing of values and mate distances.
#include "search/alpha_beta.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "board/make_move.h"
#include "board/squares.h"
#include "board/zobrist.h"
#include "movegen/fen.h"
#include "movegen/move_array.h"
#include "search/parameters.h"
#include "search/transposition.h"

namespace {

int64_t steady_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string square_name(int square) {
  return {char('a' + file_table[square] - 1), char('0' + rank_table[square])};
}
std::string move_name(strong::Move m) { return square_name(m.from) + square_name(m.to); }

Board board_of(const std::string& fen) {
  Board board;
  EXPECT_TRUE(read_fen(fen.c_str(), board)) << fen;
  return board;
}

strong::Limits depth_limits(int depth) {
  strong::Limits limits;
  limits.max_depth = depth;
  limits.clock = steady_ms;
  limits.start = steady_ms();
  return limits;
}

strong::Result search_fen(const std::string& fen, strong::Limits limits, size_t megabytes = 16) {
  Transposition_table table;
  EXPECT_TRUE(table.resize(megabytes));
  return strong::search(board_of(fen), limits, table, nullptr);
}

// True when every move of the line is legal in turn from the position.
bool replays(Board board, const std::vector<strong::Move>& line) {
  for (const strong::Move& m : line) {
    Move_array moves;
    generate_legal_moves(board, moves);
    bool found = false;
    for (int i = 0; i < moves.count; ++i)
      if (moves.moves[i].from == m.from && moves.moves[i].to == m.to) found = true;
    if (!found) return false;
    make_move(board, Move_elem{m.from, m.to, 0, nullptr, nullptr});
  }
  return true;
}

// ---- Mates: the value says how many plies away, from either side's view.
TEST(StrongSearch, MatesCarryTheirExactDistance) {
  struct Case {
    const char* fen;
    int plies;  // to the mate: positive when the side to move mates, negative when it is mated
    const char* first_move;  // empty where several moves mate as fast
  };
  const Case cases[] = {
      {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 1, "d1d8"},
      {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1", 3, "g3g6"},
      {"6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1", 3, "g2g1"},
      {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", 5, "f6a6"},
      {"1k6/8/1K6/8/8/8/8/2R5 w - - 0 1", 3, ""},
      {"2rr3k/pp3pp1/1nnqbNQp/3pN3/2pP4/2P5/PPB4P/R4RK1 b - - 0 1", -2, ""},
  };
  for (const Case& c : cases) {
    const strong::Result result = search_fen(c.fen, depth_limits(8));
    const int expected = c.plies > 0 ? MATE - c.plies : -MATE - c.plies;
    EXPECT_EQ(result.value, expected) << c.fen;
    if (*c.first_move != '\0') {
      EXPECT_EQ(move_name(result.best), c.first_move) << c.fen;
    }
    EXPECT_TRUE(replays(board_of(c.fen), result.pv)) << c.fen;
    // A mate ends the line: the pv is as long as the mate is far, at most.
    if (c.plies > 0) {
      EXPECT_LE(result.pv.size(), size_t(c.plies)) << c.fen;
    }
  }
}

// ---- Tactics at a fixed depth, each line legal to its end.
TEST(StrongSearch, SolvesTacticalPositionsAtAFixedDepth) {
  struct Case {
    const char* fen;
    const char* best;
    int depth = 8;  // the iteration that finds it
  };
  const Case cases[] = {
      {"7k/p7/1R5K/6r1/6p1/6P1/8/8 w - - 0 1", "b6b7"},
      {"5rk1/1ppb3p/p1pb4/6q1/3P1p1r/2P1R2P/PP1BQ1P1/5RKN w - - 0 1", "e3g3"},
      {"2br2k1/2q3rn/p2NppQ1/2p1P3/Pp5R/4P3/1P3PPP/3R2K1 w - - 0 1", "h4h7"},
      {"1b5k/7P/p1p2np1/2P2p2/PP3P2/4RQ1R/q2r3P/6K1 w - - 0 1", "e3e8"},
      {"8/p7/1ppk1n2/5ppp/P1PP4/2P1K1P1/5N1P/8 b - - 0 1", "f6g4", 10},
      {"rnbqkb1r/1p3ppp/5N2/1p2p1B1/2P5/8/PP2PPPP/R2QKB1R b KQkq - 0 1", "d8f6"},
      {"2r1k3/6pr/p1nBP3/1p3p1p/2q5/2P5/P1R4P/K2Q2R1 w - - 0 1", "g1g7"},
      {"4kb1r/2q2p2/r2p4/pppBn1B1/P6P/6Q1/1PP5/2KRR3 w k - 0 1", "e1e5"},
      {"5r1k/1p4pp/3q4/3Pp1R1/8/8/PP4PP/4Q1K1 b - - 0 1", "d6c5", 11},
      {"r1bqk2r/ppp1nppp/4p3/n5N1/2BPp3/P1P5/2P2PPP/R1BQK2R w KQkq - 0 1", "g5f7"},
  };
  for (const Case& c : cases) {
    const strong::Result result = search_fen(c.fen, depth_limits(c.depth));
    EXPECT_EQ(move_name(result.best), c.best) << c.fen;
    EXPECT_EQ(result.depth, c.depth) << c.fen;
    ASSERT_FALSE(result.pv.empty()) << c.fen;
    EXPECT_EQ(result.pv[0], result.best) << c.fen;
    EXPECT_TRUE(replays(board_of(c.fen), result.pv)) << c.fen;
    EXPECT_GE(result.seldepth, result.depth) << c.fen;
  }
}

// ---- Draws.  A queen up, White would win; but the only moves lead into a draw of each kind.
TEST(StrongSearch, RepetitionFiftyMovesAndBareMaterialScoreZero) {
  // Bare kings and a lone minor piece are dead, whatever the depth.
  for (const char* fen : {"8/8/4k3/8/8/3K4/8/8 w - - 0 1", "8/8/4k3/8/8/3KN3/8/8 w - - 0 1",
                          "8/8/4k3/8/2b5/3KB3/8/8 w - - 0 1"}) {
    const strong::Result result = search_fen(fen, depth_limits(6));
    EXPECT_EQ(result.value, 0) << fen;
    EXPECT_NE(result.best.from, 0) << fen;
  }
  // The fifty-move count at 99: every move of White that is not a capture or pawn move draws.
  // White's king and queen against a king: the quiet moves all draw, and no capture exists.
  {
    strong::Limits limits = depth_limits(4);
    limits.fifty_count = 99;
    const strong::Result result = search_fen("7k/8/8/8/8/8/8/1Q2K3 w - - 0 1", limits);
    EXPECT_EQ(result.value, 0);
  }
  // The same with a count of 0 is a win.
  EXPECT_GT(search_fen("7k/8/8/8/8/8/8/1Q2K3 w - - 0 1", depth_limits(4)).value, 500);

  // A repetition of the game: the position after White's Qc2 stood in the game four plies
  // before that move would reach it again, so the move scores 0 rather than a queen's worth.
  {
    const char* fen = "7k/8/8/8/8/8/8/1Q2K3 w - - 0 1";
    Board after = board_of(fen);
    make_move(after, Move_elem{B1, make_square(3, 2), 0, nullptr, nullptr});
    strong::Limits limits = depth_limits(3);
    limits.search_moves = {{B1, make_square(3, 2)}};
    limits.game_keys = {position_key(after), 1, 2};
    limits.fifty_count = 3;
    EXPECT_EQ(search_fen(fen, limits).value, 0);
    // Too far back for the fifty-move count (a pawn moved since), it is no repetition.
    limits.fifty_count = 2;
    EXPECT_GT(search_fen(fen, limits).value, 500);
  }
}

// ---- One thread: the same search twice gives the same move, value, line and node count.
TEST(StrongSearch, OneThreadRepeatsItself) {
  const char* fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1";
  const strong::Result first = search_fen(fen, depth_limits(9));
  const strong::Result second = search_fen(fen, depth_limits(9));
  EXPECT_EQ(first.best, second.best);
  EXPECT_EQ(first.value, second.value);
  EXPECT_EQ(first.nodes, second.nodes);
  EXPECT_EQ(first.pv, second.pv);
  strong::Limits nodes = depth_limits(MAX_STRONG_DEPTH);
  nodes.node_limit = 20000;
  const strong::Result limited = search_fen(fen, nodes);
  EXPECT_NE(limited.best.from, 0);
  EXPECT_TRUE(replays(board_of(fen), {limited.best}));
}

// ---- A kept Memory: the second search of a position, on an empty table, orders its moves by what
// the first learnt and so searches another tree; cleared, it searches the first tree again, as
// does a search given none.  Another number of threads starts afresh too.
TEST(StrongSearch, MemoryKeepsWhatTheWorkersLearntUntilCleared) {
  const char* fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1";
  const strong::Result fresh = search_fen(fen, depth_limits(9));
  strong::Memory memory;
  strong::Limits limits = depth_limits(9);
  limits.memory = &memory;
  const strong::Result first = search_fen(fen, limits);
  EXPECT_EQ(first.nodes, fresh.nodes);
  EXPECT_EQ(first.pv, fresh.pv);
  const strong::Result second = search_fen(fen, limits);
  EXPECT_NE(second.nodes, first.nodes);
  EXPECT_TRUE(replays(board_of(fen), second.pv));
  memory.clear();
  const strong::Result cleared = search_fen(fen, limits);
  EXPECT_EQ(cleared.nodes, fresh.nodes);
  EXPECT_EQ(cleared.pv, fresh.pv);

  // Two threads, then one again: the single worker's record is made anew, as cleared.
  strong::Limits two = limits;
  two.threads = 2;
  search_fen(fen, two);
  const strong::Result one_again = search_fen(fen, limits);
  EXPECT_EQ(one_again.nodes, fresh.nodes);
}

// A clock that moves on a tick each time the search looks at it: a search with a time limit on
// it stops at the same place on every run.
int64_t ticks = 0;
int64_t tick_clock() { return ticks++; }

// ---- The parameters: given at their defaults, the search is the one without them.  Every row
// changes the search at one end of its range, so that none is left unread: the tree (its node
// count) of one of three positions, or for the stopping rules' shares of the time the iterations a
// time limit allows.
TEST(StrongSearch, SearchesWithTheParametersGiven) {
  const char* fens[] = {
      "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1",
      "8/p7/1ppk1n2/5ppp/P1PP4/2P1K1P1/5N1P/8 b - - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
  };
  constexpr int FENS = int(sizeof fens / sizeof fens[0]);
  auto run = [&](const char* fen, const strong::Parameters* parameters, bool timed) {
    strong::Limits limits = depth_limits(timed ? 14 : 9);
    limits.parameters = parameters;
    if (timed) {
      limits.clock = tick_clock;
      limits.start = 0;
      limits.optimum = 8;
      ticks = 0;
    }
    const strong::Result result = search_fen(fen, limits);
    return timed ? int64_t(result.depth) : result.nodes;
  };
  const strong::Parameters defaults;
  // The figures at the defaults, by position and by timed or not.
  int64_t unchanged[FENS][2];
  for (int f = 0; f < FENS; ++f)
    for (const bool timed : {false, true}) {
      unchanged[f][timed] = run(fens[f], nullptr, timed);
      EXPECT_EQ(run(fens[f], &defaults, timed), unchanged[f][timed]) << fens[f];
    }
  const strong::Result plain = search_fen(fens[0], depth_limits(9));
  strong::Limits given = depth_limits(9);
  given.parameters = &defaults;
  EXPECT_EQ(search_fen(fens[0], given).pv, plain.pv);
  for (const strong::Parameter_row& row : strong::PARAMETER_ROWS) {
    const bool timed = std::string(row.name).rfind("time_", 0) == 0;
    bool changed = false;
    for (int f = 0; f < FENS && !changed; ++f)
      for (const int value : {row.minimum, row.maximum}) {
        strong::Parameters parameters;
        parameters.*row.field = value;
        changed = changed || run(fens[f], &parameters, timed) != unchanged[f][timed];
      }
    EXPECT_TRUE(changed) << row.name;
  }
}

// ---- Four threads share one table; the move comes once the hard limit passes, and is legal.
TEST(StrongSearch, FourThreadsGiveALegalMoveWithinTheLimit) {
  const char* fens[] = {
      "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1",
      "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1",
      "8/p7/1ppk1n2/5ppp/P1PP4/2P1K1P1/5N1P/8 b - - 0 1",
  };
  for (const char* fen : fens) {
    strong::Limits limits = depth_limits(MAX_STRONG_DEPTH);
    limits.threads = 4;
    limits.hard_limit = 300;
    const strong::Result result = search_fen(fen, limits, 32);
    EXPECT_TRUE(replays(board_of(fen), result.pv)) << fen;
    EXPECT_FALSE(result.pv.empty()) << fen;
    EXPECT_GE(result.depth, 1) << fen;
  }
  // The outside stop ends a search without a limit of its own.
  std::atomic<bool> stop{false};
  strong::Limits limits = depth_limits(MAX_STRONG_DEPTH);
  limits.threads = 4;
  limits.stop = &stop;
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop.store(true);
  });
  const strong::Result result = search_fen(fens[0], limits);
  stopper.join();
  EXPECT_TRUE(replays(board_of(fens[0]), result.pv));
}

// ---- The table: what is stored is what is read, mates relative to the node.
TEST(TranspositionTable, StoresAndReadsBackEntries) {
  Transposition_table table;
  ASSERT_TRUE(table.resize(1));
  const uint64_t key = 0x123456789ABCDEFull;
  Tt_data data{};
  EXPECT_FALSE(table.probe(key, &data));
  table.store(key, E1, G1, -1234, 56, 7, BOUND_LOWER);
  ASSERT_TRUE(table.probe(key, &data));
  EXPECT_EQ(data.from, E1);
  EXPECT_EQ(data.to, G1);
  EXPECT_EQ(data.value, -1234);
  EXPECT_EQ(data.eval, 56);
  EXPECT_EQ(data.depth, 7);
  EXPECT_EQ(data.bound, BOUND_LOWER);
  EXPECT_FALSE(table.probe(key ^ 1, &data));
  // A mate five plies from a node found at ply 3 is a mate eight plies from the root there, and
  // five from any node it is read at.
  const int stored = value_to_table(MATE - 8, 3);
  EXPECT_EQ(value_from_table(stored, 3), MATE - 8);
  EXPECT_EQ(value_from_table(stored, 10), MATE - 15);
  EXPECT_EQ(value_from_table(value_to_table(-MATE + 6, 2), 4), -MATE + 8);
  EXPECT_EQ(value_from_table(value_to_table(250, 2), 9), 250);
  // Whatever an entry holds, what is read is a value a node can have: no mate nearer than the
  // node, so the root's widest window always holds it.
  EXPECT_LE(value_from_table(32005, 2), MATE - 2);
  EXPECT_GE(value_from_table(-32005, 2), -MATE + 2);
  table.clear();
  EXPECT_FALSE(table.probe(key, &data));
  EXPECT_EQ(table.hashfull(), 0);
}

}  // namespace
