// kestran-tune: fits the strong evaluation's weights to positions of games and writes the weights
// file.  kestran-tune [options] DATA...  (see usage() below and the README).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "eval/strong_weights.h"
#include "tools/tuner.h"

namespace {

// Printed on standard error for help and for mistakes alike; main chooses the status, 0 after
// --help and 2 otherwise.
void usage() {
  std::fprintf(stderr,
               "usage: kestran-tune [--out FILE] [--epochs N] [--threads T] [--lambda L] "
               "[--rate R] [--seed S] DATA...\n"
               "  fits the strong evaluation's weights to FEN;RESULT;SCORE lines and writes the\n"
               "  weights file (default eval/strong_weights.cpp)\n");
}

// The whole text must be one number: end == text means nothing was read, and a leftover character,
// as in "12x", refuses it. NaN fails the comparisons. value is overwritten even when the answer is
// false.
bool number(const char* text, double low, double high, double& value) {
  char* end = nullptr;
  value = std::strtod(text, &end);
  return end != text && *end == '\0' && value >= low && value <= high;
}

// descend calls this after each epoch. The flush lets progress be followed through a pipe, and
// held_out is 0 when no sample was held out.
void report(int epoch, double training, double held_out, void*) {
  std::printf("epoch %d loss %.7f held-out %.7f\n", epoch, training, held_out);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  tuner::Settings settings;
  // hardware_concurrency may answer 0 when the count is unknown.
  settings.threads = int(std::max(1u, std::thread::hardware_concurrency()));
  std::string out = "eval/strong_weights.cpp";
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    double value = 0;
    // Takes the argument after the current one into value and moves i past it, or ends the
    // program. The whole-number options then drop the fraction, so "--epochs 2.7" runs 2.
    auto option = [&](double low, double high) {
      if (i + 1 >= argc || !number(argv[i + 1], low, high, value)) {
        std::fprintf(stderr, "kestran-tune: %s needs a number from %g to %g\n", word.c_str(), low,
                     high);
        std::exit(2);
      }
      ++i;
    };
    if (word == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else if (word == "--epochs") {
      option(1, 100000);
      settings.epochs = int(value);
    } else if (word == "--threads") {
      option(1, 1024);
      settings.threads = int(value);
    } else if (word == "--lambda") {
      option(0, 1);
      settings.lambda = value;
    } else if (word == "--rate") {
      option(1e-6, 1000);
      settings.rate = value;
    } else if (word == "--seed") {
      option(0, 1e18);
      settings.seed = uint64_t(value);
    } else if (word == "-h" || word == "--help") {
      usage();
      return 0;
    } else if (!word.empty() && word[0] == '-') {
      std::fprintf(stderr, "kestran-tune: unknown option %s\n", word.c_str());
      usage();
      return 2;
    } else {
      files.push_back(word);
    }
  }
  if (files.empty()) {
    usage();
    return 2;
  }

  // 1. The samples.
  tuner::Data_set data;
  for (const std::string& name : files) {
    std::ifstream in(name);
    std::string why;
    // All files add to one data set. why is still empty if the stream did not open, because
    // read_samples sets it whenever it fails.
    if (!in || !tuner::read_samples(in, data, &why)) {
      std::fprintf(stderr, "kestran-tune: %s: %s\n", name.c_str(),
                   why.empty() ? "cannot be opened" : why.c_str());
      return 2;
    }
  }
  std::printf("positions %lld, refused %lld, known by rule %lld, samples %zu\n",
              static_cast<long long>(data.lines), static_cast<long long>(data.refused),
              static_cast<long long>(data.known), data.samples.size());
  // Without this stop descend would hand the starting weights straight back and the output file
  // would be rewritten with them.
  if (data.samples.empty()) {
    std::fprintf(stderr, "kestran-tune: no positions to fit\n");
    return 2;
  }

  // 2. The scale constant for the weights in force, then every weight.
  const auto start = std::chrono::steady_clock::now();
  tuner::Parameters p = tuner::parameters_of(strong::weights);
  // k is fitted once and then held fixed: if it moved with the weights, doubling them and halving
  // k would predict nearly the same results, leaving their size undetermined.
  const double k = tuner::fit_scale(data, p, settings);
  std::printf("scale constant %.5f, loss %.7f\n", k, tuner::loss(data, p, k, settings, {}));
  p = tuner::descend(data, p, k, settings, report, nullptr);

  // 3. The weights file.
  std::ofstream file(out);
  file << tuner::weights_file(tuner::weights_of(p),
                              "Fitted to " + std::to_string(data.samples.size()) + " positions, " +
                                  std::to_string(settings.epochs) + " epochs, lambda " +
                                  std::to_string(settings.lambda) + ".");
  // Closing writes out what is still buffered, so a full disk shows in the test below. A failed
  // opening also leaves the stream failed, so one test covers both.
  file.close();
  if (!file) {
    std::fprintf(stderr, "kestran-tune: %s cannot be written\n", out.c_str());
    return 2;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("weights written to %s (%.1f s)\n", out.c_str(), seconds);
  return 0;
}
