// The fuzz targets' seed inputs and every fault input the fuzzers found, replayed through the same
// entry functions as the fuzzers call: each must run without a fault (a failed check aborts the
// test program, a sanitizer build reports the rest).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/targets.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// The files of fuzz/<kind>/<target>, in name order (none when the folder does not exist).
std::vector<fs::path> inputs(const char* kind, const char* target) {
  std::vector<fs::path> files;
  const fs::path dir = fs::path(KESTRAN_SOURCE_DIR) / "fuzz" / kind / target;
  if (fs::is_directory(dir))
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

void replay(const Fuzz_target& target, const char* kind) {
  for (const fs::path& path : inputs(kind, target.name)) {
    SCOPED_TRACE(path.string());
    const std::string bytes = test_support::read_file(path.string());
    target.run_one(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
}

class FuzzInputs : public ::testing::TestWithParam<const Fuzz_target*> {};

TEST_P(FuzzInputs, SeedsRunWithoutFault) { replay(*GetParam(), "corpus"); }

TEST_P(FuzzInputs, FoundFaultsStayMended) { replay(*GetParam(), "regressions"); }

TEST(FuzzInputs, EveryTargetHasSeeds) {
  for (const Fuzz_target* target = fuzz_targets; target->name != nullptr; ++target)
    EXPECT_FALSE(inputs("corpus", target->name).empty()) << target->name;
}

std::vector<const Fuzz_target*> all_targets() {
  std::vector<const Fuzz_target*> targets;
  for (const Fuzz_target* target = fuzz_targets; target->name != nullptr; ++target)
    targets.push_back(target);
  return targets;
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzInputs, ::testing::ValuesIn(all_targets()),
                         [](const auto& info) { return std::string(info.param->name); });

}  // namespace
