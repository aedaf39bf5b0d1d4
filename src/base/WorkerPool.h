#pragma once
// One set of helper threads kept for the life of the process, for work that splits into
// independent shares: bands of rows of a large conversion, a graph or a paint, and the parts of
// a large read from another process or a file.
//
// RunShares(job, context, shares, threads) calls job(context, share, shares) once for every share
// 0 .. shares - 1 and returns when all are done. The calling thread takes shares itself; up to
// threads - 1 helpers take the others, each the next share not yet taken, in no fixed order or
// assignment, so a helper that wakes late leaves its shares to the others. The helpers,
// MostShareThreads() - 1 of them, are started together by the first run that needs them and
// kept, and a run works on fixed records only, so a steady run allocates nothing.
//
// Any thread may call it at any time. One run uses the helpers at a time: a caller that finds
// them busy (another thread's run, or a share that itself asks for shares) runs every share
// alone, in order. A caller never waits for a helper that has not joined its run, so a forked
// child, which has none of the parent's helpers (and starts none once they were started),
// runs every share itself. A job must not throw.
//
// The helpers end at exit: each is asked to stop and joined; one still inside a share of a run
// that does not end (a read that hangs) is left behind after a short wait, so that leaving the
// program never waits for it.

#include <type_traits>

namespace base {

using ShareJob = void (*)(void* context, int share, int shares);

void RunShares(ShareJob job, void* context, int shares, int threads);

// The most threads a run can use, the caller included: the processor's hardware threads, at
// least 1 and at most 16.
int MostShareThreads();

// RunShares over a callable: work(share, shares). work lives on the caller's stack for the run.
template <typename Work>
void RunShares(Work& work, int shares, int threads) {
  static_assert(!std::is_pointer_v<Work>, "pass the callable itself");
  RunShares([](void* context, int share, int count) { (*static_cast<Work*>(context))(share, count); },
            static_cast<void*>(&work), shares, threads);
}

}  // namespace base
