// Running out of memory ends the program with a one-line message and a non-zero status, whatever
// was allocating (here the transposition table at start-up), never with a crash.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/test_support.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;  // the address sanitizer needs far more address space
#else
constexpr bool kSanitized = false;
#endif

struct Limited_run {
  int status = -1;
  std::string error;
};

// Runs the game with its address space limited to `kilobytes`, "9" (Quit) on standard input.
Limited_run run_with_memory_limit(long kilobytes) {
  char error_path[] = "/tmp/kestran-memory-XXXXXX";
  const int error_fd = mkstemp(error_path);
  Limited_run run;
  if (error_fd < 0) return run;
  const pid_t child = fork();
  if (child == 0) {
    int in[2];
    if (pipe(in) != 0) _exit(99);
    if (write(in[1], "9\n", 2) != 2) _exit(99);
    close(in[1]);
    dup2(in[0], 0);
    dup2(error_fd, 2);
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 1);
    if (chdir("/tmp") != 0) _exit(99);  // no opening library there
    rlimit limit{rlim_t(kilobytes) * 1024, rlim_t(kilobytes) * 1024};
    setrlimit(RLIMIT_AS, &limit);
    execl(KESTRAN_BINARY, KESTRAN_BINARY, static_cast<char*>(nullptr));
    _exit(98);
  }
  int status = 0;
  waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (FILE* f = std::fopen(error_path, "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, f)) run.error += buffer;
    std::fclose(f);
  }
  close(error_fd);
  unlink(error_path);
  return run;
}

TEST(OutOfMemory, StartUpWithoutRoomForTheTableEndsWithAMessage) {
  if (kSanitized) GTEST_SKIP() << "address space limits do not apply under the address sanitizer";
  // Find a limit at which the program itself loads but its tables do not fit: somewhere between
  // the few megabytes of the loaded program and the table of 100000 entries.
  bool seen = false;
  for (long kilobytes = 5000; kilobytes <= 12000 && !seen; kilobytes += 500) {
    const Limited_run run = run_with_memory_limit(kilobytes);
    if (run.status == 127) continue;  // the loader itself found no room
    // The program loaded but had no room left to read the library's folder: a limit nearer the
    // program's own size than the table's.
    if (run.status == 3 && run.error == "Out of memory.\n") continue;
    if (run.status == 0) break;  // everything fitted: no smaller limit was tried in vain
    EXPECT_EQ(run.error, test_support::NO_LIBRARY + "Out of memory.\n")
        << "limit " << kilobytes << " KB";
    EXPECT_EQ(run.status, 3) << "limit " << kilobytes << " KB";
    seen = true;
  }
  EXPECT_TRUE(seen) << "no limit made the start-up run out of memory";
}

}  // namespace
