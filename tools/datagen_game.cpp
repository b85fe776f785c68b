// Self-play games of the strong search: the opening (library moves, then random ones), the
// searched moves, the rules and the adjudication that end a game, and the data file's lines.
#include "tools/datagen_game.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>

#include "board/attacks.h"
#include "board/forsyth.h"
#include "board/make_move.h"
#include "board/material.h"
#include "board/zobrist.h"
#include "library/opening_library.h"
#include "movegen/fen.h"
#include "movegen/move_array.h"
#include "search/alpha_beta.h"

namespace {

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr size_t TABLE_MEGABYTES = 16;       // the game's search table
constexpr size_t QUIET_TABLE_MEGABYTES = 1;  // the quiescence test's
constexpr int OPENING_TRIES = 100;           // openings drawn before a game gives up on one

int64_t milliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A game in progress: the Board and what the rules need to know of the moves before it.
struct Game_state {
  Board board;
  std::vector<uint64_t> keys;  // position_key of every position so far, the current one last
  int fifty = 0;               // half-moves since the last capture or pawn move
  int plies = 0;               // half-moves played

  void play(int16_t from, int16_t to) {
    const bool irreversible = is_tactical(board, from, to) || (board.squares[from] & PAWN_MASK);
    make_move(board, Move_elem{from, to, 0, nullptr, nullptr});
    fifty = irreversible ? 0 : fifty + 1;
    ++plies;
    keys.push_back(position_key(board));
  }

  // The third occurrence of the current position since the last capture or pawn move.
  bool threefold() const {
    const size_t last = keys.size() - 1;
    int seen = 1;
    for (size_t back = 2; back <= size_t(fifty) && back <= last; back += 2)
      if (keys[last - back] == keys[last] && ++seen >= 3) return true;
    return false;
  }
};

// A library move of the position drawn in proportion to its weight, among those legal there;
// false when the library has none.
bool book_move(const Opening_library& book, Board& board, std::mt19937_64& random,
               Scored_move* chosen) {
  char code[FORSYTH_SIZE];
  forsyth_code(board, code);
  const Library_position* node = book.find_position(code);
  if (node == nullptr) return false;
  Move_array legal;
  generate_legal_moves(board, legal);
  auto is_legal = [&legal](const Library_move* m) {
    for (int i = 0; i < legal.count; ++i)
      if (legal.moves[i].from == m->from && legal.moves[i].to == m->to) return true;
    return false;
  };
  int64_t sum = 0;
  for (const Library_move* m = node->moves; m != nullptr; m = m->next)
    if (m->probability > 0 && is_legal(m)) sum += m->probability;
  if (sum == 0) return false;
  int64_t r = int64_t(random() % uint64_t(sum));
  for (const Library_move* m = node->moves; m != nullptr; m = m->next) {
    if (m->probability <= 0 || !is_legal(m)) continue;
    if (r < m->probability) {
      *chosen = Scored_move{m->from, m->to, 0};
      return true;
    }
    r -= m->probability;
  }
  return false;
}

// The game's result by the rules from the current position, when they end it.
bool ended_by_rules(Game_state& game, Datagen_game* out) {
  Move_array list;
  generate_legal_moves(game.board, list);
  if (list.count == 0) {
    if (in_check(game.board)) {
      out->ending = Datagen_ending::mate;
      out->result = game.board.side_to_move == WHITE ? 0 : 2;
    } else {
      out->ending = Datagen_ending::stalemate;
      out->result = 1;
    }
    return true;
  }
  out->result = 1;
  if (game.fifty >= 100) {
    out->ending = Datagen_ending::fifty_moves;
    return true;
  }
  if (game.threefold()) {
    out->ending = Datagen_ending::repetition;
    return true;
  }
  if (dead_position(game.board)) {
    out->ending = Datagen_ending::dead_position;
    return true;
  }
  return false;
}

// A new game at the start position with its opening played: library moves while the library
// knows the position, then the random ones.  False when the opening ended the game.
bool play_opening(const Datagen_settings& settings, std::mt19937_64& random, Game_state* game) {
  *game = Game_state{};
  read_fen(START_FEN, game->board);
  game->board.key = piece_key(game->board);
  game->keys.push_back(position_key(game->board));
  Datagen_game unused;
  if (settings.book != nullptr) {
    Scored_move m{};
    while (game->plies < settings.book_plies && book_move(*settings.book, game->board, random, &m))
      game->play(m.from, m.to);
  }
  for (int i = 0; i < settings.random_plies; ++i) {
    if (ended_by_rules(*game, &unused)) return false;
    Move_array list;
    generate_legal_moves(game->board, list);
    const Scored_move& m = list.moves[random() % uint64_t(list.count)];
    game->play(m.from, m.to);
  }
  return !ended_by_rules(*game, &unused);
}

}  // namespace

uint64_t datagen_game_seed(uint64_t seed, uint64_t index) {
  // Two rounds of a 64-bit mix, so that neighbouring seeds and indexes give unrelated games.
  uint64_t z = seed * 0x9e3779b97f4a7c15ULL + index + 1;
  for (int round = 0; round < 2; ++round) {
    z += 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
  }
  return z;
}

bool Datagen_player::init(const Datagen_settings& settings) {
  settings_ = settings;
  return table_.resize(TABLE_MEGABYTES) && quiet_table_.resize(QUIET_TABLE_MEGABYTES);
}

bool datagen_quiet(const Board& board, int16_t best_from, int16_t best_to,
                   Transposition_table& table) {
  if (in_check(board) || best_from == 0 || is_tactical(board, best_from, best_to)) return false;
  // An empty table, so that the value is that of the position alone, whatever came before.
  table.clear();
  return strong::static_value(board) == strong::quiescence(board, table);
}

bool Datagen_player::play(uint64_t seed, const std::atomic<bool>* stop, Datagen_game* out) {
  *out = Datagen_game{};
  std::mt19937_64 random(seed);
  Game_state game;
  for (int tries = 1; !play_opening(settings_, random, &game); ++tries)
    if (tries >= OPENING_TRIES) {  // no opening that leaves a game to play: a drawn nothing
      ended_by_rules(game, out);
      out->plies = game.plies;
      out->final_fen = write_fen(game.board, game.fifty, 1 + game.plies / 2);
      return true;
    }
  // The same game from the same seed: nothing of an earlier game is kept.
  table_.clear();

  int white_wins = 0, black_wins = 0, level = 0;  // searches in a row for each adjudication
  while (true) {
    if (ended_by_rules(game, out)) break;
    if (game.plies >= DATAGEN_MAX_PLIES) {
      out->ending = Datagen_ending::ply_limit;
      out->result = 1;
      break;
    }
    strong::Limits limits;
    limits.clock = milliseconds;
    limits.start = milliseconds();
    limits.node_limit = settings_.nodes;
    limits.stop = stop;
    limits.threads = 1;
    const size_t first = game.keys.size() - 1 - std::min(size_t(game.fifty), game.keys.size() - 1);
    limits.game_keys.assign(game.keys.begin() + std::ptrdiff_t(first), game.keys.end() - 1);
    limits.fifty_count = game.fifty;
    const strong::Result result = strong::search(game.board, limits, table_, nullptr);
    if (stop != nullptr && stop->load()) return false;

    const int white = game.board.side_to_move == WHITE ? result.value : -result.value;
    const int score = std::clamp(white, -DATAGEN_SCORE_LIMIT, DATAGEN_SCORE_LIMIT);
    if (datagen_quiet(game.board, result.best.from, result.best.to, quiet_table_))
      out->positions.push_back({write_fen(game.board, game.fifty, 1 + game.plies / 2), score});

    white_wins = white >= DATAGEN_WIN_SCORE ? white_wins + 1 : 0;
    black_wins = white <= -DATAGEN_WIN_SCORE ? black_wins + 1 : 0;
    level = game.plies >= DATAGEN_DRAW_FROM_PLY && std::abs(white) <= DATAGEN_DRAW_SCORE ? level + 1
                                                                                         : 0;
    if (white_wins >= DATAGEN_WIN_PLIES || black_wins >= DATAGEN_WIN_PLIES) {
      out->ending = Datagen_ending::won_score;
      out->result = white_wins > 0 ? 2 : 0;
      break;
    }
    if (level >= DATAGEN_DRAW_PLIES) {
      out->ending = Datagen_ending::drawn_score;
      out->result = 1;
      break;
    }
    game.play(result.best.from, result.best.to);
  }
  out->plies = game.plies;
  out->final_fen = write_fen(game.board, game.fifty, 1 + game.plies / 2);
  return true;
}

const char* datagen_ending_name(Datagen_ending ending) {
  switch (ending) {
    case Datagen_ending::mate:
      return "mate";
    case Datagen_ending::stalemate:
      return "stalemate";
    case Datagen_ending::fifty_moves:
      return "fifty moves";
    case Datagen_ending::repetition:
      return "repetition";
    case Datagen_ending::dead_position:
      return "dead position";
    case Datagen_ending::won_score:
      return "won score";
    case Datagen_ending::drawn_score:
      return "drawn score";
    case Datagen_ending::ply_limit:
      return "ply limit";
  }
  return "?";
}

std::string datagen_lines(const Datagen_game& game, uint64_t index) {
  const char* result = game.result == 2 ? "1" : game.result == 1 ? "0.5" : "0";
  std::string text;
  for (const Datagen_position& p : game.positions)
    text += p.fen + ';' + result + ';' + std::to_string(p.score) + '\n';
  text += "# game " + std::to_string(index) + '\n';
  return text;
}

Datagen_file_state read_datagen_state(std::istream& in) {
  Datagen_file_state state;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("# game", 0) != 0) continue;
    ++state.games;
    char* end = nullptr;
    const char* number = line.c_str() + 6;
    const unsigned long long index = std::strtoull(number, &end, 10);
    if (end != number) state.next_index = std::max<uint64_t>(state.next_index, index + 1);
  }
  // Markers without an index count as the games before the first indexed one.
  state.next_index = std::max<uint64_t>(state.next_index, uint64_t(state.games));
  return state;
}
