// A program for the worker pool's exit tests; its exit status tells the test what happened.
//   stuck: a run whose two shares never end holds the caller's thread and one helper; the
//          program then leaves main, and must end even though that helper never comes back.
//   fork:  after a run has started the helpers, a forked child runs shares (it has none of
//          the helpers) and leaves through exit(); the parent returns the child's status.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "base/WorkerPool.h"

#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer's check at exit locks the allocator, whose lock a thread of the parent may have
// held at the fork: a forked child of a threaded program would hang in it. This program tests
// the pool's exit, not leaks.
extern "C" int __lsan_is_turned_off() {
  return 1;
}
#endif

namespace {

int Stuck() {
  std::atomic<int> started{0};
  std::atomic<bool> never{false};
  std::thread([&started, &never] {
    auto work = [&started, &never](int, int) {
      ++started;
      never.wait(false);
    };
    base::RunShares(work, 2, 2);
  }).detach();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (started < 2 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return started == 2 ? 0 : 3;  // 3: the helper never took the second share
}

bool EveryShareOnce(int shares) {
  std::atomic<int> runs[64] = {};
  auto work = [&runs](int share, int) { ++runs[share]; };
  base::RunShares(work, shares, shares);
  for (int i = 0; i < shares; ++i)
    if (runs[i] != 1) return false;
  return true;
}

int Fork() {
  if (!EveryShareOnce(8)) return 4;
  const pid_t child = fork();
  if (child == 0) {
    alarm(20);  // a run waiting for the parent's helpers would never end
    std::exit(EveryShareOnce(8) && EveryShareOnce(64) ? 0 : 5);
  }
  if (child < 0) return 6;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return 6;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 7;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "stuck") == 0) return Stuck();
  if (argc == 2 && std::strcmp(argv[1], "fork") == 0) return Fork();
  return 2;
}
