// The stages share one array: the captures and promotions first, each scored when generated, the
// quiet moves after them, generated when the killers' stage comes and scored by history once the
// killers and the counter move have been given.  Each stage takes its moves out of the array, so
// none is given twice.
#include "search/move_picker.h"

#include <utility>

#include "board/attacks.h"
#include "board/exchange.h"
#include "board/piece_values.h"

namespace strong {
namespace {

// Ordering scores of the captures: good ones above every bad one, the most valuable victim first
// within each and the cheapest attacker first among equal victims.
constexpr int32_t GOOD_CAPTURE_SCORE = 1 << 28;
constexpr int32_t BAD_CAPTURE_SCORE = -(1 << 28);

}  // namespace

Move_picker::Move_picker(const Board& board, const Picker_input& input, bool quiescence,
                         bool checks)
    : board_(board), input_(input), quiescence_(quiescence), checks_(checks) {}

int Move_picker::quiet_history(int16_t from, int16_t to) const {
  const int index = piece_to_index(board_.squares[from], to);
  return input_.history[bit_of(from)][bit_of(to)] + input_.continuation[0][index] +
         input_.continuation[1][index];
}

void Move_picker::generate() {
  // The captures and promotions (in the quiescence search with its quiet checks); the main
  // search's quiet moves are generated in a step of their own, which many nodes never reach.
  generate_tactical_moves(board_, list_, quiescence_ && checks_);
  // Captures to the front, scored; the table's move, already given, out.
  int captures = 0;
  for (int i = 0; i < list_.count; ++i) {
    Scored_move m = list_.moves[i];
    if (table_given_ && m.from == input_.table_from && m.to == input_.table_to) {
      list_.moves[i--] = list_.moves[--list_.count];
      continue;
    }
    if (!is_tactical(board_, m.from, m.to)) continue;
    const int16_t victim = board_.squares[m.to];
    const int v = victim != EMPTY ? piece_worth(victim) : 100;
    // Each one counts as good until the good captures' stage reaches it and weighs its exchange
    // (most nodes end before every capture is weighed).
    m.score = GOOD_CAPTURE_SCORE + v * 16 - kind_of(board_.squares[m.from]);
    list_.moves[i] = list_.moves[captures];
    list_.moves[captures++] = m;
  }
  capture_end_ = captures;
  quiet_next_ = captures;
  quiet_end_ = list_.count;
}

void Move_picker::generate_quiets() {
  const int first = list_.count;
  generate_quiet_moves(board_, list_);
  if (table_given_)
    for (int i = first; i < list_.count; ++i)
      if (list_.moves[i].from == input_.table_from && list_.moves[i].to == input_.table_to) {
        list_.moves[i] = list_.moves[--list_.count];
        break;
      }
  quiet_end_ = list_.count;
}

void Move_picker::find_specials() {
  const int16_t specials[3][2] = {{input_.killers[0][0], input_.killers[0][1]},
                                  {input_.killers[1][0], input_.killers[1][1]},
                                  {input_.counter_from, input_.counter_to}};
  for (int& at : special_at_) at = -1;
  for (int i = quiet_next_; i < quiet_end_; ++i) {
    const Scored_move& m = list_.moves[i];
    for (int k = 0; k < 3; ++k)
      if (special_at_[k] < 0 && m.from == specials[k][0] && m.to == specials[k][1])
        special_at_[k] = i;
  }
}

bool Move_picker::take_special(int k, Pick_stage stage, Picked_move& move) {
  const int i = special_at_[k];
  if (i < 0) return false;
  // Taken out as a search of the list would take it: swapped with the first quiet move.  The
  // other specials' places follow the swap, and one that is the same move is gone.
  const int first = quiet_next_++;
  std::swap(list_.moves[i], list_.moves[first]);
  for (int& at : special_at_)
    if (at == i)
      at = -1;
    else if (at == first)
      at = i;
  const Scored_move& m = list_.moves[first];
  move = {m.from, m.to, stage};
  history_ = quiet_history(m.from, m.to);
  return true;
}

void Move_picker::drop_quiets() {
  // The moves kept stay in their order, so that equal scores come as they would have.
  const int side = board_.side_to_move;
  int kept = quiet_next_;
  for (int i = quiet_next_; i < quiet_end_; ++i) {
    const Scored_move m = list_.moves[i];
    const bool pawn = (board_.squares[m.from] & PAWN_MASK) != 0;
    const int rank = side == WHITE ? rank_table[m.to] : 9 - rank_table[m.to];
    if ((pawn && rank >= 6) || gives_direct_check(board_, m.from, m.to)) {
      list_.moves[i] = list_.moves[kept];
      list_.moves[kept++] = m;
    }
  }
  quiet_end_ = kept;
}

int Move_picker::best_of(int first, int end) const {
  int best = first;
  for (int j = first + 1; j < end; ++j)
    if (list_.moves[j].score > list_.moves[best].score) best = j;
  return best;
}

bool Move_picker::next(Picked_move& move) {
  history_ = 0;
  switch (stage_) {
    case TABLE:
      stage_ = GENERATE;
      if (input_.table_from != 0 &&
          is_legal_array_move(board_, input_.table_from, input_.table_to) &&
          (!quiescence_ || is_tactical(board_, input_.table_from, input_.table_to) ||
           (checks_ && gives_direct_check(board_, input_.table_from, input_.table_to)))) {
        table_given_ = true;
        move = {input_.table_from, input_.table_to, Pick_stage::TABLE};
        if (!is_tactical(board_, move.from, move.to)) history_ = quiet_history(move.from, move.to);
        return true;
      }
      [[fallthrough]];
    case GENERATE:
      generate();
      stage_ = GOOD_CAPTURES;
      [[fallthrough]];
    case GOOD_CAPTURES:
      while (capture_next_ < capture_end_) {
        const int best = best_of(capture_next_, capture_end_);
        Scored_move& b = list_.moves[best];
        if (b.score < GOOD_CAPTURE_SCORE / 2) break;
        // One that loses more than the search allows by exchange goes down among the bad ones,
        // where it stays in its place, so that the order is as if every capture had been
        // weighed at once.
        if (!quiescence_ && exchange_gain(board_, b.from, b.to) < -input_.good_capture_loss) {
          b.score += BAD_CAPTURE_SCORE - GOOD_CAPTURE_SCORE;
          continue;
        }
        std::swap(list_.moves[best], list_.moves[capture_next_]);
        const Scored_move& m = list_.moves[capture_next_++];
        move = {m.from, m.to, Pick_stage::GOOD_CAPTURE};
        return true;
      }
      stage_ = KILLER_1;
      [[fallthrough]];
    case KILLER_1:
      stage_ = KILLER_2;
      if (!quiescence_) generate_quiets();
      find_specials();
      if (take_special(0, Pick_stage::KILLER, move)) return true;
      [[fallthrough]];
    case KILLER_2:
      stage_ = COUNTER;
      if (take_special(1, Pick_stage::KILLER, move)) return true;
      [[fallthrough]];
    case COUNTER:
      stage_ = SCORE_QUIETS;
      if (take_special(2, Pick_stage::COUNTER, move)) return true;
      [[fallthrough]];
    case SCORE_QUIETS:
      if (skip_quiets_) drop_quiets();
      for (int i = quiet_next_; i < quiet_end_; ++i)
        list_.moves[i].score = quiet_history(list_.moves[i].from, list_.moves[i].to);
      stage_ = QUIETS;
      [[fallthrough]];
    case QUIETS:
      if (quiet_next_ < quiet_end_) {
        const int best = best_of(quiet_next_, quiet_end_);
        std::swap(list_.moves[best], list_.moves[quiet_next_]);
        const Scored_move& m = list_.moves[quiet_next_++];
        move = {m.from, m.to, Pick_stage::QUIET};
        history_ = m.score;
        return true;
      }
      stage_ = BAD_CAPTURES;
      [[fallthrough]];
    case BAD_CAPTURES:
      if (capture_next_ < capture_end_) {
        const int best = best_of(capture_next_, capture_end_);
        std::swap(list_.moves[best], list_.moves[capture_next_]);
        const Scored_move& m = list_.moves[capture_next_++];
        move = {m.from, m.to, Pick_stage::BAD_CAPTURE};
        return true;
      }
      stage_ = DONE;
      [[fallthrough]];
    case DONE:
      break;
  }
  return false;
}

}  // namespace strong
