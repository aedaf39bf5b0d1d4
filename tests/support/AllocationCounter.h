#pragma once
// Counts the program's heap use through replaced global operator new and delete: the number of
// allocations, the bytes live now and the largest single request since the last reset. Link
// quorvel_allocation_counter into a test binary of its own: it replaces the allocation
// functions of the whole program.

#include <cstddef>

namespace support {

long AllocationCount();
std::size_t LiveHeapBytes();
std::size_t LargestRequestSinceReset();
void ResetLargestRequest();

}  // namespace support
