// The libFuzzer entry of one target, chosen by name when the program is built
// (KESTRAN_FUZZ_TARGET, e.g. "console").
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Fuzz_target* const target = find_fuzz_target(KESTRAN_FUZZ_TARGET);
  if (target == nullptr) {
    std::fputs("unknown fuzz target " KESTRAN_FUZZ_TARGET "\n", stderr);
    std::abort();
  }
  return target->run_one(data, size);
}
