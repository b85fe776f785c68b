// The console layer's global object for the programs built from it without its entry point (the
// tests, the benchmarks and the fuzz programs): the move-list file.  The console program defines
// its own in console/main.cpp, after its library is read; an object linked into a program stands
// in for this library's copy.  Each of these programs makes its own program record and table;
// none reads a library at start-up.
#include <fstream>
#include <iostream>  // sets up the console streams here, ahead of the objects below
#include <new>

#include "board/board.h"
#include "console/move_list_file.h"

// Before anything allocates: memory that cannot be had ends the program with a one-line message,
// never with a crash.
static const std::new_handler previous_new_handler = std::set_new_handler(out_of_memory);

std::filebuf move_list_file;  // closed until a game opens it
