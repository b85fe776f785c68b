// The match runner's statistics.
#include "tools/match_stats.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Turns a match tally into an Elo difference with a 95% interval and into a sequential test's
// verdict. The Elo estimate uses the counts of single games, while the test uses the five pair
// buckets.
constexpr double Z95 = 1.959963984540054;  // the two-sided 95% quantile of the normal law

std::string signed_text(double value) {
  if (std::isinf(value)) return value > 0 ? "+inf" : "-inf";
  char text[32];
  std::snprintf(text, sizeof text, "%+.1f", value);
  return text;
}

}  // namespace

double Match_tally::score() const {
  const int n = games();
  return n == 0 ? 0.5 : (wins + 0.5 * draws) / n;
}

// Inverts the logistic curve: a score of 0.75 gives about +190.8. The guards also catch interval
// ends that fall outside 0 to 1.
double elo_of_score(double score) {
  if (score <= 0) return -std::numeric_limits<double>::infinity();
  if (score >= 1) return std::numeric_limits<double>::infinity();
  return -400.0 * std::log10(1.0 / score - 1.0);
}

Elo_estimate elo_estimate(const Match_tally& tally) {
  const int n = tally.games();
  const double s = tally.score();
  Elo_estimate estimate{elo_of_score(s), elo_of_score(0), elo_of_score(1)};
  if (n == 0) return {0, estimate.low, estimate.high};
  // Variance of one game's result; dividing by n again below gives that of the mean. With 30 wins,
  // 40 draws and 30 losses it is 0.15, the error 0.076 and the interval about -53 to +53.
  const double variance = (tally.wins * (1 - s) * (1 - s) + tally.draws * (0.5 - s) * (0.5 - s) +
                           tally.losses * s * s) /
                          n;
  const double error = Z95 * std::sqrt(variance / n);
  estimate.low = elo_of_score(s - error);
  estimate.high = elo_of_score(s + error);
  return estimate;
}

std::string elo_text(const Match_tally& tally) {
  const Elo_estimate e = elo_estimate(tally);
  std::string text = "Elo difference: " + signed_text(e.elo);
  // An infinite end has no half-width, so the margin is left out.
  if (!std::isinf(e.low) && !std::isinf(e.high)) {
    char margin[32];
    std::snprintf(margin, sizeof margin, " +/- %.1f", (e.high - e.low) / 2);
    text += margin;
  }
  return text + " (95%: " + signed_text(e.low) + " to " + signed_text(e.high) + ")";
}

double Sprt::lower_bound() const { return std::log(beta / (1 - alpha)); }
double Sprt::upper_bound() const { return std::log((1 - beta) / alpha); }

double Sprt::llr(const Match_tally& tally) const {
  // Each bucket gets a small prior weight, so that a run whose pairs all ended alike still has
  // a spread (and its ratio grows with the pairs rather than being undefined).
  constexpr double PRIOR = 1e-3;
  double n = 0, mean = 0;
  for (int k = 0; k < 5; ++k) {
    const double count = tally.pairs[k] + PRIOR;
    n += count;
    // Bucket k scores k/4 of a pair's points, keeping the mean on the same 0 to 1 scale as s0 and
    // s1.
    mean += count * k / 4.0;
  }
  mean /= n;
  double variance = 0;
  for (int k = 0; k < 5; ++k)
    variance += (tally.pairs[k] + PRIOR) * (k / 4.0 - mean) * (k / 4.0 - mean);
  variance /= n;
  int pairs = 0;
  for (int count : tally.pairs) pairs += count;
  if (pairs == 0 || variance <= 0) return 0;
  const double s0 = 1 / (1 + std::pow(10.0, -elo0 / 400));
  const double s1 = 1 / (1 + std::pow(10.0, -elo1 / 400));
  // Normal approximation: with elo1 above elo0, the ratio is positive once the mean passes the
  // midpoint of s0 and s1.
  return pairs * (s1 - s0) * (2 * mean - s0 - s1) / (2 * variance);
}

// 1 favours elo1, -1 favours elo0, and 0 means neither bound is reached.
int Sprt::decision(const Match_tally& tally) const {
  const double ratio = llr(tally);
  if (ratio >= upper_bound()) return 1;
  if (ratio <= lower_bound()) return -1;
  return 0;
}
