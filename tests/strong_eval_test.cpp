// The strong evaluation: the same value for a position and its colour-mirrored twin (and its
// file-mirrored twin), the trace's model equal to the value, the phase within its bounds, drawn
// endings scaled to nothing, the counts taken from the attack maps as sets equal to the same
// counts made square by square, and the endings the search must win by itself: king and queen, king
// and rook, king, bishop and knight against king, mated within the fifty-move rule.
#include "eval/strong_eval.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/make_move.h"
#include "board/zobrist.h"
#include "movegen/fen.h"
#include "movegen/move_array.h"
#include "search/alpha_beta.h"
#include "search/transposition.h"

namespace {

Board board_of(const std::string& fen) {
  Board board;
  EXPECT_TRUE(read_fen(fen.c_str(), board)) << fen;
  return board;
}

// Plays `games` games of random legal moves (160 plies at most) from the start position and calls
// `at(board)` after each move, until a check in it fails fatally.
template <class At>
void at_random_game_positions(unsigned seed, int games, At at) {
  std::mt19937 random(seed);
  for (int game = 0; game < games; ++game) {
    Board board = board_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    for (int ply = 0; ply < 160; ++ply) {
      Move_array moves;
      generate_legal_moves(board, moves);
      if (moves.count == 0) break;
      const Scored_move& m = moves.moves[random() % unsigned(moves.count)];
      make_move(board, Move_elem{m.from, m.to, 0, nullptr, nullptr});
      at(board);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// The FEN's fields, split at spaces.
std::vector<std::string> fields_of(const std::string& fen) {
  std::vector<std::string> fields;
  size_t at = 0;
  while (at < fen.size()) {
    const size_t end = std::min(fen.find(' ', at), fen.size());
    fields.push_back(fen.substr(at, end - at));
    at = end + 1;
  }
  return fields;
}

char swap_case(char c) {
  if (c >= 'a' && c <= 'z') return char(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return char(c - 'A' + 'a');
  return c;
}

// The board turned round: ranks reversed, colours and the side to move swapped, castling and
// the en passant square mirrored with them.
std::string colour_mirror(const std::string& fen) {
  const std::vector<std::string> f = fields_of(fen);
  std::vector<std::string> ranks;
  size_t at = 0;
  while (true) {
    const size_t end = f[0].find('/', at);
    ranks.push_back(f[0].substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  std::string placement;
  for (size_t i = ranks.size(); i-- > 0;) {
    for (char c : ranks[i]) placement += swap_case(c);
    if (i > 0) placement += '/';
  }
  std::string castling;
  for (char c : std::string("KQkq"))
    if (f[2].find(swap_case(c)) != std::string::npos) castling += c;
  if (castling.empty()) castling.push_back('-');
  std::string en_passant = f[3];
  if (en_passant != "-") en_passant[1] = char('1' + '8' - en_passant[1]);
  std::string mirrored = placement;
  for (const std::string& field : {std::string(f[1] == "w" ? "b" : "w"), castling, en_passant})
    mirrored.append(" ").append(field);
  return mirrored.append(" 0 1");
}

// The board seen in a mirror between the d and e files (for positions without castling rights).
std::string file_mirror(const std::string& fen) {
  const std::vector<std::string> f = fields_of(fen);
  std::string placement, rank;
  auto flush = [&] {
    placement += std::string(rank.rbegin(), rank.rend());
    rank.clear();
  };
  for (char c : f[0]) {
    if (c == '/') {
      flush();
      placement += '/';
    } else {
      rank += c;
    }
  }
  flush();
  std::string en_passant = f[3];
  if (en_passant != "-") en_passant[0] = char('a' + 'h' - en_passant[0]);
  return placement + " " + f[1] + " - " + en_passant + " 0 1";
}

// Positions of every kind: openings, middlegames with attacks on the king, passed pawns, the
// endings the rules know and the scaled ones.
const char* const positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2",
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "2kr3r/ppp2ppp/2n5/2b1p3/4P1q1/2NP4/PPPQ1PPP/R3KB1R b KQ - 3 12",
    "6k1/5ppp/8/3P4/8/8/5PPP/6K1 w - - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/4k3/8/3PK3/8/8/8 b - - 0 1",
    "8/8/8/8/8/2k5/8/KQ6 w - - 0 1",
    "8/8/8/4k3/8/8/8/3BNK2 w - - 0 1",
    "8/8/8/4k3/8/8/8/2NN1K2 b - - 0 1",
    "8/8/5bk1/8/2B5/1P6/8/6K1 w - - 0 1",
    "k7/8/1K6/P7/8/8/8/8 w - - 0 1",
    "7k/8/6KP/8/8/8/8/8 b - - 0 1",
    "4k3/8/8/8/8/8/4r3/R3K3 w Q - 0 1",
    "3qk3/8/8/3Q4/8/8/8/4K3 b - - 0 1",
    "r2q1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R1BQKB1R w KQ - 0 8",
    "8/5k2/8/8/2b5/8/P7/K7 w - - 0 1",
    "1k6/8/8/8/8/8/PPPPPPPP/4K3 b - - 0 1",
};

TEST(StrongEvaluation, MirroredTwinsHaveTheSameValue) {
  for (const char* fen : positions) {
    const int value = strong::evaluate(board_of(fen));
    EXPECT_EQ(strong::evaluate(board_of(colour_mirror(fen))), value)
        << fen << " / " << colour_mirror(fen);
    const std::vector<std::string> f = fields_of(fen);
    if (f[2] == "-") {
      EXPECT_EQ(strong::evaluate(board_of(file_mirror(fen))), value)
          << fen << " / " << file_mirror(fen);
    }
  }
}

TEST(StrongEvaluation, TheTraceGivesTheValueAndThePhaseStaysInItsBounds) {
  strong::Trace trace;
  for (const char* fen : positions) {
    const Board board = board_of(fen);
    const int value = strong::evaluate(board, trace);
    EXPECT_EQ(value, strong::evaluate(board)) << fen;
    const int white = board.side_to_move == WHITE ? value : -value;
    EXPECT_EQ(strong::traced_value(trace, strong::weights), white) << fen;
    EXPECT_GE(trace.phase, 0);
    EXPECT_LE(trace.phase, strong::MAX_PHASE);
    EXPECT_EQ(trace.phase, strong::game_phase(board));
  }
  EXPECT_EQ(strong::game_phase(board_of(positions[0])), strong::MAX_PHASE);
  EXPECT_EQ(strong::game_phase(board_of("8/8/4k3/8/8/3K4/8/8 w - - 0 1")), 0);
  EXPECT_EQ(strong::game_phase(board_of("8/8/4k3/8/8/3K4/R7/8 w - - 0 1")), 2);
}

// Endings that are drawn however the material counts: the value stays within a few points of 0.
TEST(StrongEvaluation, DrawnEndingsAreScaledToNothing) {
  struct Case {
    const char* fen;
    const char* why;
  } cases[] = {
      {"8/8/4k3/8/8/3KN3/8/8 w - - 0 1", "a lone knight"},
      {"8/8/4k3/8/8/3KB3/8/8 b - - 0 1", "a lone bishop"},
      {"8/8/4k3/8/8/2NKN3/8/8 w - - 0 1", "two knights"},
      {"k7/8/1K6/P7/8/8/8/8 w - - 0 1", "rook pawn, the king in the corner (a bitbase draw)"},
      {"k7/8/8/P7/P7/8/8/1K6 w - - 0 1", "rook pawns, the king in front"},
      {"k7/8/8/P7/8/8/8/1K2B3 w - - 0 1", "rook pawn and the wrong bishop"},
      {"7k/8/6KP/8/8/8/8/8 b - - 0 1", "rook pawn, king and pawn against king"},
  };
  for (const Case& c : cases)
    EXPECT_LE(std::abs(strong::evaluate(board_of(c.fen))), 10) << c.why << ": " << c.fen;
  // Rook against bishop is mostly drawn: far less than the exchange.
  EXPECT_LE(std::abs(strong::evaluate(board_of("8/4k3/8/8/4b3/3K4/8/3R4 w - - 0 1"))), 60);
  // The material alone, which the search weighs first, is scaled the same way.
  EXPECT_LE(std::abs(strong::material_value(board_of("8/8/4k3/8/8/2NKN3/8/8 w - - 0 1"))), 10);
  // The same material with the right bishop is a win.
  EXPECT_GT(strong::evaluate(board_of("k7/8/8/P7/8/8/8/1K1B4 w - - 0 1")), 100);
  EXPECT_GT(strong::evaluate(board_of("8/8/8/8/8/2k5/4P3/4K3 w - - 0 1")), 300);
  // A pawn the king cannot stop (from its second rank with the double step) is seen as one, and
  // the defender's own rook pawns do not make the ending a draw.
  strong::Trace trace;
  for (const char* fen : {"8/7p/7p/7p/P5k1/8/8/7K w - - 0 1", "8/7p/8/8/6k1/8/P7/7K w - - 0 1"}) {
    strong::evaluate(board_of(fen), trace);
    EXPECT_EQ(trace.count[KESTRAN_WEIGHT_INDEX(unstoppable, 0)][WHITE], 1) << fen;
    EXPECT_EQ(trace.scale, strong::NORMAL_SCALE) << fen;
  }
}

// Positions of random games: the pawn table gives the value computed without it, the traced
// form (which counts squares without the processor's instruction) the same value, the trace's
// model of it the same, and the colour-mirrored twin the same value.
TEST(StrongEvaluation, RandomGamesAgreeWithThePawnTableTheTraceAndTheMirror) {
  static strong::Pawn_table pawns;
  strong::Trace trace;
  int positions = 0;
  at_random_game_positions(5, 60, [&](const Board& board) {
    if (in_check(board)) return;
    const int value = strong::evaluate(board);
    ASSERT_EQ(strong::evaluate(board, &pawns), value) << write_fen(board);
    ASSERT_EQ(strong::evaluate(board, trace), value) << write_fen(board);
    // The tuner's model of the value (the king danger's units squared among it) from the
    // trace's counts, at every phase.
    ASSERT_EQ(strong::traced_value(trace, strong::weights),
              board.side_to_move == WHITE ? value : -value)
        << write_fen(board);
    const std::string fen = write_fen(board);
    ASSERT_EQ(strong::evaluate(board_of(colour_mirror(fen))), value) << fen;
    ++positions;
  });
  EXPECT_GT(positions, 5000);
}

// The counts the evaluation takes from the attack maps as whole sets, against the same counts
// made square by square from the maps' entries on positions of random games: the pieces a knight
// or bishop, or a rook, is the cheapest attacker of (pawns and minor pieces only when
// undefended, and a queen attacked by a rook in any case), the undefended pieces, and the
// squares by the king that the attack reaches and the king's side guards once at most.
TEST(StrongEvaluation, ThreatAndKingZoneCountsAgreeWithTheMapsSquareBySquare) {
  strong::Trace trace;
  int weak_seen = 0, rook_seen = 0;
  at_random_game_positions(7, 40, [&](const Board& board) {
    strong::evaluate(board, trace);
    if (trace.known) return;
    for (int us = 0; us < 2; ++us) {
      const int them = 1 - us;
      const int king = bit_of(board.king_square[them]);
      const uint64_t zone = occupancy_tables.king[king] | uint64_t(1) << king;
      int by_minor[5] = {}, by_rook[5] = {}, hanging = 0, weak = 0;
      for (int bit = 0; bit < 64; ++bit) {
        const uint8_t mine = board.attack_map[us][bit], theirs = board.attack_map[them][bit];
        if (entry_count(mine) == 0) continue;
        if ((zone >> bit & 1) && entry_count(theirs) < 2) ++weak;
        if (!(board.side_pieces[them] >> bit & 1) || bit == king) continue;
        const int kind = kind_of(board.squares[square_of(bit)]);
        const int least = mine & ATTACK_KIND_MASK;
        const bool defended = entry_count(theirs) > 0;
        if ((least == 1 || least == 2) && (kind >= 3 || !defended)) ++by_minor[kind];
        if (least == 3 && (kind == 4 || !defended)) ++by_rook[kind];
        if (kind != 0 && !defended) ++hanging;
      }
      const std::string where = write_fen(board) + (us == WHITE ? " (White)" : " (Black)");
      for (int kind = 0; kind < 5; ++kind) {
        ASSERT_EQ(trace.count[KESTRAN_WEIGHT_INDEX(threat_by_minor, kind)][us], by_minor[kind])
            << where << " kind " << kind;
        ASSERT_EQ(trace.count[KESTRAN_WEIGHT_INDEX(threat_by_rook, kind)][us], by_rook[kind])
            << where << " kind " << kind;
        rook_seen += by_rook[kind];
      }
      ASSERT_EQ(trace.count[KESTRAN_WEIGHT_INDEX(hanging, 0)][us], hanging) << where;
      ASSERT_EQ(trace.count[KESTRAN_WEIGHT_INDEX(king_danger, strong::DANGER_WEAK)][us], weak)
          << where;
      weak_seen += weak;
    }
  });
  // The positions hold what the counts are about.
  EXPECT_GT(weak_seen, 1000);
  EXPECT_GT(rook_seen, 100);
}

// ---- Mating a lone king: the search plays both sides, the strong side must mate in time.

int64_t steady_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Plays from the position with `nodes` a move for both sides; the number of moves of the
// strong side until mate, or -1 when the fifty-move rule (or 120 moves) came first.
int moves_to_mate(const std::string& fen, int64_t nodes) {
  Board board = board_of(fen);
  Transposition_table table;
  EXPECT_TRUE(table.resize(16));
  std::vector<uint64_t> keys;
  const int strong_side = board.side_to_move;
  int quiet = 0;
  for (int ply = 0; ply < 240; ++ply) {
    Move_array moves;
    generate_legal_moves(board, moves);
    if (moves.count == 0) return in_check(board) ? (ply + 1) / 2 : -1;
    if (quiet >= 100) return -1;
    strong::Limits limits;
    limits.clock = steady_ms;
    limits.start = steady_ms();
    limits.node_limit = nodes;
    limits.game_keys = keys;
    limits.fifty_count = quiet;
    const strong::Result result = strong::search(board, limits, table, nullptr);
    keys.push_back(position_key(board));
    const bool capture = board.squares[result.best.to] != EMPTY;
    make_move(board, Move_elem{result.best.from, result.best.to, 0, nullptr, nullptr});
    quiet = capture ? 0 : quiet + 1;
    if (capture && board.side_to_move == strong_side) return -1;  // the piece was lost
  }
  (void)strong_side;
  return -1;
}

TEST(StrongEvaluation, TheSearchMatesALoneKing) {
  struct Case {
    const char* fen;
    const char* what;
  } cases[] = {
      {"8/8/8/4k3/8/8/8/KQ6 w - - 0 1", "king and queen"},
      {"8/8/3k4/8/8/8/8/R6K w - - 0 1", "king and rook"},
      {"8/8/8/8/4k3/8/8/R3K3 w - - 0 1", "king and rook, the king in the centre"},
      {"8/8/8/4k3/8/8/8/3BNK2 w - - 0 1", "king, bishop and knight (a dark bishop)"},
      {"8/2k5/8/8/8/8/8/2B1KN2 w - - 0 1", "king, bishop and knight, kings far apart"},
  };
  for (const Case& c : cases) {
    const int moves = moves_to_mate(c.fen, 200000);
    EXPECT_GT(moves, 0) << c.what << ": " << c.fen;
    EXPECT_LE(moves, 50) << c.what << ": " << c.fen;
  }
}

}  // namespace
