// Fuzz target: the whole console fed the input as typed, from the main menu on, as the program
// runs it.  The console's state is put back as at start-up before every input; the program's end
// (end of input) is handed back by the exit hook; every search stops at its first chance on the
// stepping clock.  The run happens in the target's own working directory, which holds a link
// "full" to /dev/full (a file that takes no data) and a directory "dir" (a name that cannot be
// opened); every '/' of the input is read as '_', so that no file name leaves the directory, and
// the files a run made are removed after it.  Faults: a crash or a sanitizer report, an end with
// a status other than 0, a corrupt cell drawn, a piece without a letter, a line on standard error
// that the console never writes, an unsound game Board.
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <sstream>
#include <string>

#include "board/platform.h"
#include "console/menus.h"
#include "console/move_list_file.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/targets.h"
#include "game/history.h"
#include "game/settings.h"
#include "library/opening_library.h"
#include "search/hash_table.h"

namespace {

// The working directory with its two fixtures, and the shipped library loaded, once per process.
void prepare_process() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  fuzz::enter_work_dir();
  fuzz::check(symlink("/dev/full", "full") == 0, "cannot link full to /dev/full");
  fuzz::check(mkdir("dir", 0755) == 0, "cannot make dir");
  const Library_result loaded =
      opening_library.load_file(KESTRAN_SOURCE_DIR "/openlibr.bok", nullptr);
  fuzz::check(loaded.outcome == Library_outcome::loaded, "the shipped library is refused",
              loaded.report);
}

// Every setting and record of the console as when the program starts.
void reset_console() {
  close_move_list_file();
  reset_game();
  for (int side = 0; side < 2; ++side) fischer_base[side] = fischer_increment[side] = 0;
  operator_time = 0;
  move_start = 0;
  move_time = 0;
  move_depth = 0;
  hash_table->clear_hash_table();
}

// Fails when the text holds one of the console's reports of a corrupt Board.
void check_output(const std::string& text, const char* stream) {
  for (const char* report : {"Bad thing on the board.", "Error in piece_code."})
    fuzz::check(text.find(report) == std::string::npos, report, stream);
}

// Fails unless every line on standard error is one the console may write during a session.
void check_errors(const std::string& text) {
  static const std::string non_digit = "Non-digit input.  No change made to time control.";
  static const std::string unwritten = "The move list cannot be written to ";
  static const std::string goes_on = "; the game goes on, but its move list is incomplete.";
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    fuzz::check(end != std::string::npos, "standard error does not end its line", text);
    const std::string line = text.substr(start, end - start);
    const bool known = line == non_digit ||
                       (line.rfind(unwritten, 0) == 0 && line.size() >= goes_on.size() &&
                        line.compare(line.size() - goes_on.size(), goes_on.size(), goes_on) == 0);
    fuzz::check(known, "unexpected line on standard error", line);
    start = end + 1;
  }
}

}  // namespace

int run_console(const uint8_t* data, size_t size) {
  prepare_process();
  std::string typed(reinterpret_cast<const char*>(data), size);
  for (char& c : typed)
    if (c == '/') c = '_';

  // 1. The console as at start-up, on the input, its output kept.
  fuzz::Run_guard guard;
  reset_console();
  std::istringstream in(typed);
  std::ostringstream out, errors;
  std::streambuf* const saved_in = std::cin.rdbuf(in.rdbuf());
  std::streambuf* const saved_out = std::cout.rdbuf(out.rdbuf());
  std::streambuf* const saved_errors = std::cerr.rdbuf(errors.rdbuf());

  // 2. The main menu until Quit or the end of the input.
  int status = 0;
  try {
    main_menu();
  } catch (const fuzz::Program_end& end) {
    status = end.status;
  }

  // 3. The streams back, then the verdict.
  std::cin.rdbuf(saved_in);
  std::cout.rdbuf(saved_out);
  std::cerr.rdbuf(saved_errors);
  std::cin.clear();
  std::cout.clear();
  std::cerr.clear();
  fuzz::check(status == 0, "the console ended with a status other than 0", std::to_string(status));
  check_output(out.str(), "standard output");
  check_output(errors.str(), "standard error");
  check_errors(errors.str());
  fuzz::check_board(game_board, "game Board after the session");

  // 4. Nothing of this input stays for the next one.
  reset_console();
  fuzz::clear_work_dir({"full"});
  return 0;
}
