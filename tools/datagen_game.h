// Self-play games of the strong search for tuning data: one game from its seed, its quiet
// positions with the search's values, and the lines of the data file that hold them.
#pragma once
#include <atomic>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "board/board.h"
#include "search/transposition.h"

struct Opening_library;

// How the games are played.
struct Datagen_settings {
  int64_t nodes = 5000;                   // nodes a move for each side's search
  int random_plies = 8;                   // random legal half-moves after the opening
  const Opening_library* book = nullptr;  // library moves from the start first (null: none)
  int book_plies = 16;                    // most half-moves taken from the library
};

// One position kept for the data: its FEN and the search's value there.
struct Datagen_position {
  std::string fen;  // all six fields
  int score;        // centipawns from White's view, within +-DATAGEN_SCORE_LIMIT
};

constexpr int DATAGEN_SCORE_LIMIT = 3000;  // values beyond, mates among them, are clamped to it

// How a game ended.
enum class Datagen_ending {
  mate,
  stalemate,
  fifty_moves,
  repetition,
  dead_position,
  won_score,    // both searches agreed on a won value for long enough
  drawn_score,  // both searches found a level value for long enough late in the game
  ply_limit,
};
constexpr int DATAGEN_ENDINGS = 8;
const char* datagen_ending_name(Datagen_ending ending);  // "mate", "fifty moves", ...

struct Datagen_game {
  std::vector<Datagen_position> positions;  // the quiet positions, in the order played
  int result = 1;                           // from White's view, in half points: 2, 1 or 0
  Datagen_ending ending = Datagen_ending::ply_limit;
  int plies = 0;          // half-moves played, the opening's included
  std::string final_fen;  // the position the game ended in
};

// ---- Adjudication.
constexpr int DATAGEN_WIN_SCORE = 1000;    // a value at least this large is a won game...
constexpr int DATAGEN_WIN_PLIES = 8;       // ...once this many searches in a row agree
constexpr int DATAGEN_DRAW_SCORE = 10;     // a value at most this large is a drawn game...
constexpr int DATAGEN_DRAW_PLIES = 20;     // ...once this many searches in a row agree...
constexpr int DATAGEN_DRAW_FROM_PLY = 80;  // ...all of them after move 40
constexpr int DATAGEN_MAX_PLIES = 400;     // a game this long is drawn

// The seed of game `index` of a run seeded with `seed`.
uint64_t datagen_game_seed(uint64_t seed, uint64_t index);

// Plays games on one thread, with its tables.
class Datagen_player {
 public:
  // False when memory for the tables cannot be had.
  bool init(const Datagen_settings& settings);
  // Plays the game of `seed` from the start position.  False, with the game unfinished, when
  // `stop` (which may be null) was set meanwhile.
  bool play(uint64_t seed, const std::atomic<bool>* stop, Datagen_game* game);

 private:
  Datagen_settings settings_;
  Transposition_table table_;        // the game's search table, emptied for each game
  Transposition_table quiet_table_;  // the quiescence test's own
};

// True when the position is quiet for the data: not in check, the best move neither a capture nor
// a promotion, and the static value the quiescence search's value.  `table` is emptied and then
// used by the quiescence search (see strong::quiescence).
bool datagen_quiet(const Board& board, int16_t best_from, int16_t best_to,
                   Transposition_table& table);

// The game's lines in the data file: `FEN;RESULT;SCORE` for each position, then the marker
// `# game INDEX`.
std::string datagen_lines(const Datagen_game& game, uint64_t index);

// What a data file already holds: its games (marker lines) and the index after the highest one.
struct Datagen_file_state {
  int64_t games = 0;
  uint64_t next_index = 0;
};
Datagen_file_state read_datagen_state(std::istream& in);
