// The strong search's move order at one node, in stages: the table's move before any move is
// generated, then good captures, killers, the counter move, quiet moves by history and bad
// captures; or, for the quiescence search, captures and promotions (and quiet checks).
#pragma once
#include <cstdint>

#include "board/board.h"
#include "movegen/move_array.h"

namespace strong {

// Continuation histories are indexed by the moving piece's code bit and its target square.
constexpr int PIECE_TO = 16 * 64;
constexpr int NO_PIECE_TO = PIECE_TO;  // a row that is read as zero and never written

// The continuation-history index of a piece moving to `to`.
inline int piece_to_index(int16_t piece, int16_t to) {
  return int(__builtin_ctz(unsigned(uint16_t(piece)))) * 64 + bit_of(to);
}

// Where a move came from, which the search reads: a killer is never reduced, a bad capture may
// be pruned, and a quiet move's history (Move_picker::history) sets its reduction.
enum class Pick_stage : uint8_t {
  TABLE,         // the table's move
  GOOD_CAPTURE,  // a capture or promotion that does not lose material by exchange (in the
                 // quiescence search every capture and promotion)
  KILLER,        // one of the two killers of the ply
  COUNTER,       // the reply that last refuted the move before
  QUIET,         // any other quiet move (in the quiescence search a quiet check)
  BAD_CAPTURE,   // a capture or promotion that loses material by exchange
};

// What the picker reads of the search's statistics: the moves (from and to squares, 0 for none)
// copied, the tables owned by the search and only read.
struct Picker_input {
  int16_t table_from = 0, table_to = 0;  // the table's move
  int16_t killers[2][2] = {};            // [newer, older][from, to]
  int16_t counter_from = 0, counter_to = 0;
  const int (*history)[64] = nullptr;  // the side to move's [from bit][to bit] history
  // The continuation-history rows (PIECE_TO entries each, by piece_to_index) of the moves one
  // and two plies before (the zero row for none).
  const int16_t* continuation[2] = {nullptr, nullptr};
  // The most material a capture or promotion may lose by exchange and still count as a good one
  // (the search's good_capture_loss parameter).
  int good_capture_loss = 0;
};

struct Picked_move {
  int16_t from;      // square of the moving piece
  int16_t to;        // square it moves to
  Pick_stage stage;  // the stage that gave it
};

class Move_picker {
 public:
  // `quiescence`: captures and promotions only (each counted a good one), with `checks` also the
  // quiet moves that give check directly, and the table's move only when it is one of those;
  // for a side not in check (in check every evasion is searched, as at any node).  The board
  // must outlive the picker.
  Move_picker(const Board& board, const Picker_input& input, bool quiescence = false,
              bool checks = false);
  // The next move, each legal move exactly once; false when none is left.
  bool next(Picked_move& move);
  // The history of the move next gave last, when it was a quiet one (the table's move, a killer,
  // the counter move or another); 0 for a capture or promotion.
  int history() const { return history_; }
  // From now on the quiet stage gives only the quiet moves that the search still looks at once
  // it prunes late quiet moves: those that give check directly or take a pawn to its sixth or
  // seventh rank.  The others are neither ordered nor given.  The stages before it (the killers
  // and the counter move among them) and after it give what they would have.
  void skip_quiets() {
    if (skip_quiets_) return;
    skip_quiets_ = true;
    if (stage_ == QUIETS) drop_quiets();
  }

 private:
  // The steps of next(), in order; the moves are generated and the quiet ones scored in steps
  // of their own, so that neither happens before a move needs it.
  enum Stage : uint8_t {
    TABLE,
    GENERATE,
    GOOD_CAPTURES,
    KILLER_1,
    KILLER_2,
    COUNTER,
    SCORE_QUIETS,
    QUIETS,
    BAD_CAPTURES,
    DONE
  };
  int quiet_history(int16_t from, int16_t to) const;
  void generate();         // the captures and promotions (and the quiescence search's checks)
  void generate_quiets();  // the main search's quiet moves, after them
  // Finds the killers and the counter move in the quiet list, in one pass (special_at_).
  void find_specials();
  // Gives special move k (0, 1 the killers, 2 the counter move), taken out of the quiet list, if
  // it is there.
  bool take_special(int k, Pick_stage stage, Picked_move& move);
  // Takes the quiet moves still to come that skip_quiets leaves out off the list's end.
  void drop_quiets();
  int best_of(int first, int end) const;  // index of the highest score, the earliest of equals

  const Board& board_;        // the node's position
  Picker_input input_;        // the node's statistics
  bool quiescence_;           // the quiescence order (see the constructor)
  bool checks_;               // with quiet checks
  Stage stage_ = TABLE;       // the step next() takes up
  bool table_given_ = false;  // the table's move was legal and has been given
  int history_ = 0;           // what history() answers
  int capture_next_ = 0;      // captures still to give: list_[capture_next_ .. capture_end_)
  int capture_end_ = 0;
  bool skip_quiets_ = false;  // see skip_quiets
  int quiet_next_ = 0;        // quiet moves still to give: list_[quiet_next_ .. quiet_end_)
  int quiet_end_ = 0;         // then those skip_quiets left out, up to list_.count
  int special_at_[3] = {};    // where find_specials found each special move, -1 where none
  Move_array list_;           // the generated moves, captures first, each scored
};

}  // namespace strong
