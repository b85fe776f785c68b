// The console program.  Its objects are defined together here so that they come into being in
// this order before main runs: the program record with its opening library first (the library's
// loading is the program's first output), then the move-list file.  main starts the game
// (reset_game builds the record's transposition table then, after the library's loading has
// shown) and runs the main menu until Quit.
//
// The game reads openlibr.bok from the working directory, else the installed library.  The
// programs built from the console's layer without this entry point (the tests, the benchmarks,
// the fuzz programs) take the move-list file from console/globals.cpp instead and make program
// records and tables of their own.
#include <fstream>
#include <iostream>  // sets up the console streams here, ahead of the objects below
#include <new>

#include "board/board.h"
#include "console/library_loading.h"
#include "console/menus.h"
#include "console/move_list_file.h"
#include "game/program.h"

// Before anything allocates: memory that cannot be had ends the program with a one-line message
// (the containers of the game history and the library included), never with a crash.
static const std::new_handler previous_new_handler = std::set_new_handler(out_of_memory);

static Program program;  // its library is empty until the line below fills it
[[maybe_unused]] static const int library_loaded =
    load_start_up_library(program.opening_library, true);
std::filebuf move_list_file;  // closed until a game opens it

int main() {
  reset_game(program);
  main_menu(program);
  return 0;
}
