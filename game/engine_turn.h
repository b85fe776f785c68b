// The engine's searches for a GUI: their tables sized in megabytes, and the move for a search the
// GUI asks for: under the strong search the library first, then the search under the game's
// limits and the move to play from its result, weakened at a set strength; under the classic
// search the console computer's choice on an empty table.  Nothing here prints: the front-end
// reports what the results hold.
#pragma once
#include <cstdint>
#include <vector>

#include "board/move.h"
#include "game/computer_turn.h"
#include "game/program.h"
#include "search/alpha_beta.h"
#include "search/deepen.h"

struct Opening_library;

// ---- The tables.

// The megabytes that stand for the console's table of HASH_ENTRIES entries: a classic table of
// M megabytes holds M / CONSOLE_TABLE_MB times as many.
constexpr int64_t CONSOLE_TABLE_MB = 6;

// Entries of each of `threads` classic workers' tables that share `megabytes` between them; one
// worker has them all.
int32_t classic_table_entries(int64_t megabytes, int64_t threads);
// The tables of the search in use at `megabytes` for `threads` workers: the strong search's one
// shared table, or the classic search's table and one for each further worker, sharing the
// megabytes between them.  Made now, so that no search spends its time on them; memory that
// cannot be had leaves the tables as they were: false.
bool resize_engine_tables(Program& program, bool strong, int64_t megabytes, int64_t threads);
// Empties both searches' tables and forgets what the strong search's workers learnt of the game
// (their histories, counter moves and pawn tables), once the helpers a search left have ended:
// a new game, or the tables cleared by hand.
void forget_game(Program& program);

// ---- The strong search's move.

// The strengths a weakened engine plays at, in Elo: those that games against an engine at a set
// strength have backed.
constexpr int64_t MIN_ELO = 1400;
constexpr int64_t MAX_ELO = 1900;

// Limited strength: the strong search on a budget of nodes, WEAKENED_LINES lines, and a random
// choice among those within a margin of the best.  A level from 0 (the weakest) to 800 sets both:
// the budget doubles with every 100 (a thousand nodes at 0) and the margin narrows from 200
// centipawns to none.  Games against an engine at a set strength placed level 200 at about 1520
// and level 800 at about 1910, so the Elo asked for picks the level on that line.
struct Weakening {
  int64_t nodes;   // the budget of one move
  int32_t margin;  // centipawns below the best line that a line may be to be played
};
Weakening weakening_for(int64_t elo);  // elo in MIN_ELO..MAX_ELO
constexpr int WEAKENED_LINES = 4;      // the fewest lines a weakened search reports

// What the strong search is asked for.
struct Strong_turn_request {
  const Opening_library* library = nullptr;  // consulted first; null to search at once
  Search_limits limits{};  // the game's limits: depth, clock, times, nodes, stop flag, workers
  int multipv = 1;         // lines reported, best first
  int mate = 0;            // stop at a mate in this many moves (0: never)
  int64_t budget = NO_TIME_LIMIT;  // the most the search may take of the clock (control_budget)
  std::vector<strong::Move> search_moves;          // only these root moves (empty: every move)
  bool limit_strength = false;                     // play weaker, at `elo`
  int64_t elo = MAX_ELO;                           // the strength asked for
  const strong::Parameters* parameters = nullptr;  // the search's parameters; null: the defaults
};

// The move chosen and what the front-end reports of it.
struct Strong_turn {
  strong::Move move{};        // from 0 when the side to move has no legal move
  strong::Move ponder{};      // the reply expected; from 0 when none (always for a library move and
                              // for a weaker line drawn at limited strength)
  bool from_library = false;  // the library gave the move (nothing was searched)
  bool weakened = false;      // at limited strength, a line other than the best was drawn:
  int value = 0;              // its value,
  int depth = 0;              // the search's last finished iteration,
  int64_t nodes = 0;          // and the nodes it searched
  int threads = 0;            // the workers that searched (strong::Result::threads)
  int threads_asked = 0;      // the workers the limits asked for
};

// The strong search's move in the game's position: a library move when the library has one, else
// the search's best move, or at limited strength one of the lines near the best drawn with the
// random generator.  The search leaves its helpers to end in program.strong_helpers.
Strong_turn play_strong_turn(Program& program, const Strong_turn_request& request,
                             strong::Progress* progress);

// ---- The classic search's move.

// The classic search's move among the candidates (consumed): the console computer's choice on
// the classic table emptied first, as for each of the console's moves.
Turn_result play_classic_turn(Program& program, Move_elem* candidates, const Turn_request& request,
                              Search_progress* progress);
