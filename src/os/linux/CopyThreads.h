#pragma once
// The threads that copy the parts of a large process read side by side, kept for the life of the
// process so that a read neither starts threads (tens of microseconds each) nor allocates.

namespace os {

using CopyShareJob = void (*)(void* context, unsigned share);

// Calls job(context, share) once for every share 0 .. shares - 1 and returns when all are done.
// The caller takes shares itself and up to threads - 1 kept helpers take the others, each the
// next one not yet taken, so a helper that wakes late leaves its shares to the others. The
// helpers are started on first need and wait between runs. One run uses them at a time: a caller
// that finds them busy (a read on another thread), or a forked child, copies every share itself.
// A job must not throw.
void RunCopyShares(CopyShareJob job, void* context, unsigned shares, unsigned threads);

}  // namespace os
