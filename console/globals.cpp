// The program's global objects, defined together in one place so that they come into being in
// this order before main runs: the opening library first (its loading is the program's first
// output), then the transposition table, the game Board and the move-list file.
//
// The library read at start-up depends on the program, which builds this file with its own
// definitions (an object linked into a program stands in for this library's copy): the game reads
// openlibr.bok from the working directory, else the installed library (KESTRAN_INSTALLED_LIBRARY
// is 1); the tools read only the working directory's (the copy in the library); the test programs
// read none and say nothing about one (KESTRAN_NO_START_UP_LIBRARY).
#include <fstream>
#include <iostream>  // sets up the console streams here, ahead of the objects below
#include <new>

#include "board/board.h"
#include "console/library_loading.h"
#include "console/move_list_file.h"
#include "library/opening_library.h"
#include "search/hash_table.h"

#ifndef KESTRAN_INSTALLED_LIBRARY
#define KESTRAN_INSTALLED_LIBRARY 0
#endif

// Before anything allocates: memory that cannot be had ends the program with a one-line message
// (the containers of the game history and the library included), never with a crash.
static const std::new_handler previous_new_handler = std::set_new_handler(out_of_memory);

Opening_library opening_library;  // empty until the line below fills it
#if !defined(KESTRAN_NO_START_UP_LIBRARY)
[[maybe_unused]] static const int library_loaded =
    load_start_up_library(opening_library, KESTRAN_INSTALLED_LIBRARY);
#endif
Hash_table* hash_table = new_hash_table();   // 32768 buckets, 100000 free entries
Board game_board;                            // only its Hash_board is cleared here
std::filebuf move_list_file;                 // closed until a game opens it
