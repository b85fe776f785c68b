// The match runner's game position: a Board with the counters and repetition records that the
// rules need, moves taken in UCI's text or in SAN (under-promotions included, which the Board
// itself does not make), and the ends the rules give a game.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"

// How the rules end a game at a position, if they do.
enum class Rules_end { none, checkmate, stalemate, fifty_moves, repetition, insufficient_material };

struct Match_position {
  Board board;                     // the position now
  int halfmove_clock = 0;          // half-moves since the last capture or pawn move
  int move_number = 1;             // number of the full move about to be played
  std::string start_fen;           // the position the game began from
  bool from_start = true;          // start_fen is the initial position
  std::vector<std::string> moves;  // every move played from start_fen, in UCI's text
  std::vector<std::string> keys;   // the repetition key of every position so far, oldest first
};

// The initial position, or the one a FEN of four to six fields gives (missing counters 0 and 1).
// False, with a reason, for a FEN the reader refuses or a position with no king in place.
bool set_match_position(Match_position* position, const std::string& fen, std::string* why);

// Plays a move written in UCI's text ("e2e4", "e7e8n", castling as the king's two-square move).
// False, with the position untouched and a reason, for a text that is no move, a move that is
// not legal, or a promotion that names no piece (or a piece where nothing promotes).  *san (if
// given) receives the move in SAN.
bool play_uci_text(Match_position* position, const std::string& text, std::string* san,
                   std::string* why);
// Plays a move written in SAN, for openings read from PGN; *uci (if given) receives its UCI text.
bool play_san_text(Match_position* position, const std::string& text, std::string* uci,
                   std::string* why);

// Whether the rules end the game at the position now: mate or stalemate, the fifty-move rule,
// a third occurrence of the position, or material with which neither side can mate.
Rules_end rules_end(Match_position& position);

// The position command for an engine: "position startpos|fen F [moves ...]".
std::string uci_position_command(const Match_position& position);
