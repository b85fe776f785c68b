// The match runner's games: the UCI conversation with each engine under the clocks kept here,
// the rules and adjudications after every move, and the PGN writer.
#include "tools/match_game.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "tools/match_position.h"

namespace {

// How long an engine that ran out of time has, once told to stop, to answer with its move.
constexpr int64_t STOP_GRACE_MS = 1000;
// How long an ended engine has to be reaped before it is killed.
constexpr int64_t EXIT_GRACE_MS = 1000;
// A mate score's weight in the adjudications: far beyond any centipawn threshold.
constexpr int MATE_CP = 100000;

const char* const COLOUR[2] = {"White", "Black"};

// Splits at any run of white space, so a blank line gives an empty vector; callers test for that
// before they look at words[0].
std::vector<std::string> words_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

// The whole text must be a number: "12" passes, "12x" and "" fail, and a failure leaves *value
// alone. The bound of 1000000000 either way fits an int and also catches values that strtol clamps
// at the limits of long.
bool parse_int(const std::string& text, int* value) {
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || parsed < -1000000000 || parsed > 1000000000)
    return false;
  *value = int(parsed);
  return true;
}

// Seconds with a fraction as milliseconds; false for anything else.
bool parse_seconds(const std::string& text, int64_t* ms) {
  if (text.empty() || text[0] == '+' || text[0] == '-') return false;
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  // strtod also reads "nan" and "inf": NaN fails the negated comparison, which `seconds < 0` would
  // let through, and infinity exceeds the upper bound.
  if (end == text.c_str() || *end != '\0' || !(seconds >= 0) || seconds > 1e7) return false;
  *ms = int64_t(std::llround(seconds * 1000));
  return true;
}

// Whole seconds print without a fraction: 5000 gives "5", 100 gives "0.1".
std::string seconds_text(int64_t ms) {
  char text[32];
  if (ms % 1000 == 0)
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(ms / 1000));
  else
    std::snprintf(text, sizeof text, "%g", double(ms) / 1000);
  return text;
}

// Reads the lines of an engine up to the first starting with `word`, until `deadline`.
Read_status wait_for(Engine_process& process, const std::string& word, int64_t deadline,
                     std::string* id_name = nullptr) {
  std::string line;
  for (;;) {
    // The deadline is a fixed point in time, so an engine that keeps sending other lines does not
    // lengthen the wait. Those lines are dropped, apart from the name picked up below.
    const Read_status status = process.read_line(&line, deadline);
    if (status != Read_status::line) return status;
    const std::vector<std::string> words = words_of(line);
    if (words.empty()) continue;
    if (words[0] == word) return Read_status::line;
    if (id_name != nullptr && words.size() >= 3 && words[0] == "id" && words[1] == "name")
      *id_name = line.substr(line.find("name") + 5);
  }
}

// The reason a wait for `what` ended without it.
std::string wait_failure(Engine_process& process, Read_status status, const std::string& what,
                         int64_t timeout_ms) {
  // A closed output usually means that the engine exited, so the text tells how, as in "it exited
  // with status 1 before uciok". This may wait up to EXIT_GRACE_MS for the exit.
  if (status == Read_status::closed)
    return "it " + process.end_description(EXIT_GRACE_MS) + " before " + what;
  return "no " + what + " within " + seconds_text(timeout_ms) + " s";
}

// What an engine reported while it searched.
struct Search_report {
  bool has_score = false;
  bool mate = false;
  // Centipawns, or the number of moves to mate when `mate` is set; either way from the view of the
  // engine that searched, positive when it is better.
  int score = 0;
  int depth = 0;
};

void read_info(const std::vector<std::string>& words, Search_report* report) {
  // Works on a copy, so that a line given up halfway changes nothing: in "depth 12 multipv 2 score
  // cp 5" the depth has been read before the line turns out to be for the second-best move.
  Search_report line = *report;
  bool scored = false;
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "string" || word == "pv") break;  // the rest of the line is text or moves
    if (word == "multipv" && i + 1 < words.size()) {
      int number = 1;
      if (parse_int(words[i + 1], &number) && number != 1) return;  // only the best line counts
      ++i;
    } else if (word == "depth" && i + 1 < words.size()) {
      int depth = 0;
      if (parse_int(words[++i], &depth)) line.depth = depth;
    } else if (word == "score" && i + 2 < words.size()) {
      int value = 0;
      if ((words[i + 1] == "cp" || words[i + 1] == "mate") && parse_int(words[i + 2], &value)) {
        line.mate = words[i + 1] == "mate";
        line.score = value;
        scored = true;
      }
      // Skips the kind and the number even when they could not be read; a bound marker after them
      // is passed over as an unknown word.
      i += 2;
    }
  }
  if (scored) {
    line.has_score = true;
    *report = line;
  } else {
    report->depth = line.depth;  // a deeper iteration begun, its score still to come
  }
}

// A score in centipawns for the adjudications.
int adjudication_cp(const Move_record& move) {
  // A mate score counts moves, not centipawns, so only its sign is used: "mate 3" gives 100000,
  // "mate -2" gives -100000. "mate 0", where the side to move is already mated, counts as lost.
  if (!move.mate) return move.score;
  return move.score > 0 ? MATE_CP : -MATE_CP;
}

// Ends a game as a loss of `side` (White 0, Black 1).
void lose(Game_record* game, int side, const std::string& termination, const std::string& reason) {
  game->result = side == 0 ? "0-1" : "1-0";
  game->termination = termination;
  game->reason = reason;
}

void draw(Game_record* game, const std::string& termination, const std::string& reason) {
  game->result = "1/2-1/2";
  game->termination = termination;
  game->reason = reason;
}

// Text that may stand inside a PGN comment or tag.
std::string comment_safe(std::string text) {
  // A closing brace would end a PGN comment early, so "{a}" becomes "(a)". The cast matters where
  // char is signed: without it the bytes of UTF-8 letters would be negative and turn into spaces.
  for (char& c : text)
    if (c == '{' || c == '}')
      c = c == '{' ? '(' : ')';
    else if (static_cast<unsigned char>(c) < 32)
      c = ' ';
  return text;
}
// Tag values stand in double quotes, so a quote or backslash gets a backslash before it, and
// control characters become spaces to keep the tag on one line.
std::string tag_safe(const std::string& text) {
  std::string safe;
  for (char c : text) {
    if (c == '"' || c == '\\') safe += '\\';
    safe += static_cast<unsigned char>(c) < 32 ? ' ' : c;
  }
  return safe;
}

// A score of 34 at depth 18 after 1234 ms gives "{+0.34/18 1.23s}", a mate score of -3 gives "-M3"
// in place of the pawns, and a move without a score shows only its time.
std::string move_comment(const Move_record& move) {
  char text[64];
  std::string comment;
  if (move.has_score) {
    if (move.mate)
      std::snprintf(text, sizeof text, "%sM%d", move.score > 0 ? "+" : "-", std::abs(move.score));
    else
      std::snprintf(text, sizeof text, "%+.2f", move.score / 100.0);
    comment = text;
    if (move.depth > 0) comment += '/' + std::to_string(move.depth);
    comment += " ";
  }
  std::snprintf(text, sizeof text, "%.2fs", double(move.ms) / 1000);
  return "{" + comment + text + "}";
}

}  // namespace

// Cuts off the move count before '/', then the increment after '+', and reads what is left as the
// base time. "40/60+0.5" gives 40 moves, 60000 ms and 500 ms. The base must still be above zero
// after rounding to milliseconds, so "0.0001" is refused. *control is written only on success.
bool parse_time_control(const std::string& text, Time_control* control) {
  Time_control parsed;
  std::string rest = text;
  const size_t slash = rest.find('/');
  if (slash != std::string::npos) {
    if (!parse_int(rest.substr(0, slash), &parsed.moves) || parsed.moves < 1) return false;
    rest = rest.substr(slash + 1);
  }
  const size_t plus = rest.find('+');
  parsed.increment_ms = 0;
  if (plus != std::string::npos) {
    if (!parse_seconds(rest.substr(plus + 1), &parsed.increment_ms)) return false;
    rest = rest.substr(0, plus);
  }
  if (!parse_seconds(rest, &parsed.base_ms) || parsed.base_ms <= 0) return false;
  *control = parsed;
  return true;
}

std::string time_control_text(const Time_control& control) {
  std::string text;
  if (control.moves > 0) text = std::to_string(control.moves) + "/";
  text += seconds_text(control.base_ms);
  // Without a move count the increment is written even when it is zero, so 60 seconds for the
  // whole game reads "60+0", while 40 moves in 60 seconds reads "40/60".
  if (control.increment_ms > 0 || control.moves == 0)
    text += '+' + seconds_text(control.increment_ms);
  return text;
}

// Keeps a usable process from an earlier game, otherwise goes through the UCI start: uci, uciok,
// options, isready, readyok. `usable` is set only after the last step, so a failure anywhere makes
// the next call start afresh. running() means only that the process has not been reaped; an engine
// that died between games shows up at play_game's own isready.
bool prepare_engine(Engine_slot* slot, const Match_settings& settings, std::string* why) {
  if (slot->usable && slot->process.running()) return true;
  slot->usable = false;
  Engine_process& process = slot->process;
  if (!process.start(slot->config->command, slot->config->directory, slot->core, why)) return false;
  const int64_t timeout = settings.start_timeout_ms;
  process.send("uci");
  Read_status status = wait_for(process, "uciok", monotonic_ms() + timeout, &slot->id_name);
  if (status != Read_status::line) {
    *why = wait_failure(process, status, "uciok", timeout);
    process.kill_now();
    return false;
  }
  for (const auto& [name, value] : slot->config->options)
    process.send("setoption name " + name + " value " + value);
  // Engines handle commands in order, so readyok shows that the options before it have been dealt
  // with. This wait gets a full timeout of its own.
  process.send("isready");
  status = wait_for(process, "readyok", monotonic_ms() + timeout);
  if (status != Read_status::line) {
    *why = wait_failure(process, status, "readyok", timeout);
    process.kill_now();
    return false;
  }
  slot->usable = true;
  return true;
}

// 1. The opening on the position, its moves in the record; 2. both engines up and told of the
// new game; 3. the moves, each engine asked in turn under its clock, until the rules, an
// adjudication or a fault end the game.
Game_record play_game(Engine_slot* white, Engine_slot* black, const std::string& white_name,
                      const std::string& black_name, const Opening& opening,
                      const Match_settings& settings) {
  Game_record game;
  game.white = white_name;
  game.black = black_name;
  Engine_slot* slots[2] = {white, black};

  // 1. The opening (already checked when it was read).
  Match_position position;
  std::string why;
  set_match_position(&position, opening.fen, &why);
  // Read before the opening moves are played, because pgn_text writes those moves too and numbers
  // them from the starting position.
  game.start_fen = position.start_fen;
  game.from_start = position.from_start;
  game.start_move_number = position.move_number;
  game.black_starts = position.board.side_to_move == BLACK;
  for (const std::string& move : opening.moves) {
    Move_record record;
    record.opening = true;
    play_uci_text(&position, move, &record.san, &why);
    game.moves.push_back(record);
  }

  // 2. The engines.
  for (int side = 0; side < 2; ++side) {
    // White is made ready first, so when neither engine can start, White is the one that loses.
    Engine_slot& slot = *slots[side];
    bool ready = prepare_engine(&slot, settings, &why);
    if (ready) {
      slot.process.send("ucinewgame");
      slot.process.send("isready");
      const Read_status status =
          wait_for(slot.process, "readyok", monotonic_ms() + settings.start_timeout_ms);
      if (status != Read_status::line) {
        ready = false;
        why = waits_woken()
                  ? ""
                  : wait_failure(slot.process, status, "readyok", settings.start_timeout_ms);
      }
    }
    // Tested before `ready`, since a wake-up also makes the waits fail: an interrupted start must
    // count as a stopped game, not as a loss for the engine.
    if (waits_woken()) {
      game.stopped = true;
      return game;
    }
    if (!ready) {
      slot.process.kill_now();
      slot.usable = false;
      lose(&game, side, "abandoned", std::string(COLOUR[side]) + "'s engine did not start: " + why);
      return game;
    }
  }

  // 3. The moves.
  const Time_control& control = settings.control;
  // The clocks, counters and streaks are indexed by side, White 0 and Black 1. Opening moves use
  // no time and are not in engine_moves, so the first time control starts with the first move an
  // engine chooses.
  int64_t clock[2] = {control.base_ms, control.base_ms};
  int engine_moves[2] = {0, 0};
  int draw_streak[2] = {0, 0}, win_streak[2] = {0, 0}, loss_streak[2] = {0, 0};
  for (;;) {
    const int side = position.board.side_to_move;
    const std::string colour = COLOUR[side];
    Engine_slot& slot = *slots[side];
    Engine_process& engine = slot.process;
    // An engine found at fault is restarted for the next game.
    auto fault = [&slot] {
      slot.process.kill_now();
      slot.usable = false;
    };

    // The question.
    std::string go = "go wtime " + std::to_string(std::max<int64_t>(clock[0], 0)) + " btime " +
                     std::to_string(std::max<int64_t>(clock[1], 0)) + " winc " +
                     std::to_string(control.increment_ms) + " binc " +
                     std::to_string(control.increment_ms);
    // With 40 moves per control an engine is told 40 before its first move, 1 before its fortieth
    // and 40 again before the next. The same remainder decides below when the base time is added.
    if (control.moves > 0)
      go += " movestogo " + std::to_string(control.moves - engine_moves[side] % control.moves);
    const bool sent = engine.send(uci_position_command(position)) && engine.send(go);
    const int64_t start = monotonic_ms();
    // A clock may be below zero after a move that used part of the margin, hence the clamp here
    // and in the `go` command.
    const int64_t deadline = start + std::max<int64_t>(clock[side], 0) + settings.margin_ms;

    // The answer.
    Search_report report;
    std::string best;
    bool answered = false;
    Read_status status = sent ? Read_status::line : Read_status::closed;
    while (sent) {
      std::string line;
      status = engine.read_line(&line, deadline);
      if (status != Read_status::line) break;
      const std::vector<std::string> words = words_of(line);
      if (words.empty()) continue;
      if (words[0] == "info") read_info(words, &report);
      if (words[0] == "bestmove") {
        answered = true;
        best = words.size() >= 2 ? words[1] : "";
        // A bare "bestmove" carries no move, so the whole line is handed to play_uci_text as the
        // move, and a failure reason can quote what the engine sent.
        if (words.size() < 2) best = line;
        break;
      }
    }
    const int64_t elapsed = monotonic_ms() - start;
    if (status == Read_status::woken) {
      fault();
      game.stopped = true;
      return game;
    }
    if (!answered && status == Read_status::closed) {
      // Asked before fault(), which kills and reaps the process: afterwards an engine that had
      // closed its output but was still running would appear to have died from our own SIGKILL.
      const std::string end = engine.end_description(EXIT_GRACE_MS);
      fault();
      lose(&game, side, "abandoned", colour + "'s engine crashed: it " + end);
      return game;
    }
    if (!answered) {
      // Out of time with no move: told to stop, it has a moment to answer.
      engine.send("stop");
      // A late move no longer saves the game; whether one comes only decides the wording of the
      // reason. The wait also runs before fault(), which would end the engine that is to answer.
      const Read_status late = wait_for(engine, "bestmove", monotonic_ms() + STOP_GRACE_MS);
      fault();
      if (late == Read_status::woken) {
        game.stopped = true;
        return game;
      }
      lose(&game, side, "time forfeit",
           late == Read_status::line
               ? colour + " loses on time"
               : colour + "'s engine did not answer within its time, nor after stop");
      return game;
    }
    // Uses the clock as it stands, without the clamp of the deadline. With a margin of 50 ms, a
    // clock at 100 and a move of 130 ms, the move is accepted and the clock falls to -30; without
    // an increment the next move may then take 20 ms, so the margin is not granted anew in full.
    if (elapsed > clock[side] + settings.margin_ms) {
      fault();
      lose(&game, side, "time forfeit", colour + " loses on time");
      return game;
    }
    // The increment is credited after the move: 60000 ms less 2000 used plus 500 leaves 58500. At
    // the end of a control the base time is added to what remains.
    clock[side] += control.increment_ms - elapsed;
    ++engine_moves[side];
    if (control.moves > 0 && engine_moves[side] % control.moves == 0)
      clock[side] += control.base_ms;

    // The move.
    Move_record record;
    record.has_score = report.has_score;
    record.mate = report.mate;
    record.score = report.score;
    record.depth = report.depth;
    record.ms = elapsed;
    // Taken before the move is played, as Black's move advances the number; the draw adjudication
    // below needs the number of the move just made.
    const int move_number = position.move_number;
    if (!play_uci_text(&position, best, &record.san, &why)) {
      fault();
      lose(&game, side, "rules infraction",
           colour + " makes an illegal move: " + comment_safe(best) + " (" + comment_safe(why) +
               ")");
      return game;
    }
    game.moves.push_back(record);

    // The rules.
    switch (rules_end(position)) {
      case Rules_end::checkmate:
        // `side` was read before the move, so it is still the side that gave mate.
        game.result = side == 0 ? "1-0" : "0-1";
        game.termination = "normal";
        game.reason = colour + " mates";
        return game;
      case Rules_end::stalemate:
        draw(&game, "normal", "Draw by stalemate");
        return game;
      case Rules_end::fifty_moves:
        draw(&game, "normal", "Draw by the fifty-move rule");
        return game;
      case Rules_end::repetition:
        draw(&game, "normal", "Draw by threefold repetition");
        return game;
      case Rules_end::insufficient_material:
        draw(&game, "normal", "Draw by insufficient material");
        return game;
      case Rules_end::none:
        break;
    }

    // The adjudications.
    const int cp = adjudication_cp(record);
    // Each streak counts a side's own consecutive moves, and a move without a score sets all three
    // of that side's streaks to zero. The report is new for each move, so an old score cannot
    // carry a streak on.
    draw_streak[side] =
        record.has_score && std::abs(cp) <= settings.draw_cp ? draw_streak[side] + 1 : 0;
    win_streak[side] = record.has_score && cp >= settings.resign_cp ? win_streak[side] + 1 : 0;
    loss_streak[side] = record.has_score && cp <= -settings.resign_cp ? loss_streak[side] + 1 : 0;
    if (settings.resign_moves > 0)
      for (int winner = 0; winner < 2; ++winner)
        if (win_streak[winner] >= settings.resign_moves &&
            loss_streak[1 - winner] >= settings.resign_moves) {
          // Both engines have to agree. Scores are from the mover's view, so with a threshold of
          // 600 over 3 moves White wins once its last three scores are at least +600 and Black's
          // last three at most -600.
          game.result = winner == 0 ? "1-0" : "0-1";
          game.termination = "adjudication";
          game.reason = std::string(COLOUR[winner]) + " wins by adjudication: both scores " +
                        std::to_string(settings.resign_cp) + " cp or more for " + COLOUR[winner] +
                        " for " + std::to_string(settings.resign_moves) + " moves";
          return game;
        }
    // The move number only holds the decision back; streaks grow before it too. With a limit at
    // move 40, quiet scores since move 30 can end the game as soon as move 40 is reached.
    if (settings.draw_moves > 0 && move_number >= settings.draw_move_number &&
        draw_streak[0] >= settings.draw_moves && draw_streak[1] >= settings.draw_moves) {
      draw(&game, "adjudication",
           "Draw by adjudication: both scores within " + std::to_string(settings.draw_cp) +
               " cp for " + std::to_string(settings.draw_moves) + " moves");
      return game;
    }
    // game.moves holds single moves of either side, opening included, so a limit of 200 is reached
    // at 400 entries, whatever move number the start position had.
    if (settings.max_moves > 0 && int(game.moves.size()) >= 2 * settings.max_moves) {
      draw(&game, "adjudication",
           "Draw by adjudication: the game reached " + std::to_string(settings.max_moves) +
               " moves");
      return game;
    }
  }
}

std::string pgn_text(const Game_record& game, const std::string& event, const std::string& date,
                     const Time_control& control) {
  // 1. The tags.
  std::string text;
  auto tag = [&text](const std::string& name, const std::string& value) {
    text += "[" + name + " \"" + tag_safe(value) + "\"]\n";
  };
  tag("Event", event);
  tag("Site", "?");
  tag("Date", date);
  tag("Round", std::to_string(game.round));
  tag("White", game.white);
  tag("Black", game.black);
  tag("Result", game.result);
  // Readers assume the usual starting position unless these two tags give another.
  if (!game.from_start) {
    tag("SetUp", "1");
    tag("FEN", game.start_fen);
  }
  tag("TimeControl", time_control_text(control));
  tag("PlyCount", std::to_string(game.moves.size()));
  tag("Termination", game.termination);
  text += "\n";

  // 2. The move text, words wrapped at 80 characters.
  std::string line;
  // `text` collects finished lines and `line` the one being filled. After 75 characters a word of
  // 4 still fits, one of 5 starts a new line. A word may hold spaces, is never split, and stands
  // alone on its line when longer than 80.
  auto word = [&text, &line](const std::string& w) {
    if (!line.empty() && line.size() + 1 + w.size() > 80) {
      text += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + w;
  };
  int number = game.start_move_number;
  bool black = game.black_starts;
  // Starts true so that a game beginning with Black gets its number, as in "12... e5". Later,
  // Black's move repeats the number only after a comment: an opening reads "1. e4 e5", engine
  // moves "2. Nf3 {...} 2... Nc6 {...}".
  bool after_comment = true;
  for (const Move_record& move : game.moves) {
    // A move number stays on the line of its move.
    if (!black)
      word(std::to_string(number) + ". " + move.san);
    else if (after_comment)
      word(std::to_string(number) + "... " + move.san);
    else
      word(move.san);
    after_comment = !move.opening;
    if (!move.opening) word(move_comment(move));
    if (black) ++number;
    black = !black;
  }
  if (!game.reason.empty()) word("{" + comment_safe(game.reason) + "}");
  // PGN move text ends with the result, so it comes after the closing comment.
  word(game.result);
  // The last line is still in `line`, not in `text`; the second newline leaves the blank line that
  // separates this game from the next.
  return text + line + "\n\n";
}
