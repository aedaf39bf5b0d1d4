#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/WorkerPool.h"

namespace {

// Runs shares of a job that counts how often each share ran; true when each ran exactly once.
bool EachShareOnce(int shares, int threads) {
  std::vector<std::atomic<int>> runs(static_cast<size_t>(shares));
  std::atomic<int> wrongCount{0};
  auto work = [&](int share, int count) {
    if (count != shares) ++wrongCount;
    ++runs[static_cast<size_t>(share)];
  };
  base::RunShares(work, shares, threads);
  for (auto& r : runs)
    if (r != 1) return false;
  return wrongCount == 0;
}

TEST(WorkerPool, EveryShareRunsOnceWhateverTheThreadCount) {
  const struct {
    int shares, threads;
  } cases[] = {{1, 1}, {1, 8}, {5, 1}, {3, 8}, {8, 8}, {16, 4}, {100, 16}, {7, 1000}, {4, -3}};
  for (const auto& c : cases) EXPECT_TRUE(EachShareOnce(c.shares, c.threads)) << c.shares << " " << c.threads;
  int calls = 0;
  auto never = [&calls](int, int) { ++calls; };
  base::RunShares(never, 0, 4);
  base::RunShares(never, -2, 4);
  base::RunShares(nullptr, nullptr, 4, 4);
  EXPECT_EQ(calls, 0);
}

// Share 0 waits for share 1 to start: only a helper thread can run it meanwhile.
TEST(WorkerPool, SharesRunSideBySide) {
  if (base::MostShareThreads() < 2) GTEST_SKIP() << "one hardware thread";
  std::atomic<bool> secondStarted{false};
  bool sawSecond = false;
  auto work = [&](int share, int) {
    if (share == 1) {
      secondStarted = true;
      return;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!secondStarted && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    sawSecond = secondStarted;
  };
  base::RunShares(work, 2, 2);
  EXPECT_TRUE(sawSecond);
}

// Callers on several threads at once, and shares that ask for shares themselves: every share
// of every run still runs exactly once, and nothing waits forever.
TEST(WorkerPool, ConcurrentAndNestedCallersEachGetTheirSharesDone) {
  std::atomic<int> failures{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t) {
    callers.emplace_back([&failures, t] {
      for (int i = 0; i < 300; ++i)
        if (!EachShareOnce(1 + (i + t) % 9, 1 + i % 6)) ++failures;
    });
  }
  std::atomic<int> inner{0};
  auto outer = [&inner](int, int) {
    auto leaf = [&inner](int, int) { ++inner; };
    base::RunShares(leaf, 5, 4);
  };
  for (int i = 0; i < 50; ++i) base::RunShares(outer, 4, 4);
  for (auto& c : callers) c.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(inner, 50 * 4 * 5);
}

// A run whose shares hold the caller's thread and a helper: runs on other threads meanwhile
// find the helpers busy and get all their shares done alone, and once the held run ends the
// helpers serve the next run again.
TEST(WorkerPool, ARunThatHoldsTheHelpersKeepsNoOtherRunWaiting) {
  if (base::MostShareThreads() < 2) GTEST_SKIP() << "one hardware thread";
  std::atomic<int> holding{0};
  std::atomic<bool> release{false};
  std::thread held([&] {
    auto hold = [&](int, int) {
      ++holding;
      while (!release) std::this_thread::yield();
    };
    base::RunShares(hold, 2, 2);
  });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (holding < 2 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  ASSERT_EQ(holding, 2) << "a helper never took the held run's second share";
  std::thread other([] {
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(EachShareOnce(6, 4));
  });
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(EachShareOnce(9, 8));
  other.join();
  release = true;
  held.join();
  EXPECT_TRUE(EachShareOnce(16, 8));
}

}  // namespace
