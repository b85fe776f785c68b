// Fitting the strong evaluation's weights to games: positions with their results read into
// samples (each the counts of its terms), the scale of the logistic curve fitted first, then
// gradient descent over every weight on several threads, and the weights file written.
#pragma once
#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "eval/strong_eval.h"

namespace tuner {

// One weight's count in a sample: White's count less Black's.
struct Coefficient {
  uint16_t index;  // the weight (eval/strong_weights.h)
  int16_t count;
};

// A position: where its coefficients lie in the data set, and what the value is fitted to.
struct Sample {
  uint32_t first;   // its first coefficient in Data_set::coefficients
  uint16_t length;  // how many
  uint8_t phase;    // 0..MAX_PHASE
  uint8_t scale;    // the endgame half's scale, 0..NORMAL_SCALE
  float result;     // 1 White won, 0.5 a draw, 0 Black won
  float score;      // the search's value in centipawns, from White's view
  // [side][feature]: the counts of the king danger's units for that side's attack, which enter
  // the value through their square (eval/strong_eval.h) and so are no coefficients.
  uint8_t danger[2][strong::DANGER_FEATURES];
};

struct Data_set {
  std::vector<Sample> samples;
  std::vector<Coefficient> coefficients;
  int64_t lines = 0;    // lines read that were positions
  int64_t refused = 0;  // of them, those that could not be read
  int64_t known = 0;    // of them, those the evaluation knows by rule (left out: no weight acts)
};

// Reads `FEN;RESULT;SCORE` lines (lines starting with '#' and empty ones are skipped) into `data`,
// each through the strong evaluation's trace.  False with `why` when the stream cannot be read.
bool read_samples(std::istream& in, Data_set& data, std::string* why);
// Adds one sample from a trace-free description: the coefficients as given (tests use this).
void add_sample(Data_set& data, const std::vector<Coefficient>& coefficients, int phase, int scale,
                double result, double score);

// The weights being fitted, as doubles: [index][0 middlegame, 1 endgame].
using Parameters = std::vector<std::array<double, 2>>;
Parameters parameters_of(const strong::Weights& w);
// Rounded into a record.
strong::Weights weights_of(const Parameters& p);

// The model's value of a sample from White's view.
double sample_value(const Data_set& data, const Sample& s, const Parameters& p);

struct Settings {
  double lambda = 1.0;  // weight of the result in the target; the rest is the search's value
  double rate = 1.0;    // Adam's step size, in centipawns
  int epochs = 500;
  int threads = 1;
  uint64_t seed = 1;       // chooses the held-out samples
  double held_out = 0.05;  // share of samples kept out of the fit to watch over-fitting
};

// The mean squared error of the targets for scale constant `k` (value / 400 * k in the logistic
// curve), over the samples `chosen` (every sample when empty).
double loss(const Data_set& data, const Parameters& p, double k, const Settings& settings,
            const std::vector<uint32_t>& chosen);
// The constant k that gives the least loss for the given weights.
double fit_scale(const Data_set& data, const Parameters& p, const Settings& settings);

// One line per epoch (epoch, training loss, held-out loss) for a progress report.
using Epoch_report = void (*)(int epoch, double training, double held_out, void* context);

// Gradient descent (Adam) of every weight from `p`, for the given scale constant.  The same
// data, settings and seed give the same result whatever the thread count.
Parameters descend(const Data_set& data, Parameters p, double k, const Settings& settings,
                   Epoch_report report, void* context);

// The weights file (eval/strong_weights.cpp) for these weights; `source` says in a comment line
// what they were fitted to.
std::string weights_file(const strong::Weights& w, const std::string& source);

}  // namespace tuner
