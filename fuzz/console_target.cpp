// Fuzz target: the whole console fed the input as typed, from the main menu on, as the program
// runs it.  The console's state is put back as at start-up before every input; the program's end
// (end of input) is handed back by the exit hook; every search stops at its first chance on the
// stepping clock.  The run happens in the target's own working directory, which holds a link
// "full" to /dev/full (a file that takes no data) and a directory "dir" (a name that cannot be
// opened); every '/' of a word typed for a file name is read as '_', so that no file name leaves
// the directory, and the files a run made are removed after it.  Faults: a crash or a sanitizer
// report, an end with a status other than 0, a corrupt cell drawn, a piece without a letter, a line
// on standard error that the console never writes, an unsound game Board.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <iostream>
#include <sstream>
#include <string>

#include "board/platform.h"
#include "console/menus.h"
#include "console/move_list_file.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/targets.h"
#include "game/program.h"
#include "search/hash_table.h"

namespace {

// The console's record, its library loaded once per process and its game put back as at start-up
// before every input.
Program program;

// Standard output of a session, kept whole so that the input can see which question was asked.
class Session_output final : public std::streambuf {
 public:
  std::string text;  // everything written so far

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) text += traits_type::to_char_type(c);
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* data, std::streamsize count) override {
    text.append(data, size_t(count));
    return count;
  }
};

// The input of a session, handed out one character at a time.  The word that answers the
// file-name question has each '/' read as '_'.
class Session_input final : public std::streambuf {
 public:
  Session_input(const std::string& typed, const Session_output& output)
      : typed_(typed), output_(output) {}

 protected:
  int_type underflow() override {
    if (next_ == typed_.size()) return traits_type::eof();
    char c = typed_[next_++];
    // 1. The question just asked, once per new output.
    if (output_.text.size() != seen_) {
      seen_ = output_.text.size();
      static const std::string question = "Input the file name of where to put the list of moves: ";
      naming_ = seen_ >= question.size() &&
                output_.text.compare(seen_ - question.size(), question.size(), question) == 0;
      in_word_ = false;
    }
    // 2. Within the name: from its first character up to the blank after it.
    if (naming_) {
      const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
      if (!blank) in_word_ = true;
      if (blank && in_word_) naming_ = false;
      if (c == '/') c = '_';
    }
    current_ = c;
    setg(&current_, &current_, &current_ + 1);
    return traits_type::to_int_type(c);
  }

 private:
  const std::string& typed_;      // the input
  const Session_output& output_;  // what the console wrote so far
  size_t next_ = 0;               // characters of the input handed out
  size_t seen_ = 0;               // output size when last looked at
  bool naming_ = false;           // the characters go to a file name
  bool in_word_ = false;          // the name has begun
  char current_ = 0;              // the character handed out last
};

// The working directory with its two fixtures, and the shipped library loaded, once per process.
void prepare_process() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  fuzz::enter_work_dir();
  fuzz::check(symlink("/dev/full", "full") == 0, "cannot link full to /dev/full");
  fuzz::check(mkdir("dir", 0755) == 0, "cannot make dir");
  const Library_result loaded =
      program.opening_library.load_file(KESTRAN_SOURCE_DIR "/openlibr.bok", nullptr);
  fuzz::check(loaded.outcome == Library_outcome::loaded, "the shipped library is refused",
              loaded.report);
}

// Every setting and record of the console as when the program starts.
void reset_console() {
  close_move_list_file();
  reset_game(program);
  Settings& settings = program.settings;
  for (int side = 0; side < 2; ++side)
    settings.fischer_base[side] = settings.fischer_increment[side] = 0;
  settings.operator_time = 0;
  settings.move_start = 0;
  settings.move_time = 0;
  settings.move_depth = 0;
  program.hash_table->clear_hash_table();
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
  static const std::string asked_again = "; give another name.";  // a name that cannot be used
  const auto ends_with = [](const std::string& line, const std::string& end) {
    return line.size() >= end.size() &&
           line.compare(line.size() - end.size(), end.size(), end) == 0;
  };
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    fuzz::check(end != std::string::npos, "standard error does not end its line", text);
    const std::string line = text.substr(start, end - start);
    const bool known =
        line == non_digit || (line.rfind(unwritten, 0) == 0 &&
                              (ends_with(line, goes_on) || ends_with(line, asked_again)));
    fuzz::check(known, "unexpected line on standard error", line);
    start = end + 1;
  }
}

}  // namespace

int run_console(const uint8_t* data, size_t size) {
  prepare_process();
  const std::string typed(reinterpret_cast<const char*>(data), size);

  // 1. The console as at start-up, on the input, its output kept.
  fuzz::Run_guard guard;
  reset_console();
  Session_output out;
  Session_input in(typed, out);
  std::ostringstream errors;
  std::streambuf* const saved_in = std::cin.rdbuf(&in);
  std::streambuf* const saved_out = std::cout.rdbuf(&out);
  std::streambuf* const saved_errors = std::cerr.rdbuf(errors.rdbuf());

  // 2. The main menu until Quit or the end of the input.
  int status = 0;
  try {
    main_menu(program);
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
  check_output(out.text, "standard output");
  check_output(errors.str(), "standard error");
  check_errors(errors.str());
  fuzz::check_board(program.game_board, "game Board after the session");

  // 4. Nothing of this input stays for the next one.
  reset_console();
  fuzz::clear_work_dir({"full"});
  return 0;
}
