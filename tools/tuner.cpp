// The tuner: samples from positions, the logistic scale, Adam over every weight, and the weights
// file.  Gradients are summed per fixed block of samples and the blocks added in order, so that
// the thread count does not change a single bit of the result.
#include "tools/tuner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <istream>
#include <thread>

#include "eval/strong_eval.h"
#include "movegen/fen.h"

namespace tuner {

namespace {

// Also the most threads for_blocks will start. Changing it moves the block borders and so the
// rounding of the sums.
constexpr int BLOCKS = 64;  // gradient blocks: fixed, whatever the thread count
// The DANGER_FEATURES weights from here on enter the value through a square, so they are kept out
// of the linear coefficients and handled apart.
constexpr int DANGER_FIRST = KESTRAN_WEIGHT_INDEX(king_danger, 0);

// A side's king-danger units in a sample, one half: what the square is taken of.
double danger_units(const Sample& s, const Parameters& p, int side, int half) {
  double units = 0;
  for (int f = 0; f < strong::DANGER_FEATURES; ++f)
    units += s.danger[side][f] * p[size_t(DANGER_FIRST + f)][size_t(half)];
  // Without the lower limit, negative units would turn into danger when squared.
  return std::clamp(units, 0.0, double(strong::DANGER_MOST));
}

double sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

// The target of a sample: its result, blended with the search's value when lambda < 1.
double target_of(const Sample& s, double k, double lambda) {
  // With lambda 0.75, a result of 1 and a score of 0, the target is 0.75 * 1 + 0.25 * 0.5 = 0.875.
  // At lambda 1 the score plays no part.
  if (lambda >= 1.0) return s.result;
  return lambda * s.result + (1.0 - lambda) * sigmoid(k * s.score / 400.0);
}

// Whether sample `i` is held out of the fit, chosen by a hash of the seed and the index.
bool held_out(uint64_t seed, size_t i, double share) {
  // The choice rests only on the seed and the sample's index, so the same files in the same order
  // are split alike in each run.
  uint64_t x = seed * 0x9E3779B97F4A7C15u + i;
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDu;
  x ^= x >> 33;
  // The top 53 bits fit a double exactly and give a fraction in [0, 1): a share of 0 holds out
  // nothing, a share of 1 everything.
  return double(x >> 11) / double(uint64_t(1) << 53) < share;
}

// Runs `work(block)` for every block on `threads` threads.
template <class Work>
void for_blocks(int threads, Work work) {
  // Thread t takes blocks t, t + count, and so on: with 3 threads the first does 0, 3, ... 63. No
  // lock is used, so work must write only to storage belonging to its block.
  std::vector<std::thread> pool;
  const int count = std::clamp(threads, 1, BLOCKS);
  for (int t = 0; t < count; ++t)
    pool.emplace_back([&, t] {
      for (int b = t; b < BLOCKS; b += count) work(b);
    });
  // The threads hold references to work and count, so they must end before this returns; the
  // caller may then read what the blocks wrote.
  for (std::thread& th : pool) th.join();
}

}  // namespace

// Coefficients of all samples lie in one vector, and a sample keeps its offset and length there,
// which stay valid when the vector grows. The offset must be taken before the insertion. Danger
// counts start at zero; read_samples fills them in afterwards.
void add_sample(Data_set& data, const std::vector<Coefficient>& coefficients, int phase, int scale,
                double result, double score) {
  Sample s;
  s.first = uint32_t(data.coefficients.size());
  s.length = uint16_t(coefficients.size());
  s.phase = uint8_t(phase);
  s.scale = uint8_t(scale);
  s.result = float(result);
  s.score = float(score);
  std::fill(&s.danger[0][0], &s.danger[0][0] + 2 * strong::DANGER_FEATURES, uint8_t(0));
  data.coefficients.insert(data.coefficients.end(), coefficients.begin(), coefficients.end());
  data.samples.push_back(s);
}

// A malformed line is counted in refused and skipped; only a failure of the stream itself returns
// false, and the samples read before it stay in data.
bool read_samples(std::istream& in, Data_set& data, std::string* why) {
  std::string line;
  strong::Trace trace;
  std::vector<Coefficient> coefficients;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    ++data.lines;
    const size_t a = line.find(';');
    const size_t b = a == std::string::npos ? a : line.find(';', a + 1);
    Board board;
    if (b == std::string::npos || !read_fen(line.substr(0, a).c_str(), board)) {
      ++data.refused;
      continue;
    }
    char* end = nullptr;
    const double result = std::strtod(line.c_str() + a + 1, &end);
    char* score_end = nullptr;
    const double score = std::strtod(line.c_str() + b + 1, &score_end);
    // The result must end exactly at the second semicolon, so "1/2" is refused. The score needs
    // only to begin with a number; what follows it, such as a CR, is ignored.
    if (end != line.c_str() + b || !(result == 0 || result == 0.5 || result == 1) ||
        score_end == line.c_str() + b + 1) {
      ++data.refused;
      continue;
    }
    // Called for the trace alone: the feature counts of each side, the phase and the scale.
    strong::evaluate(board, trace);
    if (trace.known) {
      ++data.known;
      continue;
    }
    coefficients.clear();
    for (int i = 0; i < strong::WEIGHT_COUNT; ++i) {
      if (i >= DANGER_FIRST && i < DANGER_FIRST + strong::DANGER_FEATURES) continue;
      // Only the difference matters to a linear term: counts of 3 and 1 store 2, and equal counts
      // store nothing, which keeps the list short.
      const int n = trace.count[i][WHITE] - trace.count[i][BLACK];
      if (n != 0) coefficients.push_back({uint16_t(i), int16_t(n)});
    }
    add_sample(data, coefficients, trace.phase, trace.scale, result, score);
    // Danger is kept for each side because squares do not cancel like linear terms: units of 3 and
    // 2 give 9 - 4 = 5, not 1.
    for (int side = 0; side < 2; ++side)
      for (int f = 0; f < strong::DANGER_FEATURES; ++f)
        data.samples.back().danger[side][f] =
            uint8_t(std::clamp<int>(trace.count[DANGER_FIRST + f][side], 0, 255));
  }
  // getline stops at the end of the data and on a read error alike; bad() tells them apart.
  if (in.bad()) {
    if (why) *why = "the data could not be read";
    return false;
  }
  return true;
}

// Doubles let steps far smaller than a centipawn add up over the epochs; weights_of rounds them at
// the end.
Parameters parameters_of(const strong::Weights& w) {
  Parameters p(static_cast<size_t>(strong::WEIGHT_COUNT));
  for (int i = 0; i < strong::WEIGHT_COUNT; ++i)
    p[size_t(i)] = {double(strong::mg_of(strong::weight_at(w, i))),
                    double(strong::eg_of(strong::weight_at(w, i)))};
  return p;
}

// The inverse of parameters_of. It writes the structure as a flat array, so Weights must consist
// of WEIGHT_COUNT Scores in index order and nothing else.
strong::Weights weights_of(const Parameters& p) {
  strong::Weights w{};
  strong::Score* flat = reinterpret_cast<strong::Score*>(&w);
  for (int i = 0; i < strong::WEIGHT_COUNT; ++i) {
    // A weight holds 16 bits a half: a fit beyond them is kept at the nearest it can hold.
    auto half = [&](int h) {
      // Halves round away from zero: 12.5 becomes 13 and -12.5 becomes -13.
      return int(std::clamp(std::lround(p[size_t(i)][size_t(h)]), -32767L, 32767L));
    };
    flat[i] = strong::S(half(0), half(1));
  }
  return w;
}

// Recomputes the evaluation from the stored counts, without a board, for whatever weights are
// being tried. The value is White's minus Black's, so a higher one predicts a result nearer 1.
double sample_value(const Data_set& data, const Sample& s, const Parameters& p) {
  double mg = 0, eg = 0;
  for (uint32_t j = s.first; j < s.first + s.length; ++j) {
    const Coefficient& c = data.coefficients[j];
    mg += c.count * p[c.index][0];
    eg += c.count * p[c.index][1];
  }
  double danger[2];
  for (int half = 0; half < 2; ++half) {
    const double w = danger_units(s, p, WHITE, half), b = danger_units(s, p, BLACK, half);
    // Whole centipawns, rounded down as the evaluation rounds them.
    danger[half] =
        std::floor(w * w / strong::DANGER_DIVISOR) - std::floor(b * b / strong::DANGER_DIVISOR);
  }
  return strong::blend(mg + danger[0], eg + danger[1], s.phase, s.scale);
}

// The mean squared error between target and prediction. An empty chosen means every sample, not
// none, so a caller with an empty subset must not ask.
double loss(const Data_set& data, const Parameters& p, double k, const Settings& settings,
            const std::vector<uint32_t>& chosen) {
  const size_t n = chosen.empty() ? data.samples.size() : chosen.size();
  if (n == 0) return 0;
  std::vector<double> sums(BLOCKS, 0.0);
  for_blocks(settings.threads, [&](int block) {
    // The ranges join without gaps: for n = 100, block 0 is [0, 1), block 1 is [1, 3) and block 63
    // ends at 100. Below 64 samples some blocks are empty.
    const size_t from = n * size_t(block) / BLOCKS, to = n * size_t(block + 1) / BLOCKS;
    double sum = 0;
    for (size_t i = from; i < to; ++i) {
      const Sample& s = data.samples[chosen.empty() ? i : chosen[i]];
      const double e =
          target_of(s, k, settings.lambda) - sigmoid(k * sample_value(data, s, p) / 400);
      sum += e * e;
    }
    sums[size_t(block)] = sum;
  });
  double total = 0;
  for (double s : sums) total += s;
  return total / double(n);
}

double fit_scale(const Data_set& data, const Parameters& p, const Settings& settings) {
  // A golden-section search: the loss has one minimum in k for these ranges.
  double lo = 0.05, hi = 10.0;
  // With g about 0.618, g * g = 1 - g, so one inner point serves again in the narrowed interval
  // and each step costs a single pass over the data. The first points are about 3.85 and 6.20.
  const double g = (std::sqrt(5.0) - 1) / 2;
  double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
  double fa = loss(data, p, a, settings, {}), fb = loss(data, p, b, settings, {});
  // Each step keeps 0.618 of the interval, so 40 steps bring 9.95 down to about 4e-8.
  for (int i = 0; i < 40; ++i) {
    // A lower loss at a puts the minimum below b: the upper end moves to b, and a with its loss
    // becomes the new b.
    if (fa < fb) {
      hi = b;
      b = a;
      fb = fa;
      a = hi - g * (hi - lo);
      fa = loss(data, p, a, settings, {});
    } else {
      lo = a;
      a = b;
      fa = fb;
      b = lo + g * (hi - lo);
      fb = loss(data, p, b, settings, {});
    }
  }
  return (lo + hi) / 2;
}

// Each epoch makes one step from the gradient over the whole training set. p is the function's own
// copy, and the result is that of the last epoch, whatever the held-out loss did.
Parameters descend(const Data_set& data, Parameters p, double k, const Settings& settings,
                   Epoch_report report, void* context) {
  // 1. The held-out samples, by the seed; the rest are fitted.
  std::vector<uint32_t> training, kept;
  for (size_t i = 0; i < data.samples.size(); ++i)
    (held_out(settings.seed, i, settings.held_out) ? kept : training).push_back(uint32_t(i));
  if (training.empty()) return p;

  // 2. Adam's moments for every parameter.
  const size_t count = p.size();
  std::vector<std::array<double, 2>> m(count, {0, 0}), v(count, {0, 0});
  // Allocated once and reused, so each block must clear its own part at the start of an epoch.
  std::vector<std::vector<std::array<double, 2>>> block_gradient(
      BLOCKS, std::vector<std::array<double, 2>>(count, {0, 0}));
  const double beta1 = 0.9, beta2 = 0.999, epsilon = 1e-8;
  for (int epoch = 1; epoch <= settings.epochs; ++epoch) {
    // 3. The gradient of the mean squared error, block by block.
    const size_t n = training.size();
    for_blocks(settings.threads, [&](int block) {
      std::vector<std::array<double, 2>>& g = block_gradient[size_t(block)];
      std::fill(g.begin(), g.end(), std::array<double, 2>{0, 0});
      const size_t from = n * size_t(block) / BLOCKS, to = n * size_t(block + 1) / BLOCKS;
      for (size_t i = from; i < to; ++i) {
        const Sample& s = data.samples[training[i]];
        const double value = sample_value(data, s, p);
        const double q = sigmoid(k * value / 400);
        // The derivative of (target - q)^2 by the value; the target does not depend on the
        // weights. With k = 1, value 0 and target 1 it is -2 * 0.5 * 0.25 / 400 = -0.000625:
        // raising the value lowers the loss.
        const double d = -2 * (target_of(s, k, settings.lambda) - q) * q * (1 - q) * k / 400;
        // These factors have to be the derivatives of strong::blend, so a change there needs one
        // here. The middlegame half is scaled down only below a quarter of NORMAL_SCALE, the
        // endgame half by every scale.
        const double mg_scale = s.scale < strong::NORMAL_SCALE / 4 ? s.scale : strong::NORMAL_SCALE;
        const double dmg = d * mg_scale / strong::NORMAL_SCALE * s.phase / strong::MAX_PHASE;
        const double deg =
            d * s.scale / strong::NORMAL_SCALE * (strong::MAX_PHASE - s.phase) / strong::MAX_PHASE;
        for (uint32_t j = s.first; j < s.first + s.length; ++j) {
          const Coefficient& c = data.coefficients[j];
          g[c.index][0] += c.count * dmg;
          g[c.index][1] += c.count * deg;
        }
        // The king danger: d(units^2 / divisor) = 2 units / divisor per unit, within the
        // clamp (outside it the value does not move).
        for (int side = 0; side < 2; ++side)
          for (int half = 0; half < 2; ++half) {
            // The slope is that of the unrounded square. The floor in sample_value is flat between
            // whole numbers and would give no direction to follow.
            const double units = danger_units(s, p, side, half);
            if (units <= 0 || units >= strong::DANGER_MOST) continue;
            // Black's danger is subtracted in the value, hence the opposite sign.
            const double slope =
                (side == WHITE ? 2 : -2) * units / strong::DANGER_DIVISOR * (half == 0 ? dmg : deg);
            for (int f = 0; f < strong::DANGER_FEATURES; ++f)
              if (s.danger[side][f])
                g[size_t(DANGER_FIRST + f)][size_t(half)] += s.danger[side][f] * slope;
          }
      }
    });
    // 4. Adam's step, the blocks added in order.
    const double correction1 = 1 - std::pow(beta1, epoch), correction2 = 1 - std::pow(beta2, epoch);
    for (size_t i = 0; i < count; ++i)
      for (int h = 0; h < 2; ++h) {
        double g = 0;
        for (int b = 0; b < BLOCKS; ++b) g += block_gradient[size_t(b)][i][size_t(h)];
        // The mean, to match what loss() measures.
        g /= double(n);
        m[i][size_t(h)] = beta1 * m[i][size_t(h)] + (1 - beta1) * g;
        v[i][size_t(h)] = beta2 * v[i][size_t(h)] + (1 - beta2) * g * g;
        // The moments start at zero and are too small at first; the corrections undo that. At
        // epoch 1 they are 0.1 and 0.001, giving back g and g * g, so the first step is about the
        // rate whatever the gradient's size. epsilon prevents a division by zero for a weight no
        // sample touches.
        const double step = settings.rate * (m[i][size_t(h)] / correction1) /
                            (std::sqrt(v[i][size_t(h)] / correction2) + epsilon);
        p[i][size_t(h)] -= step;
      }
    // Both losses are taken after the step. The test for an empty kept is needed because loss()
    // would take it as all samples.
    if (report != nullptr)
      report(epoch, loss(data, p, k, settings, training),
             kept.empty() ? 0 : loss(data, p, k, settings, kept), context);
  }
  return p;
}

// source goes into a line comment of the generated C++, so it must not contain a line break.
std::string weights_file(const strong::Weights& w, const std::string& source) {
  std::string out;
  out +=
      "// The strong evaluation's weights, S(middlegame, endgame) in centipawns, a block a term\n";
  out += "// in the order of eval/strong_weights.h.  Written by kestran-tune (see the README).\n";
  out += "// " + source + "\n";
  out += "#include \"eval/strong_weights.h\"\n\nnamespace strong {\n\n// clang-format off\n";
  out += "const Weights weights = {\n";
  char cell[32];
  // The designated initialisers written here must follow the declaration order of Weights, so
  // strong::terms must list the terms in that order. A member it left out would become zero.
  for (const strong::Term_info& t : strong::terms) {
    out += std::string("    // ") + t.what + "\n";
    std::vector<std::string> cells;
    for (int k = 0; k < t.count; ++k) {
      const strong::Score s = strong::weight_at(w, t.first + k);
      // The fixed width lines the columns up, as in "S(   12,    -7)".
      std::snprintf(cell, sizeof cell, "S(%5d, %5d)", strong::mg_of(s), strong::eg_of(s));
      cells.push_back(cell);
    }
    auto joined = [&](int from, int to) {
      std::string line;
      for (int k = from; k < to; ++k) line += (k > from ? ", " : "") + cells[size_t(k)];
      return line;
    };
    if (t.count <= t.row) {
      out += std::string("    .") + t.name + " = {" + joined(0, t.count) + "},\n";
    } else {
      out += std::string("    .") + t.name + " = {\n";
      // A term of 10 weights with a row of 8 gives lines of 8 and 2; min stops the last one at the
      // end.
      for (int k = 0; k < t.count; k += t.row)
        out += "        " + joined(k, std::min(t.count, k + t.row)) + ",\n";
      out += "    },\n";
    }
  }
  out += "};\n// clang-format on\n\n}  // namespace strong\n";
  return out;
}

}  // namespace tuner
