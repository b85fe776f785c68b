// Exchanges on one square weighed by the attack maps alone (no line is walked): what a capture
// gains, and what a quiet move leaves to be taken.  The search orders and prunes moves by them.
#pragma once
#include <cstdint>

#include "board/board.h"

// A capture's gain (or a promotion's): the victim when it is not defended; otherwise what is
// left after the recapture, and the exchange goes on when the attackers outnumber the defenders.
// Negative: the capture loses material.
int exchange_gain(const Board& board, int16_t from, int16_t to);

// What a quiet move loses by exchange on its target square: the mover, less what recaptures,
// when the opponent attacks the square and takes it with profit.  0 when the square is safe.
int quiet_exchange_loss(const Board& board, int16_t from, int16_t to);
