#pragma once
// How a large copy (from another process, or a file's page cache) is split into parts that the
// worker pool copies side by side.

#include <array>
#include <cstddef>
#include <cstdint>

namespace base {

// A thread for each 2 MiB at most (on less, splitting gains nothing), up to 12 and the
// processor's threads, and two parts a thread (a thread that starts late leaves its second part
// to the others). Measured on 64 MiB from another process with 4 KiB pages: 4 threads take about
// 3 ms, 8 about 2.3, 12 about 1.9, 16 no less; from the page cache of a file 3.7 ms on one
// thread, 2.0 on 8, 1.9 on 12.
constexpr std::size_t kCopyThreadMinimum = std::size_t{2} << 20;
constexpr unsigned kCopyThreadsMaximum = 12;
constexpr unsigned kCopyPartsPerThread = 2;
constexpr unsigned kCopyPartsMaximum = kCopyThreadsMaximum * kCopyPartsPerThread;
constexpr uint64_t kCopyPage = 4096;

struct CopyPlan {
  unsigned threads = 1;
  unsigned parts = 1;
  // Part i covers [bounds[i], bounds[i + 1]) of the copy: bounds[0] is 0, bounds[parts] the
  // size, and every boundary between two parts falls on a 4 KiB page of the source (at
  // address + bounds[i]), so that no page is looked up by two parts.
  std::array<std::size_t, kCopyPartsMaximum + 1> bounds{};
};

// The plan for size bytes from address on this processor, and on one of cores threads.
CopyPlan PlanCopy(uint64_t address, std::size_t size);
CopyPlan PlanCopy(uint64_t address, std::size_t size, unsigned cores);

}  // namespace base
