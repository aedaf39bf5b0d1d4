#pragma once
// A small set of helper threads kept for the life of the process, for work that splits into
// independent shares (bands of rows of a large conversion, for instance).
//
// RunShares(job, context, shares, threads) calls job(context, share, shares) once for every share
// 0 .. shares - 1 and returns when all are done. The calling thread takes shares itself; up to
// threads - 1 helpers take the others, in no fixed order or assignment. The helpers are started on
// first need (never more than MostShareThreads() - 1 of them) and kept, and a run works on fixed
// records only, so a steady run allocates nothing. One run uses the helpers at a time: a caller
// that finds them busy (another thread's run, or a share that itself asks for shares) runs every
// share alone, in order. A job must not throw. The helpers end and are joined at exit.

#include <type_traits>

namespace gl {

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

}  // namespace gl
