// The match runner's games: one game between two UCI engines from an opening, with the clocks
// kept here, the rules and the adjudications applied, every fault of an engine scored as its
// loss; and the game as PGN.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/match_engine.h"
#include "tools/match_openings.h"

// A time control: `moves` moves in `base_ms` (again after each such period), or the whole game
// in `base_ms` when `moves` is 0, plus `increment_ms` after every move.
struct Time_control {
  int moves = 0;
  int64_t base_ms = 10000;
  int64_t increment_ms = 100;
};

// Reads "MOVES/SECONDS", "SECONDS+INCREMENT", "MOVES/SECONDS+INCREMENT" or "SECONDS" (seconds
// may have a fraction); false for anything else or a clock of no time.
bool parse_time_control(const std::string& text, Time_control* control);
// The PGN TimeControl tag's text: "40/15", "10+0.1".
std::string time_control_text(const Time_control& control);

struct Match_settings {
  Time_control control;
  int64_t margin_ms = 100;           // time an engine may overrun its clock before it loses
  int64_t start_timeout_ms = 10000;  // for uciok and readyok
  // Draw adjudication: from full move draw_move_number on, the last draw_moves scores of each
  // engine all within draw_cp of 0 (off when draw_moves is 0).
  int draw_move_number = 40;
  int draw_moves = 8;
  int draw_cp = 10;
  // Resign adjudication: the last resign_moves scores of one engine all resign_cp or more and
  // the other's all -resign_cp or less (off when resign_moves is 0).
  int resign_moves = 5;
  int resign_cp = 1000;
  int max_moves = 0;  // a draw after this many full moves of the game; 0 for no limit
};

// What starts one engine, and how it is set up.
struct Engine_config {
  std::vector<std::string> command;                          // the program and its arguments
  std::string directory;                                     // its working folder; ours if empty
  std::vector<std::pair<std::string, std::string>> options;  // setoption name, value
};

// One engine as the games of one slot use it: started when needed, kept between games, and
// restarted after any fault.
struct Engine_slot {
  const Engine_config* config = nullptr;  // what it is
  int core = -1;                          // the processor its processes run on; -1 any
  Engine_process process;                 // the running engine, if any
  bool usable = false;                    // started, set up and without fault since
  std::string id_name;                    // what its `id name` said
};

// Starts the engine of a slot (if it is not running) and sets it up: uci and uciok, the
// options, isready and readyok.  False, with a reason, when it does not come up.
bool prepare_engine(Engine_slot* slot, const Match_settings& settings, std::string* why);

// One move of a game as played.
struct Move_record {
  std::string san;         // the move in SAN
  bool opening = false;    // from the opening, not chosen by an engine
  bool has_score = false;  // the engine reported a score
  bool mate = false;       // the score is a mate in `score` moves (negative: being mated)
  int score = 0;           // centipawns from the mover's side, or moves to mate
  int depth = 0;           // depth of the score's report, 0 when none
  int64_t ms = 0;          // time the engine took
};

struct Game_record {
  int round = 0;                   // the game's number in the match, 1 for the first
  std::string white, black;        // the engines' names
  bool first_is_white = true;      // the match's first engine played White
  std::string start_fen;           // the position the game began from
  bool from_start = true;          // start_fen is the initial position
  int start_move_number = 1;       // its full-move number
  bool black_starts = false;       // Black moved first
  std::vector<Move_record> moves;  // every half-move, the opening's included
  std::string result = "*";        // "1-0", "0-1", "1/2-1/2", or "*" when stopped
  std::string termination;         // the Termination tag: normal, adjudication, time forfeit...
  std::string reason;              // the end in words, as the closing comment
  bool stopped = false;            // the match was stopped during the game; it does not count
};

// Plays one game from `opening` between the slots' engines.  Returns with `stopped` set as soon
// as wake_all_waits() is called.
Game_record play_game(Engine_slot* white, Engine_slot* black, const std::string& white_name,
                      const std::string& black_name, const Opening& opening,
                      const Match_settings& settings);

// The game as PGN: the tags (the seven, SetUp and FEN for a game from a set-up position,
// TimeControl, PlyCount, Termination), then the moves, each engine move with its comment
// "{+0.31/12 0.52s}", the closing comment and the result, lines of at most 80 characters.
std::string pgn_text(const Game_record& game, const std::string& event, const std::string& date,
                     const Time_control& control);
