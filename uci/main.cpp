// The UCI engine: its global objects, then the protocol on standard input and output until
// `quit` or the end of the input (or, given `bench`, the benchmark alone).
#include <iostream>
#include <new>
#include <string>

#include "board/board.h"
#include "library/opening_library.h"
#include "search/hash_table.h"
#include "uci/engine.h"
#include "uci/position.h"

// Before anything allocates: memory that cannot be had ends the program with a one-line message.
static const std::new_handler previous_new_handler = std::set_new_handler(out_of_memory);

Opening_library opening_library;            // empty until the BookFile option's file is read
Hash_table* hash_table = new_hash_table();  // the console's table until the Hash option says more
Board game_board;                           // the position the GUI set up

// `kestran-uci bench` runs the benchmark and ends; otherwise the protocol.
int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "bench") {
    run_uci_bench();
    return 0;
  }
  start_uci_game();
  run_uci(std::cin);
  return 0;
}
