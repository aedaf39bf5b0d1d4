#pragma once
// The most document windows the program holds at a time. Past it, a command line or session
// opens its first documents and says how many it left out, and New says why it opens none. Qt
// paints overlapping sibling windows by recursion, one level a window, so that a few hundred
// windows in one area exhaust the main thread's stack; every document also keeps a reader thread
// and its pictures.

namespace shell {

inline constexpr int kMostDocuments = 256;

}  // namespace shell
