// Random sessions of the built game: whatever is typed at whatever prompt, the program must end by
// itself with status 0 when its input runs out, write nothing to standard error but the line on
// a missing library and the complaints it is allowed, and leave every game's move list whole:
// the header first, then an entry for every half-move the game played, and, for a game begun from
// the initial position, entries that replay as legal moves with the right capture, check and
// ending marks.
//
// A session's input is fed as a whole (the program cannot be watched prompt by prompt), so it is
// built from phrases that keep two things true wherever in the dialogues a line lands:
//   - the computer never searches deeper than 2 plies, so no session spends the seconds a deep
//     search takes.  Every number from 3 to 20 comes right after a line "1", which the depth
//     question takes and which opens no depth question, so the depth question only ever gets 1
//     or 2.  After each reset (choice 6 of the main menu, End Game Now) the depth is set small
//     again, and no word ends in a lone "6" that a one-letter answer could leave for the main
//     menu as a reset;
//   - a game names its file with a name of the session's own, numbered in the order of the input:
//     every line that starts a game on the main menu ("0", "10", "11", self-play's answers) is
//     followed by one.  Then the n-th game writes the file with the n-th smallest number.  Only
//     what a one-letter answer leaves of a word ("4" of "e2e4") can start a game that takes
//     another word for its name; such a session is checked file by file instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/forsyth.h"
#include "board/make_move.h"
#include "movegen/fen.h"
#include "movegen/generator.h"
#include "movegen/move_list.h"
#include "tests/support/test_support.h"

namespace {

using test_support::is_move_text;
using test_support::make_temp_dir;
using test_support::Program_run;
using test_support::run_game_in;

const std::string HEADER =
    "       White    Value  Depth  Time       Black    Value  Depth  Time \n";
const std::string FILE_PROMPT = "\nInput the file name of where to put the list of moves: ";
const std::string BOARD_CONDITION = "      Current Board Condition    : ";
// The lines the program may write to standard error on any input: the time dialogue's complaint,
// and a move-list name that could not be used with the reason.
const std::string NON_DIGIT = "Non-digit input.  No change made to time control.";
bool is_unusable_name_line(const std::string& line) {
  if (!line.starts_with("The move list cannot be written to ")) return false;
  for (const char* reason :
       {"No such file or directory", "File name too long", "a file name cannot hold a NUL byte"})
    if (line.ends_with(std::string(": ") + reason + "; give another name.")) return true;
  return false;
}

// Seconds a session may run before it counts as hung; sessions take well under one.
constexpr unsigned SESSION_LIMIT = 60;

// ---- The input of a session.

// The Forsyth code the set-up dialogue takes for a FEN's placement (the side letter dropped).
std::string typed_code(const char* fen) {
  Board board;
  EXPECT_TRUE(read_fen(fen, board)) << fen;
  return test_support::code_of(board).substr(1);
}

// Placements the set-up dialogue accepts: the literal codes of the initial position and of the two
// kings, all four castling questions, a promotion, a mate in one, Black stalemated or mated, Black
// in check, White stalemated.
std::vector<std::string> good_codes() {
  return {"RNBQKBNRPPPPPPPP32pppppppprnbqkbnr",
          "4K55k",
          typed_code("r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1"),
          typed_code("7k/4P3/8/8/8/8/8/4K3 w - - 0 1"),
          typed_code("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1"),
          typed_code("k7/2Q5/2K5/8/8/8/8/8 b - - 0 1"),
          typed_code("k7/1Q6/2K5/8/8/8/8/8 b - - 0 1"),
          typed_code("4k3/8/8/8/8/8/8/4R1K1 b - - 0 1"),
          typed_code("8/8/8/8/8/1q6/2k5/K7 w - - 0 1")};
}

// Codes it refuses: two kings of a side, a missing king, a pawn on the first rank, squares past
// h8, a trailing run, letters that are no pieces, seventeen pieces of a side, a code too long.
// None is all digits: such a line would be a menu number.
const std::vector<std::string> BAD_CODES = {"KK",
                                            "4K55",
                                            "P3K55k",
                                            "65k",
                                            "4K55k5",
                                            "zzz",
                                            "4K55kK",
                                            "4K55kk",
                                            "4K55kx",
                                            "QQQQKQQQPPPPPPPPP39k",
                                            "K" + std::string(94, '1') + "k",
                                            "RNBQKBNR"};

// Numbers for any line: none is 0 or from 3 to 20, and no end of one is a lone "6".
const std::vector<std::string> FREE_NUMBERS = {
    "-1",         "1",           "2",           "21",          "31",
    "-5",         "35791394",    "35791395",    "-35791394",   "2147483647",
    "2147483648", "-2147483648", "-2147483649", "99999999999", std::string(200, '9')};
const std::vector<std::string> WORDS = {
    "hello", "abc",  "Quit", "QUIT", "quit", "x",      "X",     "Xyzzy", "yes", "no",
    "y",     "n",    "Y",    "N",    "w",    "b",      "W",     "B",     "?",   "O-O",
    "e2e",   "i9i7", "e0e4", "e2e5", "e2-e", "e2e4xx", "E2.e4", "e2e4x", "--",  "\t"};
// Answers for the questions that take one letter: any longer word could leave the rest of itself
// for the main menu.
const std::vector<std::string> LETTERS = {"y", "n", "Y", "N", "x", "q", "w", "b"};
const std::vector<std::string> CLOCK_CORRECTIONS = {
    "+30", "-200", "+3a", "+", "-", "+99999999999", "+2147483647", "-2147483647", "-x"};
const std::vector<std::string> COMMON_MOVES = {
    "e2e4", "d2d4", "g1f3", "b1c3", "c2c4",  "e7e5", "d7d5", "g8f6", "b8c6", "c7c5",
    "e1g1", "e8g8", "e1c1", "e8c8", "e7e8q", "e7e8", "a1a8", "f1c4", "d1h5", "h5f7",
    "a2a3", "h7h6", "e4e5", "d4d5", "e5e6",  "b7b6", "g2g3", "f8c5", "c1g5", "f7f5"};

// Builds the lines of one session from its seed.
struct Session_maker {
  std::mt19937 random;
  std::vector<std::string> lines;
  int names_made = 0;  // the number in the next file name
  std::vector<std::string> codes = good_codes();

  explicit Session_maker(unsigned seed) : random(seed) {}

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
  bool chance(int percent) { return pick(100) < percent; }
  template <typename List>
  const std::string& one_of(const List& list) {
    return list[size_t(pick(int(list.size())))];
  }
  void add(const std::string& line) { lines.push_back(line); }

  // A name of this session's own: "g<number>.txt", or 120 characters; sometimes after a name the
  // program cannot open (a directory that does not exist, a name too long for the system), so
  // that the question comes again.
  void file_name() {
    std::string name(1, 'g');
    name += std::to_string(names_made++);
    if (chance(15)) add(std::string("no_such_dir/").append(name).append(".txt"));
    if (chance(10)) add(std::string(name).append("_").append(300, 'z'));
    if (chance(20)) name.append("_").append(120 - name.size() - 5, 'n');
    add(name.append(".txt"));
  }

  // A menu number with the lines that must follow it.  A number from 3 up comes after a "1".
  void menu_number(int n) {
    add(std::to_string(n));
    switch (n) {
      case 0:
      case 10:
      case 11:
        file_name();
        break;
      case 4:
        // Self-play (depth 2, then 1 move in 0 minutes, or a Fischer base of 1 minute and no
        // increment), or End Game Now: the line the wait for Return takes, and the depth set
        // small again on the main menu before a new game.
        add("");
        add("2");
        add("1");
        menu_number(0);
        break;
      case 6:
        add("2");  // after a reset: the depth question on the main menu
        add("1");
        break;
      default:
        break;
    }
  }

  // A menu number from 3 to 13, rarely Quit.
  int high_choice() {
    static const int choices[] = {3, 4, 5, 6, 7, 8, 10, 11, 12, 13};
    if (chance(3)) return 9;
    return choices[pick(int(std::size(choices)))];
  }

  std::string square() {
    return std::string(1, char('a' + pick(8))) + std::string(1, char('1' + pick(8)));
  }

  // A move word: a common one, a pawn's step, a knight's jump, or any two squares, typed in one
  // of the accepted forms.
  std::string move_word() {
    std::string from, to, tail;
    switch (pick(4)) {
      case 0: {
        const std::string& m = one_of(COMMON_MOVES);
        from = m.substr(0, 2);
        to = m.substr(2, 2);
        tail = m.substr(4);
        break;
      }
      case 1: {
        const char file = char('a' + pick(8));
        const bool white = chance(50);
        const int rank = white ? 2 + pick(5) : 7 - pick(5);
        const int step = chance(30) ? 2 : 1;
        from = std::string(1, file) + char('0' + rank);
        to = std::string(1, file) + char('0' + (white ? rank + step : rank - step));
        break;
      }
      case 2: {
        static const char* const jumps[] = {"b1a3", "b1c3", "g1f3", "g1h3", "b8a6",
                                            "b8c6", "g8f6", "g8h6", "f3e5", "c6d4"};
        const std::string m = jumps[pick(int(std::size(jumps)))];
        from = m.substr(0, 2);
        to = m.substr(2);
        break;
      }
      default:
        from = square();
        to = square();
        break;
    }
    // A word ending in "6" is not made: a one-letter answer could leave that digit for the main
    // menu, a reset that brings back the deep default search.  The fifth letter is ignored.
    if (to[1] == '6' && tail.empty()) tail = chance(50) ? "x" : "q";
    if (tail.empty() && chance(5)) tail = "q";
    std::string word;
    switch (tail.empty() ? pick(6) : 2 + pick(4)) {
      case 0:
        word = from + "-" + to;
        break;
      case 1:
        word = from + "x" + to;
        break;
      case 2:
        for (char c : from + to) word += char(std::toupper(static_cast<unsigned char>(c)));
        break;
      default:
        word = from + to;
        break;
    }
    return word + tail;
  }

  std::string long_word() {
    static const size_t sizes[] = {52, 60, 100, 200};
    std::string word(sizes[pick(4)], 'a');
    for (char& c : word) c = char('a' + pick(26));
    return word;
  }

  // One line that is safe anywhere.
  std::string free_line() {
    switch (pick(9)) {
      case 0:
        return one_of(FREE_NUMBERS);
      case 1:
        return one_of(WORDS);
      case 2:
        return long_word();
      case 3:
        return one_of(CLOCK_CORRECTIONS);
      case 4:
        return chance(70) ? one_of(codes) : one_of(BAD_CODES);
      case 5:
        return "";
      default:
        return move_word();
    }
  }

  // One phrase of the session.
  void phrase() {
    switch (pick(17)) {
      case 0:
      case 1:  // a choice on the main menu: the depth question takes the "1"
        add("2");
        add("1");
        menu_number(high_choice());
        break;
      case 2:  // a choice on the command menu: the depth question refuses the name and takes
               // the "1"; on the main menu a game starts and both are refused as moves
        menu_number(0);
        add("1");
        menu_number(chance(30) ? 4 : 3 + pick(4));
        break;
      case 3:  // a new game
        if (chance(60)) {
          menu_number(0);
        } else {
          add("1");
          menu_number(chance(50) ? 11 : 10);
        }
        break;
      case 4:
      case 5:
      case 6:  // moves
        for (int n = 1 + pick(12); n > 0; --n) add(move_word());
        break;
      case 7:  // a set-up
        add("2");
        add("1");
        add("5");
        if (chance(20)) add(one_of(WORDS));
        add(chance(50) ? "w" : (chance(50) ? "B" : "b"));
        while (chance(30)) add(one_of(BAD_CODES));
        add(one_of(codes));
        for (int n = pick(6); n > 0; --n) add(one_of(LETTERS));
        break;
      case 8:  // time control: moves, then minutes
        add("1");
        add(one_of(FREE_NUMBERS));
        add(one_of(FREE_NUMBERS));
        break;
      case 9:  // Fischer control: base, increment, operator time
        add("2");
        add("1");
        add("12");
        for (int n = 0; n < 3; ++n) add(one_of(FREE_NUMBERS));
        break;
      case 10:  // the command menu
        add(chance(70) ? "X" : (chance(50) ? "x" : "Xtra"));
        break;
      case 11:
        add(chance(80) ? "quit" : "Quit");
        break;
      case 12:
        add(one_of(CLOCK_CORRECTIONS));
        break;
      case 13:  // a set-up accepted at once, then a game or self-play from it
        add("2");
        add("1");
        add("5");
        add(chance(50) ? "W" : "b");
        add(one_of(codes));
        add("y");
        for (int n = 0; n < 4; ++n) add(chance(50) ? "y" : "n");  // castling, or refused choices
        add("2");
        add("1");
        menu_number(chance(50) ? 4 : 0);
        for (int n = pick(6); n > 0; --n) add(move_word());
        break;
      default:
        add(free_line());
        break;
    }
  }

  // The whole input: the computer's depth set small, then the phrases.
  std::string make() {
    add("2");
    add(chance(50) ? "1" : "2");
    for (int n = 20 + pick(80); n > 0; --n) phrase();
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
  }
};

// ---- What the output and the files show.

// One game as the output shows it.
struct Game_seen {
  bool from_initial_position;  // the main menu last said the board was new
  int half_moves;              // time reports, one for every half-move played
};

int occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The games of a transcript, in order.  A game starts where the file-name question is followed by
// anything but the question again (a name that could not be opened) or the end of the output.
std::vector<Game_seen> games_in(const std::string& output) {
  std::vector<Game_seen> games;
  for (size_t at = output.find(FILE_PROMPT); at != std::string::npos;) {
    const size_t begin = at + FILE_PROMPT.size();
    const size_t next = output.find(FILE_PROMPT, begin);
    const size_t end = next == std::string::npos ? output.size() : next;
    if (end > begin) {
      const std::string game = output.substr(begin, end - begin);
      const size_t condition = output.rfind(BOARD_CONDITION, at);
      const bool is_new = condition != std::string::npos &&
                          output.compare(condition + BOARD_CONDITION.size(), 4, "New\n") == 0;
      games.push_back(
          {is_new, occurrences(game, "\nWhite Time: ") + occurrences(game, "\nBlack Time: ")});
    }
    at = next;
  }
  return games;
}

int entries_in(const std::string& text) {
  int n = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    if (is_move_text(text, at)) {
      ++n;
      at += 5;
    }
  }
  return n;
}

// Replays a move list from the initial position: every entry legal with the right capture and
// check marks, and the ending written the one the last position has.  Failures name `where`.
void replay_from_initial_position(const std::string& text, const std::string& where) {
  Board board;
  set_initial_position(board);
  char code[FORSYTH_SIZE];
  forsyth_code(board, code);
  std::vector<std::string> codes(1, code);
  int quiet_half_moves = 0;  // since the last capture or pawn move
  int half_move = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    if (!is_move_text(text, at)) continue;
    ++half_move;
    const int16_t from = make_square(text[at] - 'a' + 1, text[at + 1] - '0');
    const int16_t to = make_square(text[at + 3] - 'a' + 1, text[at + 4] - '0');
    const std::string entry =
        where + ", half-move " + std::to_string(half_move) + " " + text.substr(at, 6);
    ASSERT_TRUE(is_legal_move(board, from, to)) << entry;
    const int16_t opponent = board.side_to_move == WHITE ? BLACK_MASK : WHITE_MASK;
    const bool captures = (board.squares[to] & opponent) != 0;
    const bool pawn = (board.squares[from] & PAWN_MASK) != 0;
    EXPECT_EQ(text[at + 2] == 'x', captures) << entry;
    Move_elem move{from, to, 0, nullptr, nullptr};
    make_move(board, move);
    EXPECT_EQ(text[at + 5] == '+', in_check(board) != 0) << entry;
    quiet_half_moves = captures || pawn ? 0 : quiet_half_moves + 1;
    forsyth_code(board, code);
    codes.emplace_back(code);
    at += 5;
  }
  generator_state.killer_ply = 0;
  Move_elem* replies = generate_moves(board);
  const bool no_moves = replies == nullptr;
  free_move_list(replies);
  const bool checked = in_check(board) != 0;
  EXPECT_EQ(text.find(" Mate\n") != std::string::npos, no_moves && checked) << where;
  EXPECT_EQ(text.find(" Stalemate\n") != std::string::npos, no_moves && !checked) << where;
  EXPECT_EQ(text.find(" Draw by 50 move rule.\n") != std::string::npos, quiet_half_moves == 100)
      << where;
  const bool third = std::count(codes.begin(), codes.end(), codes.back()) >= 3;
  EXPECT_EQ(text.find(" Draw by repetition.\n") != std::string::npos, third) << where;
}

// The number in a file name of the session, -1 for any other name.
int name_number(const std::string& name) {
  if (name.size() < 2 || name[0] != 'g' || !std::isdigit(static_cast<unsigned char>(name[1])))
    return -1;
  return std::stoi(name.substr(1));
}

// ---- The sessions.

// The number of results (failures) recorded so far by the running test.
int result_count() {
  return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

// Checks what one session left: its status, its standard error, and its move-list files.
void check_run(const Program_run& run, const std::filesystem::path& dir, unsigned seed,
               bool with_library) {
  SCOPED_TRACE("seed " + std::to_string(seed));
  // 1. It ended by itself, with status 0.
  EXPECT_EQ(run.status, 0) << "-1: killed (hung past " << SESSION_LIMIT << " s, or crashed)";

  // 2. Standard error holds the missing library's line first when there is none, and then only
  // the allowed complaints.
  const std::string start = with_library ? "" : test_support::NO_LIBRARY;
  EXPECT_EQ(run.errors.substr(0, start.size()), start) << "standard error";
  std::string unexpected;
  std::istringstream errors(run.errors.substr(std::min(start.size(), run.errors.size())));
  for (std::string line; std::getline(errors, line);)
    if (line != NON_DIGIT && !is_unusable_name_line(line)) unexpected += line + "\n";
  EXPECT_EQ(unexpected, "") << "standard error";

  // 3. Every file it wrote is a move list.
  std::vector<std::pair<int, std::string>> lists;  // the session's own names, by number
  std::vector<std::string> stray;                  // files under any other name
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name == "input.txt" || name == "errors.txt" || name == "openlibr.bok") continue;
    const std::string text = test_support::read_file(entry.path().string());
    EXPECT_EQ(text.substr(0, HEADER.size()), HEADER) << name;
    if (name_number(name) >= 0) {
      lists.emplace_back(name_number(name), text);
    } else {
      stray.push_back(text);
    }
  }
  std::sort(lists.begin(), lists.end());
  const std::vector<Game_seen> games = games_in(run.output);

  // 4. With only its own names, the n-th file belongs to the n-th game: it holds every half-move
  // of the game, and one begun from the initial position replays.
  if (stray.empty()) {
    ASSERT_EQ(lists.size(), games.size()) << "one move-list file for every game";
    for (size_t i = 0; i < games.size(); ++i) {
      const std::string where =
          "game " + std::to_string(i + 1) + " (file g" + std::to_string(lists[i].first) + ")";
      EXPECT_EQ(entries_in(lists[i].second), games[i].half_moves) << where << "\n"
                                                                  << lists[i].second;
      if (games[i].from_initial_position) replay_from_initial_position(lists[i].second, where);
    }
  } else {
    // A game named its file with what a one-letter answer left of a word, so files and games
    // cannot be paired: each file must hold as many entries as some game played half-moves.
    EXPECT_LE(lists.size() + stray.size(), games.size());
    for (const auto& list : lists) stray.push_back(list.second);
    for (const std::string& text : stray) {
      const int entries = entries_in(text);
      EXPECT_TRUE(std::any_of(games.begin(), games.end(), [&](const Game_seen& g) {
        return g.half_moves == entries;
      })) << text;
    }
  }
}

// Runs one session and checks everything it left; failures show the seed and the input.
void check_session(unsigned seed) {
  const int results_before = result_count();
  Session_maker maker(seed);
  const std::string input = maker.make();
  const std::filesystem::path dir = make_temp_dir("kestran_fuzz_");
  ASSERT_FALSE(dir.empty());
  // Half of the sessions have the opening library to play from.
  const std::filesystem::path library = std::filesystem::path(KESTRAN_SOURCE_DIR) / "openlibr.bok";
  const bool with_library = seed % 2 == 1 && std::filesystem::exists(library);
  if (with_library) std::filesystem::copy_file(library, dir / "openlibr.bok");

  const Program_run run = run_game_in(dir.string(), input, SESSION_LIMIT);
  check_run(run, dir, seed, with_library);
  if (result_count() > results_before)
    ADD_FAILURE() << "the input of seed " << seed << ":\n" << input;
  std::filesystem::remove_all(dir);
}

// Sessions in groups, so that each test case stays short and the groups can run side by side.
constexpr unsigned SESSIONS_PER_GROUP = 40;

class ConsoleFuzz : public ::testing::TestWithParam<unsigned> {};

TEST_P(ConsoleFuzz, RandomSessionsEndCleanlyAndKeepEveryMove) {
  const unsigned first = GetParam() * SESSIONS_PER_GROUP;
  for (unsigned seed = first; seed < first + SESSIONS_PER_GROUP; ++seed) check_session(seed);
}

INSTANTIATE_TEST_SUITE_P(SeedGroups, ConsoleFuzz, ::testing::Range(0u, 10u));

// ---- Faults the sessions found, each on the shortest input that shows it.

// Runs `input` in a fresh directory; the run and the move-list file "f.txt" it left.
std::pair<Program_run, std::string> run_with_list(const std::string& input) {
  const std::filesystem::path dir = make_temp_dir("kestran_fuzz_");
  EXPECT_FALSE(dir.empty());
  const Program_run run = run_game_in(dir.string(), input, SESSION_LIMIT);
  const std::string list = test_support::read_file((dir / "f.txt").string());
  std::filesystem::remove_all(dir);
  return {run, list};
}

// A period of 1 move in 35791394 minutes (the most minutes whose seconds fit 32 bits): after the
// computer's move the clock is reloaded with another period on top of what is left, which does
// not fit 32 bits.  The computer has used no time, so it must not think it ran out of it.
TEST(FoundBySessions, ClockReloadAfterAHugePeriodStaysInRange) {
  const auto [run, list] = run_with_list("2\n1\n1\n1\n35791394\n0\nf.txt\ne2e4\nd2d4\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, test_support::NO_LIBRARY);
  EXPECT_EQ(run.output.find("We ran out of time."), std::string::npos);
  EXPECT_EQ(entries_in(list), 4) << list;
}

// A position occurs twice in a game (Black's king can only step between h8 and g8), then a new
// set-up detaches the repetition records from the Board.  They must still be released when the
// program ends: a leak checker reports them otherwise and makes the exit status 1.
TEST(FoundBySessions, RepetitionRecordsOfAnEarlierGameAreReleasedAtTheEnd) {
  const auto [run, list] = run_with_list(
      "5\nw\nK50NR10k\ny\n0\nf.txt\na1b1\nb1a1\na1b1\nquit\n\n5\nw\nK50NR10k\ny\n9\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, test_support::NO_LIBRARY);
  EXPECT_EQ(entries_in(list), 6) << list;
}

}  // namespace
