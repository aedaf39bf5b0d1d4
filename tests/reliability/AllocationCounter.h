#pragma once
// Counts the program's heap use through replaced global operator new and delete: the bytes
// live now and the largest single request since the last reset. Linked into one test binary
// only.

#include <cstddef>

namespace reliability {

std::size_t LiveHeapBytes();
std::size_t LargestRequestSinceReset();
void ResetLargestRequest();

}  // namespace reliability
