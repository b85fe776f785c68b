// The opening library as the console loads it: the texts of its progress and of its errors.
#include "console/library_loading.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "board/platform.h"
#include "library/library_location.h"

namespace {

// The progress of loading as text on standard output, each piece flushed at once so that a
// long load shows it moving.
class Console_progress final : public Library_progress {
 public:
  void reading_started() override { write("Reading opening library"); }
  void tenth_entry() override { write("."); }
  void reading_finished() override { write("\n"); }

 private:
  static void write(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
  }
};

}  // namespace

bool load_library_on_console(Opening_library& library, const char* path) {
  Console_progress progress;
  const Library_result result = library.load_file(path, &progress);
  switch (result.outcome) {
    case Library_outcome::loaded:
      return true;
    case Library_outcome::no_file:
      return false;
    case Library_outcome::bad_file:
      // The progress text stays without its line break; the report follows on standard error.
      std::fflush(stdout);
      std::fputs(result.report.c_str(), stderr);
      std::fflush(stderr);
      end_program(1);
    case Library_outcome::out_of_memory:
      break;
  }
  out_of_memory();
}

int load_start_up_library(Opening_library& library, bool installed_too) {
  // The working folder first; then, for an installed game, the library of its data folder (a
  // build tree has none there, so its console plays without a library elsewhere).
  if (load_library_on_console(library, "openlibr.bok")) return 1;
  const std::string installed = installed_too ? installed_library_path() : std::string();
  if (!installed.empty() && load_library_on_console(library, installed.c_str())) return 1;
  std::fputs(
      "No opening library (openlibr.bok) was found in the working directory; the "
      "computer plays without one.\n",
      stderr);
  std::fflush(stderr);
  return 1;
}
