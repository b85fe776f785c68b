// The tuner: weights recovered from a synthetic data set made with known ones, the same result
// whatever the thread count, samples read from data lines through the evaluation's trace, and
// the weights file it writes read back as the weights it was given.
#include "tools/tuner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

#include "eval/strong_eval.h"
#include "movegen/fen.h"

namespace {

// Samples whose targets are the logistic curve of a value made with `truth` on random counts of
// the first `used` weights.
tuner::Data_set synthetic(const tuner::Parameters& truth, int used, int count, double k) {
  tuner::Data_set data;
  std::mt19937 random(7);
  std::uniform_int_distribution<int> weight(0, used - 1), times(-2, 2), phase(0, 24);
  for (int i = 0; i < count; ++i) {
    std::vector<tuner::Coefficient> cs;
    std::vector<int> seen(size_t(used), 0);
    for (int j = 0; j < 6; ++j) {
      const int w = weight(random);
      const int n = times(random);
      if (n == 0 || seen[size_t(w)]) continue;
      seen[size_t(w)] = 1;
      cs.push_back({uint16_t(w), int16_t(n)});
    }
    const int ph = phase(random);
    tuner::add_sample(data, cs, ph, strong::NORMAL_SCALE, 0.5, 0);
    const double value = tuner::sample_value(data, data.samples.back(), truth);
    // The search's value is the truth; the result a draw, so that only lambda 0 matters.
    data.samples.back().score = float(value);
    (void)k;
  }
  return data;
}

TEST(Tuner, RecoversKnownWeightsFromSyntheticData) {
  const int used = 12;
  tuner::Parameters truth(size_t(strong::WEIGHT_COUNT), {0, 0});
  for (int i = 0; i < used; ++i) truth[size_t(i)] = {20.0 * (i - 5), 15.0 * (7 - i)};
  const double k = 1.0;
  tuner::Data_set data = synthetic(truth, used, 6000, k);
  tuner::Settings settings;
  settings.lambda = 0;  // fit the search's value alone
  settings.epochs = 1500;
  settings.rate = 2;
  settings.threads = 4;
  settings.held_out = 0;
  const tuner::Parameters start(size_t(strong::WEIGHT_COUNT), {0, 0});
  const tuner::Parameters fitted = tuner::descend(data, start, k, settings, nullptr, nullptr);
  for (int i = 0; i < used; ++i)
    for (int h = 0; h < 2; ++h)
      EXPECT_NEAR(fitted[size_t(i)][size_t(h)], truth[size_t(i)][size_t(h)], 3.0)
          << "weight " << i << (h ? " endgame" : " middlegame");
  EXPECT_LT(tuner::loss(data, fitted, k, settings, {}), 1e-5);

  // The same data and settings with another thread count give the same weights to the bit.
  settings.threads = 1;
  settings.epochs = 50;
  const tuner::Parameters one = tuner::descend(data, start, k, settings, nullptr, nullptr);
  settings.threads = 7;
  const tuner::Parameters seven = tuner::descend(data, start, k, settings, nullptr, nullptr);
  EXPECT_EQ(one, seven);
}

// The king danger enters through the square of its units: the gradient through that square
// finds units it was not given, from a start where every attack counts a little.
TEST(Tuner, RecoversTheKingDangerUnitsThroughTheirSquare) {
  const int first = KESTRAN_WEIGHT_INDEX(king_danger, 0);
  tuner::Parameters truth(size_t(strong::WEIGHT_COUNT), {0, 0});
  const double units[strong::DANGER_FEATURES] = {-60, 40, 35, 45, 80, 12, 10,   14,
                                                 20,  50, 30, 45, 60, 25, -150, 30};
  for (int f = 0; f < strong::DANGER_FEATURES; ++f)
    truth[size_t(first + f)] = {units[f], units[f] / 2};
  tuner::Data_set data;
  std::mt19937 random(11);
  std::uniform_int_distribution<int> few(0, 3), phase(0, 24), coin(0, 5);
  for (int i = 0; i < 8000; ++i) {
    tuner::add_sample(data, {}, phase(random), strong::NORMAL_SCALE, 0.5, 0);
    tuner::Sample& s = data.samples.back();
    for (int side = 0; side < 2; ++side) {
      s.danger[side][strong::DANGER_ALWAYS] = 1;
      for (int f = strong::DANGER_ATTACKERS; f < strong::DANGER_FEATURES; ++f)
        s.danger[side][f] = uint8_t(few(random));
      s.danger[side][strong::DANGER_NO_QUEEN] = coin(random) == 0;
    }
    s.score = float(tuner::sample_value(data, s, truth));
  }
  tuner::Settings settings;
  settings.lambda = 0;
  settings.epochs = 3000;
  settings.rate = 2;
  settings.threads = 4;
  settings.held_out = 0;
  tuner::Parameters start(size_t(strong::WEIGHT_COUNT), {0, 0});
  for (int f = 1; f < strong::DANGER_FEATURES; ++f) start[size_t(first + f)] = {15, 15};
  const tuner::Parameters fitted = tuner::descend(data, start, 1.0, settings, nullptr, nullptr);
  for (int f = 0; f < strong::DANGER_FEATURES; ++f)
    for (int h = 0; h < 2; ++h)
      EXPECT_NEAR(fitted[size_t(first + f)][size_t(h)], truth[size_t(first + f)][size_t(h)],
                  h == 0 ? 4.0 : 8.0)
          << "feature " << f << (h ? " endgame" : " middlegame");
}

TEST(Tuner, ReadsDataLinesThroughTheTraceAndWritesTheWeightsItWasGiven) {
  std::istringstream in(
      "# a comment\n"
      "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1;0.5;-12\n"
      "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4;1;250\n"
      "not a position;1;0\n"
      "8/8/8/4k3/8/8/8/KQ6 w - - 0 1;1;3000\n"
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1;2;0\n");
  tuner::Data_set data;
  ASSERT_TRUE(tuner::read_samples(in, data, nullptr));
  EXPECT_EQ(data.lines, 5);
  EXPECT_EQ(data.refused, 2);  // no FEN, and a result that is none
  EXPECT_EQ(data.known, 1);    // the queen against a lone king
  ASSERT_EQ(data.samples.size(), 2u);
  EXPECT_EQ(data.samples[1].result, 1.0f);
  EXPECT_EQ(data.samples[1].score, 250.0f);
  // The model of each sample with the weights in force is the evaluation from White's view.
  const tuner::Parameters p = tuner::parameters_of(strong::weights);
  const char* fens[2] = {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
                         "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4"};
  for (int i = 0; i < 2; ++i) {
    Board board;
    ASSERT_TRUE(read_fen(fens[i], board));
    const int value = strong::evaluate(board);
    EXPECT_EQ(tuner::sample_value(data, data.samples[size_t(i)], p),
              board.side_to_move == WHITE ? value : -value)
        << fens[i];
  }

  // The weights file holds every weight as given, a term a block.
  const std::string file = tuner::weights_file(strong::weights, "test");
  for (const strong::Term_info& t : strong::terms)
    EXPECT_NE(file.find(std::string(".") + t.name + " = {"), std::string::npos) << t.name;
  EXPECT_EQ(tuner::weights_of(p).material[1], strong::weights.material[1]);
}

}  // namespace
