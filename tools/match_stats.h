// The match runner's statistics: the score of the first engine, its Elo difference with the 95%
// interval, and the sequential probability ratio test on pairs of games.
#pragma once
#include <string>

// The results so far, from the first engine's side.
struct Match_tally {
  int wins = 0;
  int losses = 0;
  int draws = 0;
  // Pairs of games from one opening with colours swapped, by the first engine's points in the
  // pair counted in half points: [0] for 0 points, [1] for 1/2, ... [4] for 2.
  int pairs[5] = {0, 0, 0, 0, 0};

  int games() const { return wins + losses + draws; }
  double score() const;  // the fraction of the points, 0.5 with no game
};

// The Elo difference of a score fraction: -400 log10(1/score - 1).
double elo_of_score(double score);

struct Elo_estimate {
  double elo;  // of the score; +-infinity for all won or all lost
  double low;  // the 95% interval, from the games' spread around the score
  double high;
};
Elo_estimate elo_estimate(const Match_tally& tally);

// "Elo difference: +12.3 +/- 20.1 (95%: -7.9 to +32.4)", with "inf" where it is unbounded.
std::string elo_text(const Match_tally& tally);

// The generalised sequential probability ratio test of H0: Elo = elo0 against H1: Elo = elo1
// (logistic Elo), from the pentanomial counts of the pairs: the log-likelihood ratio in the
// normal approximation, N (s1 - s0) (2 m - s0 - s1) / (2 v) with m and v the mean and variance
// of a pair's score per game and s0, s1 the scores of the two Elo values.
struct Sprt {
  double elo0 = 0;
  double elo1 = 0;
  double alpha = 0.05;  // the chance of accepting H1 when H0 holds
  double beta = 0.05;   // the chance of accepting H0 when H1 holds

  double lower_bound() const;  // ln(beta / (1 - alpha)): H0 accepted at or below
  double upper_bound() const;  // ln((1 - beta) / alpha): H1 accepted at or above
  double llr(const Match_tally& tally) const;
  // 1 when H1 is accepted, -1 when H0 is, 0 while undecided.
  int decision(const Match_tally& tally) const;
};
