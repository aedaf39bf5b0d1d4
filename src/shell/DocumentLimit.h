#pragma once
// The most document windows the program holds at a time. Past it, a command line or session
// opens its first documents and says how many it left out, and New says why it opens none.
// Every document keeps a reader thread (its stack reserved), its bytes, its renditions and the
// pictures of its window; without a bound, enough documents exhaust the memory, and an
// allocation that fails then inside Qt (an icon, a window's backing image) ends the program.

namespace shell {

inline constexpr int kMostDocuments = 256;

}  // namespace shell
