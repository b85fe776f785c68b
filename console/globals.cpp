// The program's global objects, defined together in one place so that they come into being in
// this order before main runs: the opening library first (its loading is the program's first
// output), then the transposition table, the game Board and the move-list file.  The killer table
// is constant-initialised (movegen/killers.cpp), so it is empty before all of them.
#include <fstream>
#include <iostream>  // sets up the console streams here, ahead of the objects below
#include <new>

#include "board/board.h"
#include "console/library_loading.h"
#include "console/move_list_file.h"
#include "library/opening_library.h"
#include "search/hash_table.h"

// Before anything allocates: memory that cannot be had ends the program with a one-line message
// (the containers of the game history and the library included), never with a crash.
static const std::new_handler previous_new_handler = std::set_new_handler(out_of_memory);

Opening_library opening_library;  // empty until the line below fills it
[[maybe_unused]] static const int library_loaded =
    load_start_up_library(opening_library);  // reads "openlibr.bok" from the working directory
Hash_table* hash_table = new_hash_table();   // 32768 buckets, 100000 free entries
Board game_board;                            // only its Hash_board is cleared here
std::filebuf move_list_file;                 // closed until a game opens it
