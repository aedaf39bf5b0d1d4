#pragma once
// The threads that copy the parts of a large read (from another process, or a file's page cache)
// side by side, kept for the life of the process so that a read neither starts threads (tens of
// microseconds each) nor allocates.

#include <array>
#include <cstddef>
#include <cstdint>

namespace os {

// How a large copy is split: a thread for each 2 MiB at most (on less, splitting gains nothing),
// up to 12 and the processor's threads, and two parts a thread (a thread that starts late leaves
// its second part to the others). Measured on 64 MiB from another process with 4 KiB pages:
// 4 threads take about 3 ms, 8 about 2.3, 12 about 1.9, 16 no less; from the page cache of a
// file 3.7 ms on one thread, 2.0 on 8, 1.9 on 12.
constexpr unsigned kCopyPartsMaximum = 24;
struct CopyPlan {
  unsigned threads = 1;
  unsigned parts = 1;
  // Part i covers [bounds[i], bounds[i + 1]) of the copy; the boundaries fall on 4 KiB pages of
  // the source (at address), so that no page is looked up twice.
  std::array<std::size_t, kCopyPartsMaximum + 1> bounds{};
};
CopyPlan PlanCopy(uint64_t address, std::size_t size);

using CopyShareJob = void (*)(void* context, unsigned share);

// Calls job(context, share) once for every share 0 .. shares - 1 and returns when all are done.
// The caller takes shares itself and up to threads - 1 kept helpers take the others, each the
// next one not yet taken, so a helper that wakes late leaves its shares to the others. The
// helpers are started on first need and wait between runs. One run uses them at a time: a caller
// that finds them busy (a read on another thread), or a forked child, copies every share itself.
// A job must not throw.
void RunCopyShares(CopyShareJob job, void* context, unsigned shares, unsigned threads);

}  // namespace os
