// The console layer's global objects for the programs built from it without its entry point (the
// tests, the benchmarks and the fuzz programs): the transposition table and the move-list file.
// The console program defines its own in console/main.cpp, after its library is read; an object
// linked into a program stands in for this library's copy.  Each of these programs makes its own
// program record; none reads a library at start-up.
#include <fstream>
#include <iostream>  // sets up the console streams here, ahead of the objects below
#include <new>

#include "board/board.h"
#include "console/move_list_file.h"
#include "search/hash_table.h"

// Before anything allocates: memory that cannot be had ends the program with a one-line message,
// never with a crash.
static const std::new_handler previous_new_handler = std::set_new_handler(out_of_memory);

Hash_table* hash_table = new_hash_table();  // 32768 buckets, 100000 free entries
std::filebuf move_list_file;                // closed until a game opens it
