// The match tool: games between scripted engines whose results and move text are known (mates,
// every end the rules and the adjudications give), engines that crash, hang, play illegal or
// malformed moves or answer late, each scored as a loss while the match goes on; openings from
// EPD and PGN with colours swapped; the sequential test stopping a match; processors pinned; an
// interrupt; and real games of the UCI engine read back by a PGN reader no one here wrote.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/match_engine.h"
#include "tools/match_game.h"
#include "tools/match_position.h"
#include "tools/match_stats.h"

namespace {

using test_support::make_temp_dir;
using test_support::Program_run;
using test_support::read_file;
using test_support::run_tool;

const std::string STUB = KESTRAN_STUB_ENGINE;

// The reader, installed by the README's test command.
std::string pgn_reader() {
  for (const char* path : {"/usr/bin/pgn-extract", "/usr/games/pgn-extract"})
    if (access(path, X_OK) == 0) return path;
  return "";
}

std::string last_line(const std::string& text) {
  std::string trimmed = text;
  while (!trimmed.empty() && trimmed.back() == '\n') trimmed.pop_back();
  const size_t start = trimmed.rfind('\n');
  return start == std::string::npos ? trimmed : trimmed.substr(start + 1);
}

// The games of a PGN text, each from its Event tag.
std::vector<std::string> games_of(const std::string& pgn) {
  std::vector<std::string> games;
  size_t at = pgn.find("[Event ");
  while (at != std::string::npos) {
    const size_t next = pgn.find("[Event ", at + 1);
    games.push_back(pgn.substr(at, next == std::string::npos ? next : next - at));
    at = next;
  }
  return games;
}

std::string tag(const std::string& game, const std::string& name) {
  const std::string start = "[" + name + " \"";
  const size_t at = game.find(start);
  if (at == std::string::npos) return "(none)";
  const size_t from = at + start.size();
  return game.substr(from, game.find("\"]", from) - from);
}

// The move text of a game without its comments and the move numbers that resume after them
// ("12..."), on one line.
std::string moves_of(const std::string& game) {
  std::string text = game.substr(game.find("\n\n") + 2), plain;
  int depth = 0;
  for (char c : text) {
    if (c == '{') ++depth;
    if (depth == 0) plain += c == '\n' ? ' ' : c;
    if (c == '}') --depth;
  }
  std::istringstream words(plain);
  std::string word, line;
  while (words >> word)
    if (word.find("...") == std::string::npos || line.empty())
      line += (line.empty() ? "" : " ") + word;
  return line;
}

// The comments of a game in order.
std::vector<std::string> comments_of(const std::string& game) {
  std::vector<std::string> comments;
  const std::regex comment("\\{([^}]*)\\}");
  for (std::sregex_iterator i(game.begin(), game.end(), comment), end; i != end; ++i)
    comments.push_back((*i)[1]);
  return comments;
}

// A fresh folder per test, where the tool runs and writes games.pgn.
class MatchTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = make_temp_dir("kestran_match_");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Runs the tool with the arguments and --pgn games.pgn.
  Program_run match(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--pgn", dir + "/games.pgn"});
    return run_tool(KESTRAN_MATCH_BINARY, arguments, dir, 600);
  }
  std::vector<std::string> games() { return games_of(read_file(dir + "/games.pgn")); }
  std::string write(const std::string& name, const std::string& text) {
    std::ofstream(dir + "/" + name, std::ios::binary) << text;
    return dir + "/" + name;
  }
  // The games pgn-extract selects from games.pgn with the flag.
  int reader_count(const std::string& flag) {
    const Program_run run = run_tool(pgn_reader(), {"-s", flag, dir + "/games.pgn"});
    EXPECT_EQ(run.status, 0) << run.errors;
    return int(games_of(run.output).size());
  }

  std::string dir;
};

// ---- The parts.

TEST(MatchParts, CommandsSplitAsAShellSplitsThem) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"engine", {"engine"}},
      {"  /path/engine  -x   1 ", {"/path/engine", "-x", "1"}},
      {"engine 'two words' \"and \\\"three\\\" \\\\ \\a\"",
       {"engine", "two words", "and \"three\" \\ \\a"}},
      {"a\\ b c''d e\"\"", {"a b", "cd", "e"}},
      {"python3 -c 'print(1)'", {"python3", "-c", "print(1)"}},
  };
  for (const auto& [command, expected] : cases) {
    std::vector<std::string> words;
    std::string why;
    EXPECT_TRUE(split_command(command, &words, &why)) << command << ": " << why;
    EXPECT_EQ(words, expected) << command;
  }
  for (const char* bad : {"", "   ", "engine 'open", "engine \"open"}) {
    std::vector<std::string> words;
    std::string why;
    EXPECT_FALSE(split_command(bad, &words, &why)) << bad;
    EXPECT_FALSE(why.empty()) << bad;
  }
}

TEST(MatchParts, TimeControls) {
  struct Case {
    const char* text;
    int moves;
    int64_t base_ms, increment_ms;
    const char* tag;
  };
  const Case cases[] = {
      {"10+0.1", 0, 10000, 100, "10+0.1"}, {"40/15", 40, 15000, 0, "40/15"},
      {"2.5", 0, 2500, 0, "2.5+0"},        {"40/60+0.5", 40, 60000, 500, "40/60+0.5"},
      {"0.5+0", 0, 500, 0, "0.5+0"},
  };
  for (const Case& c : cases) {
    Time_control control;
    ASSERT_TRUE(parse_time_control(c.text, &control)) << c.text;
    EXPECT_EQ(control.moves, c.moves) << c.text;
    EXPECT_EQ(control.base_ms, c.base_ms) << c.text;
    EXPECT_EQ(control.increment_ms, c.increment_ms) << c.text;
    EXPECT_EQ(time_control_text(control), c.tag) << c.text;
  }
  for (const char* bad : {"", "0", "0+1", "x", "10+", "/10", "0/10", "10+-1", "-5", "40/"}) {
    Time_control control;
    EXPECT_FALSE(parse_time_control(bad, &control)) << bad;
  }
}

// Under-promotions, which the Board does not make itself, with their SAN and check marks; a
// promotion that names no piece; and repetition that counts an en passant chance only when the
// capture can be made.
TEST(MatchParts, PositionMovesAndRepetition) {
  struct Case {
    const char* fen;
    const char* move;
    const char* san;    // empty: refused
    const char* after;  // the FEN after it
  };
  const Case cases[] = {
      {"8/P7/1k6/8/8/8/8/4K3 w - - 0 1", "a7a8n", "a8=N+", "N7/8/1k6/8/8/8/8/4K3 b - - 0 1"},
      {"8/P7/1k6/8/8/8/8/4K3 w - - 0 1", "a7a8r", "a8=R", "R7/8/1k6/8/8/8/8/4K3 b - - 0 1"},
      {"8/P7/1k6/8/8/8/8/4K3 w - - 0 1", "a7a8q", "a8=Q", "Q7/8/1k6/8/8/8/8/4K3 b - - 0 1"},
      {"8/8/8/8/8/6k1/5p2/7K b - - 0 1", "f2f1r", "f1=R#", "8/8/8/8/8/6k1/8/5r1K w - - 0 2"},
      {"8/P7/1k6/8/8/8/8/4K3 w - - 0 1", "a7a8", "", ""},
      {"8/P7/1k6/8/8/8/8/4K3 w - - 0 1", "e1e2q", "", ""},
      {"8/P7/1k6/8/8/8/8/4K3 w - - 0 1", "e1e3", "", ""},
      {"8/P7/1k6/8/8/8/8/4K3 w - - 0 1", "Ke2", "", ""},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "O-O", "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1"},
  };
  for (const Case& c : cases) {
    Match_position position;
    std::string why, san;
    ASSERT_TRUE(set_match_position(&position, c.fen, &why)) << c.fen << ": " << why;
    const bool played = play_uci_text(&position, c.move, &san, &why);
    EXPECT_EQ(played, c.san[0] != '\0') << c.fen << " " << c.move << ": " << why;
    if (!played) continue;
    EXPECT_EQ(san, c.san) << c.fen << " " << c.move;
    EXPECT_EQ(write_fen(position.board, position.halfmove_clock, position.move_number), c.after);
    EXPECT_TRUE(board_is_consistent(position.board)) << c.fen << " " << c.move;
  }
  // SAN in, under-promotion included.
  Match_position position;
  std::string why, uci;
  ASSERT_TRUE(set_match_position(&position, "8/P7/1k6/8/8/8/8/4K3 w - - 0 1", &why));
  ASSERT_TRUE(play_san_text(&position, "a8=B", &uci, &why)) << why;
  EXPECT_EQ(uci, "a7a8b");

  // Knights out and back from the start: the start position a third time after eight half-moves.
  ASSERT_TRUE(set_match_position(&position, "", &why));
  const char* shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(rules_end(position), Rules_end::none) << i;
    ASSERT_TRUE(play_uci_text(&position, shuffle[i], nullptr, &why)) << why;
  }
  EXPECT_EQ(rules_end(position), Rules_end::repetition);
  // Right after e2-e4 the pawn on d4 could take en passant, so that position is not the one the
  // kings' walks bring back: it takes three more occurrences of the latter.
  ASSERT_TRUE(set_match_position(&position, "4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1", &why));
  const char* ep[] = {"e2e4", "e8d8", "e1d1", "d8e8", "d1e1", "e8d8", "e1d1", "d8e8", "d1e1"};
  for (const char* move : ep) ASSERT_TRUE(play_uci_text(&position, move, nullptr, &why)) << why;
  EXPECT_EQ(rules_end(position), Rules_end::none);  // only twice without the chance
  for (const char* move : {"e8d8", "e1d1", "d8e8", "d1e1"})
    ASSERT_TRUE(play_uci_text(&position, move, nullptr, &why)) << why;
  EXPECT_EQ(rules_end(position), Rules_end::repetition);

  // Material.
  struct Material {
    const char* fen;
    Rules_end end;
  };
  const Material material[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", Rules_end::insufficient_material},
      {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", Rules_end::insufficient_material},
      {"4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1", Rules_end::insufficient_material},
      {"4k1b1/8/8/8/8/8/8/2B1K3 w - - 0 1", Rules_end::none},
      {"4k3/8/8/8/8/8/8/3NKN2 w - - 0 1", Rules_end::none},
      {"4kn2/8/8/8/8/8/8/2B1K3 w - - 0 1", Rules_end::none},
      {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", Rules_end::none},
  };
  for (const Material& m : material) {
    ASSERT_TRUE(set_match_position(&position, m.fen, &why)) << m.fen;
    EXPECT_EQ(rules_end(position), m.end) << m.fen;
  }
}

TEST(MatchParts, EloAndSequentialTest) {
  EXPECT_NEAR(elo_of_score(0.75), 190.85, 0.01);
  EXPECT_NEAR(elo_of_score(0.5), 0, 1e-9);
  EXPECT_TRUE(std::isinf(elo_of_score(1)));
  Match_tally tally;
  tally.wins = 30;
  tally.losses = 20;
  tally.draws = 50;
  const Elo_estimate estimate = elo_estimate(tally);
  EXPECT_NEAR(estimate.elo, elo_of_score(0.55), 1e-9);
  // The score's standard error: sqrt((30 * 0.45^2 + 50 * 0.05^2 + 20 * 0.55^2) / 100 / 100).
  const double error = 1.959964 * std::sqrt((30 * 0.2025 + 50 * 0.0025 + 20 * 0.3025) / 1e4);
  EXPECT_NEAR(estimate.low, elo_of_score(0.55 - error), 0.01);
  EXPECT_NEAR(estimate.high, elo_of_score(0.55 + error), 0.01);
  EXPECT_EQ(elo_text(Match_tally{}), "Elo difference: +0.0 (95%: -inf to +inf)");

  Sprt test;
  test.elo0 = 0;
  test.elo1 = 10;
  EXPECT_NEAR(test.lower_bound(), std::log(0.05 / 0.95), 1e-12);
  EXPECT_NEAR(test.upper_bound(), std::log(0.95 / 0.05), 1e-12);
  // 600 pairs even on average accept H0; 100 more pairs of 3/2 points accept H1; 60 even pairs
  // decide nothing yet.
  Match_tally pairs;
  pairs.pairs[1] = 100;
  pairs.pairs[2] = 400;
  pairs.pairs[3] = 100;
  EXPECT_NEAR(test.llr(pairs),
              -600 * (0.5143868 - 0.5) * (0.5143868 - 0.5) / (2 * 200.0 / 600 / 16), 1e-3);
  EXPECT_EQ(test.decision(pairs), -1);
  pairs.pairs[3] = 200;
  EXPECT_EQ(test.decision(pairs), 1);
  pairs.pairs[1] = pairs.pairs[3] = 10;
  pairs.pairs[2] = 40;
  EXPECT_EQ(test.decision(pairs), 0);
}

// ---- Whole matches.

// A's mates as White (fool's mate against it) and as Black (scholar's): the move text, the
// comments with A's score, the tags, the score line; the reader finds both games mates.
TEST_F(MatchTool, ScriptedMatesAreScoredAndWritten) {
  const Program_run run = match({"--games", "2", "--tc", "2+0.1",
                                 STUB + " --name A --white f2f3,g2g4 --black a7a6,a6a5,a5a4 "
                                        "--score -125 --depth 7",
                                 STUB + " --name B --white e2e4,f1c4,d1h5,h5f7 --black e7e5,d8h4"});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(last_line(run.output), "Score of A vs B: 0 - 2 - 0 [0.000] 2");
  EXPECT_NE(run.output.find("Finished game 1 (A vs B): 0-1 {Black mates}\n"), std::string::npos);
  EXPECT_NE(run.output.find("Finished game 2 (B vs A): 1-0 {White mates}\n"), std::string::npos);
  const std::vector<std::string> pgn = games();
  ASSERT_EQ(pgn.size(), 2u);
  EXPECT_EQ(moves_of(pgn[0]), "1. f3 e5 2. g4 Qh4# 0-1");
  EXPECT_EQ(moves_of(pgn[1]), "1. e4 a6 2. Bc4 a5 3. Qh5 a4 4. Qxf7# 1-0");
  const std::string expected_tags[2][7] = {{"1", "A", "B", "0-1", "4", "normal", "2+0.1"},
                                           {"2", "B", "A", "1-0", "7", "normal", "2+0.1"}};
  for (int g = 0; g < 2; ++g) {
    const char* names[] = {"Round",    "White",       "Black",      "Result",
                           "PlyCount", "Termination", "TimeControl"};
    for (int t = 0; t < 7; ++t) EXPECT_EQ(tag(pgn[g], names[t]), expected_tags[g][t]) << names[t];
    EXPECT_EQ(tag(pgn[g], "FEN"), "(none)");
  }
  // A's moves carry its score and depth, B's only the time; the closing comment names the end.
  const std::vector<std::string> comments = comments_of(pgn[0]);
  ASSERT_EQ(comments.size(), 5u);
  const std::regex scored("-1\\.25/7 [0-9]+\\.[0-9]{2}s"), timed("[0-9]+\\.[0-9]{2}s");
  EXPECT_TRUE(std::regex_match(comments[0], scored)) << comments[0];
  EXPECT_TRUE(std::regex_match(comments[1], timed)) << comments[1];
  EXPECT_EQ(comments[4], "Black mates");
  ASSERT_FALSE(pgn_reader().empty()) << "pgn-extract is missing: install it (README)";
  EXPECT_EQ(reader_count("--checkmate"), 2);
}

// Every end of the rules and of the adjudications, from set-up positions: the result, the
// closing comment, the Termination tag and the half-moves; the reader agrees where it can tell.
TEST_F(MatchTool, GamesEndByTheRulesAndByAdjudication) {
  struct Case {
    const char* name;
    const char* fen;
    const char* white;  // White's engine arguments
    const char* black;
    std::vector<std::string> options;
    const char* result;
    const char* reason;
    const char* termination;
    int plies;
    const char* reader_flag;  // the pgn-extract selection that must take the game, or null
  };
  const Case cases[] = {
      {"stalemate",
       "k7/8/8/2Q5/8/8/8/7K w - - 0 1",
       "--white c5b6",
       "",
       {},
       "1/2-1/2",
       "Draw by stalemate",
       "normal",
       1,
       "--stalemate"},
      {"material",
       "k7/8/8/8/8/8/1r6/K7 w - - 0 1",
       "--white a1b2",
       "",
       {},
       "1/2-1/2",
       "Draw by insufficient material",
       "normal",
       1,
       nullptr},
      {"fifty",
       "k7/8/8/8/8/8/8/KR6 w - - 99 80",
       "--white b1b2",
       "",
       {},
       "1/2-1/2",
       "Draw by the fifty-move rule",
       "normal",
       1,
       nullptr},
      {"repetition",
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
       "--white g1f3,f3g1",
       "--black g8f6,f6g8",
       {},
       "1/2-1/2",
       "Draw by threefold repetition",
       "normal",
       8,
       "--repetition"},
      {"mate by Black",
       "7k/8/8/8/8/r7/5PPP/6K1 b - - 0 1",
       "",
       "--black a3a1",
       {},
       "0-1",
       "Black mates",
       "normal",
       1,
       "--checkmate"},
      {"longest game",
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
       "",
       "",
       {"--max-moves", "3"},
       "1/2-1/2",
       "Draw by adjudication: the game reached 3 moves",
       "adjudication",
       6,
       nullptr},
      // Both say 0.05 pawns: from move 2 on, two such scores each are enough.
      {"draw adjudication",
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
       "--score 5",
       "--score -5",
       {"--draw", "2", "2", "10"},
       "1/2-1/2",
       "Draw by adjudication: both scores within 10 cp for 2 moves",
       "adjudication",
       4,
       nullptr},
      // White sees itself 15 pawns up and Black agrees: after three moves each, White wins.
      {"resign adjudication",
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
       "--score 1500",
       "--score -1500",
       {"--resign", "3", "1000"},
       "1-0",
       "White wins by adjudication: both scores 1000 cp or more for White for 3 moves",
       "adjudication",
       6,
       nullptr},
      // Only one side sure of its win: no adjudication, the longest game ends it.
      {"no agreement",
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
       "--score 1500",
       "--score 1500",
       {"--resign", "3", "1000", "--max-moves", "5"},
       "1/2-1/2",
       "Draw by adjudication: the game reached 5 moves",
       "adjudication",
       10,
       nullptr},
  };
  ASSERT_FALSE(pgn_reader().empty()) << "pgn-extract is missing: install it (README)";
  for (const Case& c : cases) {
    std::filesystem::remove(dir + "/games.pgn");
    const std::string openings = write("openings.epd", std::string(c.fen) + "\n");
    // Each engine follows its own script for its colour: the white engine's --white list and the
    // black one's --black list.
    std::vector<std::string> arguments = {"--games",
                                          "1",
                                          "--tc",
                                          "5+0.1",
                                          "--openings",
                                          openings,
                                          STUB + " --name W " + c.white,
                                          STUB + " --name B " + c.black};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const Program_run run = match(arguments);
    ASSERT_EQ(run.status, 0) << c.name << ": " << run.errors;
    const std::vector<std::string> pgn = games();
    ASSERT_EQ(pgn.size(), 1u) << c.name;
    EXPECT_EQ(tag(pgn[0], "Result"), c.result) << c.name;
    EXPECT_EQ(tag(pgn[0], "Termination"), c.termination) << c.name;
    EXPECT_EQ(tag(pgn[0], "PlyCount"), std::to_string(c.plies)) << c.name;
    const std::vector<std::string> comments = comments_of(pgn[0]);
    EXPECT_EQ(comments.back(), c.reason) << c.name;
    const bool start =
        std::string(c.fen).rfind("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", 0) == 0;
    EXPECT_EQ(tag(pgn[0], "FEN"), start ? "(none)" : c.fen) << c.name;
    EXPECT_EQ(tag(pgn[0], "SetUp"), start ? "(none)" : "1") << c.name;
    if (c.reader_flag != nullptr) {
      EXPECT_EQ(reader_count(c.reader_flag), 1) << c.name;
    }
    EXPECT_EQ(reader_count("-s"), 1) << c.name << ": the reader refuses the game\n" << pgn[0];
  }
}

// An engine at fault loses each game, is started afresh for the next, and the match ends with
// the right score; the PGN names the fault.
TEST_F(MatchTool, FaultyEnginesLoseAndTheMatchGoesOn) {
  struct Case {
    const char* fault;
    const char* termination;
    const char* reason;  // the closing comment of B's loss, as B plays White or Black
  };
  const Case cases[] = {
      {"--crash-after 2", "abandoned", "'s engine crashed: it exited with status 3"},
      {"--silent-after 2", "time forfeit",
       "'s engine did not answer within its time, nor after stop"},
      {"--late-after 2 700", "time forfeit", " loses on time"},
      {"--illegal-after 2", "rules infraction", " makes an illegal move: h1h1 (illegal move h1h1)"},
      {"--garbage-after 2", "rules infraction",
       " makes an illegal move: bestmove (no move text: bestmove)"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir + "/games.pgn");
    const Program_run run = match({"--games", "3", "--tc", "0.4+0", "--margin", "100",
                                   STUB + " --name A", STUB + " --name B " + c.fault});
    ASSERT_EQ(run.status, 0) << c.fault << ": " << run.errors;
    EXPECT_EQ(last_line(run.output), "Score of A vs B: 3 - 0 - 0 [1.000] 3") << c.fault;
    const std::vector<std::string> pgn = games();
    ASSERT_EQ(pgn.size(), 3u) << c.fault;
    for (const std::string& game : pgn) {
      const bool b_white = tag(game, "White") == "B";
      EXPECT_EQ(tag(game, "Result"), b_white ? "0-1" : "1-0") << c.fault;
      EXPECT_EQ(tag(game, "Termination"), c.termination) << c.fault;
      // B's third question is the one that fails: two moves of B's are in every game.
      EXPECT_EQ(tag(game, "PlyCount"), b_white ? "4" : "5") << c.fault;
      EXPECT_EQ(comments_of(game).back(), std::string(b_white ? "White" : "Black") + c.reason)
          << c.fault;
    }
  }
}

// Engines that never come up, and arguments the tool refuses, each with its own message.
TEST_F(MatchTool, RefusedEnginesAndArguments) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* message;  // the start of standard error
  };
  const Case cases[] = {
      {{"--start-timeout", "1", STUB, STUB + " --no-uciok"}, 1, "kestran-match: engine B ("},
      {{"/no/such/engine", STUB},
       1,
       "kestran-match: engine A (/no/such/engine) did not start: cannot run /no/such/engine: No "
       "such file or directory"},
      {{STUB}, 2, "kestran-match: two engine commands are needed"},
      {{"--tc", "40/", STUB, STUB}, 2, "kestran-match: bad --tc 40/"},
      {{"--cores", "0-1", "--concurrency", "3", STUB, STUB},
       2,
       "kestran-match: --concurrency 3 needs as many --cores (2 given)"},
      {{"--cores", "3-1", STUB, STUB}, 2, "kestran-match: bad --cores"},
      {{"--openings", "missing.epd", STUB, STUB}, 1, "kestran-match: cannot read missing.epd"},
      {{"--sprt", "5", "0", STUB, STUB}, 2, "kestran-match: bad --sprt"},
      {{"--bogus", STUB, STUB}, 2, "kestran-match: unknown option --bogus"},
      {{STUB + " 'open", STUB}, 2, "kestran-match: unclosed single quote"},
  };
  for (const Case& c : cases) {
    const Program_run run = match(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments[0] << "\n" << run.errors;
    EXPECT_EQ(run.errors.rfind(c.message, 0), 0u) << run.errors;
    EXPECT_EQ(run.output, "");
  }
  const Program_run silent = match({"--start-timeout", "1", STUB, STUB + " --no-uciok"});
  EXPECT_NE(silent.errors.find("did not start: no uciok within 1 s"), std::string::npos)
      << silent.errors;
}

// Openings from EPD (four fields, and six) and from PGN (with a FEN tag, with comments and
// variations): taken in order and cycled, each played twice with colours swapped.
TEST_F(MatchTool, OpeningsAreCycledWithColoursSwapped) {
  const std::string epd =
      write("book.epd",
            "# two positions\n"
            "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - id \"e4\";\n"
            "\n"
            "4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 12\n");
  Program_run run = match({"--games", "6", "--openings", epd, "--max-moves", "30", "--tc", "5+0.1",
                           STUB + " --name A", STUB + " --name B"});
  ASSERT_EQ(run.status, 0) << run.errors;
  std::vector<std::string> pgn = games();
  ASSERT_EQ(pgn.size(), 6u);
  const std::string fens[2] = {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
                               "4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 12"};
  for (int g = 0; g < 6; ++g) {
    const std::string& game = pgn[size_t(g)];
    const int round = std::stoi(tag(game, "Round"));
    EXPECT_EQ(tag(game, "FEN"), fens[((round - 1) / 2) % 2]) << round;
    EXPECT_EQ(tag(game, "White"), round % 2 == 1 ? "A" : "B") << round;
    EXPECT_EQ(moves_of(game).substr(0, 4), round % 4 == 1 || round % 4 == 2 ? "1..." : "12. ");
  }

  // PGN: the moves of each game, from its FEN tag where it has one.
  std::filesystem::remove(dir + "/games.pgn");
  const std::string book = write("book.pgn",
                                 "[Event \"one\"]\n[Result \"*\"]\n\n"
                                 "1. e4 {best} e5 (1... c5 2. Nf3) 2. Nf3 $1 Nc6 *\n\n"
                                 "[Event \"two\"]\n[SetUp \"1\"]\n"
                                 "[FEN \"4k3/P7/8/8/8/8/7P/4K3 w - - 0 40\"]\n\n"
                                 "40. a8=N Kd7 1/2-1/2\n");
  run = match({"--games", "4", "--openings", book, "--max-moves", "45", "--tc", "5+0.1",
               STUB + " --name A", STUB + " --name B"});
  ASSERT_EQ(run.status, 0) << run.errors;
  pgn = games();
  ASSERT_EQ(pgn.size(), 4u);
  for (const std::string& game : pgn) {
    const int round = std::stoi(tag(game, "Round"));
    if (round <= 2) {
      EXPECT_EQ(tag(game, "FEN"), "(none)");
      EXPECT_EQ(moves_of(game).rfind("1. e4 e5 2. Nf3 Nc6 3. ", 0), 0u) << game;
    } else {
      EXPECT_EQ(tag(game, "FEN"), "4k3/P7/8/8/8/8/7P/4K3 w - - 0 40");
      EXPECT_EQ(moves_of(game).rfind("40. a8=N Kd7 41. ", 0), 0u) << game;
    }
  }
  EXPECT_EQ(reader_count("-s"), 4);

  // Shuffled by a seed: the same order on every run, each opening still played twice running.
  const std::string three = write("three.epd",
                                  "4k3/8/8/8/8/8/P7/4K3 w - - 0 1\n"
                                  "4k3/8/8/8/8/8/1P6/4K3 w - - 0 1\n"
                                  "4k3/8/8/8/8/8/2P5/4K3 w - - 0 1\n");
  std::vector<std::string> orders;
  for (int run_number = 0; run_number < 2; ++run_number) {
    std::filesystem::remove(dir + "/games.pgn");
    run = match({"--games", "6", "--openings", three, "--seed", "7", "--max-moves", "3",
                 STUB + " --name A", STUB + " --name B"});
    ASSERT_EQ(run.status, 0) << run.errors;
    std::vector<std::string> by_round(6);
    for (const std::string& game : games())
      by_round[size_t(std::stoi(tag(game, "Round")) - 1)] = tag(game, "FEN");
    std::string order;
    for (int pair = 0; pair < 3; ++pair) {
      EXPECT_EQ(by_round[size_t(2 * pair)], by_round[size_t(2 * pair + 1)]);
      order += by_round[size_t(2 * pair)] + "\n";
    }
    EXPECT_EQ(std::count(order.begin(), order.end(), 'P'), 3) << order;
    for (const char* file : {"/P7/", "/1P6/", "/2P5/"})
      EXPECT_NE(order.find(file), std::string::npos) << order;
    orders.push_back(order);
  }
  EXPECT_EQ(orders[0], orders[1]);
  EXPECT_NE(orders[0], read_file(three)) << "seed 7 leaves these three in the file's order";

  // Openings that cannot be played are refused by file and line.
  const std::string bad = write("bad.pgn", "[Event \"x\"]\n\n1. e4 e5\n2. Ke3 *\n");
  run = match({"--openings", bad, STUB, STUB});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors.rfind("kestran-match: " + bad + ": line 1: move Ke3 (line 4): ", 0), 0u)
      << run.errors;
  const std::string over = write("over.epd", "k7/8/1Q6/8/8/8/8/7K b - -\nnot a fen\n");
  run = match({"--openings", over, STUB, STUB});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors,
            "kestran-match: " + over + ": line 1: the game is over at the end of the opening\n");
}

// B mates A in every game: the test accepts H0 long before the thousand games, with several
// games at once; the score line stays the last.
TEST_F(MatchTool, SequentialTestStopsTheMatch) {
  const Program_run run =
      match({"--games", "1000", "--concurrency", "4", "--sprt", "0", "10", "--tc", "5+0.1",
             STUB + " --name A --white f2f3,g2g4 --black a7a6,a6a5,a5a4",
             STUB + " --name B --white e2e4,f1c4,d1h5,h5f7 --black e7e5,d8h4"});
  ASSERT_EQ(run.status, 0) << run.errors;
  const std::regex score("Score of A vs B: 0 - ([0-9]+) - 0 \\[0\\.000\\] ([0-9]+)");
  std::smatch found;
  const std::string line = last_line(run.output);
  ASSERT_TRUE(std::regex_match(line, found, score)) << line;
  EXPECT_EQ(found[1], found[2]);
  const int games = std::stoi(found[2]);
  EXPECT_GE(games, 2);
  EXPECT_LT(games, 40);
  EXPECT_NE(run.output.find("SPRT (0, 10): llr -"), std::string::npos);
  EXPECT_NE(run.output.find(": H0 accepted\n"), std::string::npos) << run.output;
  EXPECT_EQ(int(games_of(read_file(dir + "/games.pgn")).size()), games);
}

// With --cores, each game's engines run on one processor of the list, every processor used.
TEST_F(MatchTool, EachGameRunsOnOneProcessor) {
  cpu_set_t mine;
  ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE && cpus.size() < 2; ++cpu)
    if (CPU_ISSET(cpu, &mine)) cpus.push_back(cpu);
  if (cpus.size() < 2) GTEST_SKIP() << "one processor only";
  const std::string list = std::to_string(cpus[0]) + "," + std::to_string(cpus[1]);
  const std::string engine = STUB + " --affinity-file " + dir + "/cpus.txt";
  const Program_run run = match({"--games", "8", "--cores", list, "--max-moves", "20", "--tc",
                                 "5+0.1", engine + " --name A", engine + " --name B"});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(last_line(run.output).rfind("Score of A vs B: ", 0), 0u);
  std::istringstream lines(read_file(dir + "/cpus.txt"));
  std::string line;
  int count = 0, seen[2] = {0, 0};
  while (std::getline(lines, line)) {
    ++count;
    const bool first = line == std::to_string(cpus[0]) + " ";
    EXPECT_TRUE(first || line == std::to_string(cpus[1]) + " ") << line;
    ++seen[first ? 0 : 1];
  }
  EXPECT_EQ(count, 4);  // the two engines of each slot, kept for all its games
  EXPECT_EQ(seen[0], 2);
  EXPECT_EQ(seen[1], 2);
}

// An interrupt ends the match at once: the games played are reported, the score line last, and
// no engine is left running.
TEST_F(MatchTool, InterruptEndsTheMatchAndItsEngines) {
  const std::string pids = dir + "/pids.txt";
  const pid_t child = fork();
  if (child == 0) {
    const std::string out = dir + "/out.txt";
    if (std::freopen(out.c_str(), "w", stdout) == nullptr ||
        std::freopen("/dev/null", "w", stderr) == nullptr)
      _exit(126);
    execl(KESTRAN_MATCH_BINARY, KESTRAN_MATCH_BINARY, "--games", "4", "--concurrency", "2", "--tc",
          "60+0", (STUB + " --name A --pid-file " + pids).c_str(),
          (STUB + " --name B --silent-after 0 --pid-file " + pids).c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  // Both slots' engines are up once the file holds four pids (the first two are the ones the
  // tool starts for the names, which the first slot keeps).
  const int64_t deadline = test_support::now_ms() + 20000;
  for (std::string text = read_file(pids);
       test_support::now_ms() < deadline && std::count(text.begin(), text.end(), '\n') < 4;
       text = read_file(pids))
    usleep(20000);
  usleep(300000);
  kill(child, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  const std::string output = read_file(dir + "/out.txt");
  EXPECT_EQ(last_line(output), "Score of A vs B: 0 - 0 - 0 [0.500] 0") << output;
  EXPECT_NE(output.find("Match interrupted after 0 games\n"), std::string::npos);
  std::istringstream lines(read_file(pids));
  int pid = 0, count = 0;
  while (lines >> pid) {
    ++count;
    EXPECT_NE(kill(pid, 0), 0) << "engine " << pid << " still runs";
  }
  EXPECT_EQ(count, 4);
}

// Two games of the UCI engine against itself at once, under a fast clock: every game ends by the
// rules or an adjudication, and the reader replays each with as many moves as its PlyCount.
TEST_F(MatchTool, UciEngineGamesReplay) {
  ASSERT_FALSE(pgn_reader().empty()) << "pgn-extract is missing: install it (README)";
  const Program_run run = match({"--games", "2", "--concurrency", "2", "--tc", "1+0.01",
                                 KESTRAN_UCI_BINARY, KESTRAN_UCI_BINARY});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(last_line(run.output).rfind("Score of Kestran 1.0.0 (1) vs Kestran 1.0.0 (2): ", 0),
            0u);
  const std::vector<std::string> pgn = games();
  ASSERT_EQ(pgn.size(), 2u);
  const Program_run replay =
      run_tool(pgn_reader(), {"-s", "-Wuci", "--notags", "--nocomments", dir + "/games.pgn"});
  ASSERT_EQ(replay.status, 0) << replay.errors;
  EXPECT_EQ(replay.errors, "");
  // One line per game in the reader's output: its moves, then the result.
  std::vector<int> replayed;
  std::istringstream lines(replay.output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string word;
    int moves = 0;
    while (words >> word)
      if (word.size() >= 4 && word[0] >= 'a' && word[0] <= 'h') ++moves;
    if (moves > 0) replayed.push_back(moves);
  }
  ASSERT_EQ(replayed.size(), 2u) << replay.output;
  for (size_t g = 0; g < 2; ++g) {
    EXPECT_EQ(std::to_string(replayed[g]), tag(pgn[g], "PlyCount")) << pgn[g];
    EXPECT_TRUE(tag(pgn[g], "Termination") == "normal" ||
                tag(pgn[g], "Termination") == "adjudication")
        << pgn[g];
  }
}

}  // namespace
