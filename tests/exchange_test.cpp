// Exchanges weighed by the attack maps: what a capture or promotion gains, and what a quiet move
// leaves to be taken, each against the worth of the pieces the exchange on the square trades.
#include "board/exchange.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace {

using test_support::from_fen;
using test_support::sq;

struct Case {
  const char* what;
  const char* fen;
  const char* from;
  const char* to;
  int value;
};

TEST(Exchange, CaptureGainByTheAttackMaps) {
  const Case cases[] = {
      {"undefended victim", "4k3/8/8/3r4/8/8/8/3RK3 w - - 0 1", "d1", "d5", 500},
      {"even trade", "4k3/8/2p5/3n4/8/4N3/8/4K3 w - - 0 1", "e3", "d5", 0},
      {"dearer piece, defended victim", "4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1", "d5", -800},
      // Two attackers against one defender: the queen is lost for two pawns.
      {"dearer piece, more attackers", "4k3/8/2p5/3p4/8/8/B7/3QK3 w - - 0 1", "d1", "d5", -700},
      {"promotion to a free square", "4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7", "a8", 900},
      {"promotion to a defended square", "1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7", "a8", 0},
      {"en passant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5", "d6", 100},
  };
  for (const Case& c : cases)
    EXPECT_EQ(exchange_gain(from_fen(c.fen), sq(c.from), sq(c.to)), c.value) << c.what;
}

TEST(Exchange, QuietMoveLossByTheAttackMaps) {
  const Case cases[] = {
      {"safe square", "4k3/8/8/8/8/8/8/3QK3 w - - 0 1", "d1", "d4", 0},
      // The queen's own line to the square is no defence of it.
      {"attacked, undefended", "4k3/8/2p5/8/8/8/8/3QK3 w - - 0 1", "d1", "d5", 900},
      {"defended, cheaper attacker", "4k3/8/2p5/8/8/8/B7/3QK3 w - - 0 1", "d1", "d5", 800},
      {"pawn, undefended", "4k3/8/8/3p4/8/8/4P3/4K3 w - - 0 1", "e2", "e4", 100},
      {"pawn, defended by a knight", "4k3/8/8/3p4/8/6N1/4P3/4K3 w - - 0 1", "e2", "e4", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(quiet_exchange_loss(from_fen(c.fen), sq(c.from), sq(c.to)), c.value) << c.what;
}

}  // namespace
