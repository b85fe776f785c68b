// Fuzz target: EPD records, each line of the input one record.  A refused record gets a one-line
// reason; a record read holds a sound Board of a playable position and only legal bm and am
// moves, each named by its own SAN as read, and the record judges each of its best moves solved
// (unless that move is also to be avoided) and each move to avoid not solved.
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/targets.h"
#include "movegen/generator.h"
#include "movegen/playable.h"
#include "movegen/san.h"
#include "tools/epd_record.h"

namespace {

constexpr int MAX_RECORDS = 64;  // records read per input, so that no input takes long

// Every move of a bm or am list: legal in the record's position, and read from its own text.
void check_moves(const Epd_record& record, const std::vector<Epd_move>& moves, const char* list) {
  for (const Epd_move& move : moves) {
    Board board = record.board;
    fuzz::check(is_legal_move(board, move.from, move.to) == 1, "EPD move is not legal", list);
    int16_t from = 0, to = 0;
    fuzz::check(
        read_san(record.board, move.san.c_str(), &from, &to) && from == move.from && to == move.to,
        "EPD move is not the one its text names", move.san);
  }
}

bool in_list(const std::vector<Epd_move>& moves, const Epd_move& move) {
  for (const Epd_move& m : moves)
    if (m.from == move.from && m.to == move.to) return true;
  return false;
}

}  // namespace

int run_epd(const uint8_t* data, size_t size) {
  fuzz::Bytes bytes(data, size);
  for (int n = 0; n < MAX_RECORDS && !bytes.empty(); ++n) {
    const std::string line = bytes.line();
    Epd_record record;
    std::string why;
    if (!read_epd_record(line, &record, &why)) {
      fuzz::check(!why.empty() && why.find('\n') == std::string::npos, "EPD refusal reason",
                  line + ": " + why);
      continue;
    }
    fuzz::check_board(record.board, "Board of the EPD record");
    fuzz::check(position_is_playable(record.board), "EPD position cannot be played", line);
    fuzz::check(!record.best.empty() || !record.avoid.empty(), "EPD record without bm or am", line);
    check_moves(record, record.best, "bm");
    check_moves(record, record.avoid, "am");
    for (const Epd_move& move : record.best)
      fuzz::check(epd_solved(record, move.from, move.to) == !in_list(record.avoid, move),
                  "EPD best move judged wrongly", line);
    for (const Epd_move& move : record.avoid)
      fuzz::check(!epd_solved(record, move.from, move.to), "EPD move to avoid solves", line);
  }
  return 0;
}
