// The program record: everything one running program plays with (the game Board, its history,
// the settings, the opening library and the searches' tables), made by each front-end and handed
// by reference to what needs it.  The layers below the game never see it.
#pragma once
#include <memory>

#include "board/board.h"
#include "game/history.h"
#include "game/settings.h"
#include "library/opening_library.h"
#include "search/alpha_beta.h"
#include "search/hash_table.h"
#include "search/transposition.h"

struct Program {
  Board game_board;                 // the position of the game being played
  Game_history history;             // its earlier positions, fifty-move count and move number
  Settings settings;                // sides, depths, clocks and switches of the game
  Opening_library opening_library;  // empty until the front-end reads a library file into it
  std::unique_ptr<Hash_table> hash_table;  // the classic search's table; null until it is built
  Transposition_table strong_table;        // the strong search's; empty until a front-end sizes it
  strong::Memory strong_memory;            // what the strong search's workers learnt of this game
  strong::Helpers strong_helpers;  // the helper threads a strong search left to end by themselves
                                   // (after strong_memory, which they use, so ended before it)

  Program() = default;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
};

// Restores the starting position, an empty history holding it, move 1 and every setting's
// default; the random generator is seeded from the clock.  A record without a table gets one of
// the console's size; a table it has is kept as it is.
void reset_game(Program& program);
