// The engine: its program record with its table and its session record, then the protocol that
// the first command names (xboard's, or UCI) on standard input and output until `quit` or the end
// of the input (or, given `bench`, the benchmark alone).
#include <iostream>
#include <new>
#include <string>

#include "board/board.h"
#include "game/program.h"
#include "uci/engine.h"
#include "uci/position.h"
#include "uci/session.h"
#include "uci/xboard.h"

// Before anything allocates: memory that cannot be had ends the program with a one-line message.
static const std::new_handler previous_new_handler = std::set_new_handler(out_of_memory);

// `kestran-uci bench` runs the benchmark and ends; otherwise the protocol on the position the GUI
// sets up, with the library of the BookFile option's file: xboard's when the first command is
// `xboard`, UCI's for any other.
int main(int argc, char** argv) {
  Program program;  // the game the GUI sets up; its library is read when the book is wanted
  Uci_session session(program);  // the options, the search thread and the output
  if (argc > 1 && std::string(argv[1]) == "bench") {
    run_uci_bench(session);
    return 0;
  }
  start_uci_game(program);
  run_engine(session, std::cin);
  return 0;
}
