/*
 * Buffers up to 64 MiB fit without a query; larger ones may take half the available memory, or any
 * size when that is unknown.
 */
#include "model/MemoryBudget.h"

#include <limits>

#include "os/Memory.h"

namespace model {

namespace {
constexpr uint64_t kAlwaysFits = uint64_t{64} << 20;
}

uint64_t LargestBuffer() {
  const auto available = os::AvailableMemory();
  return available ? *available / 2 : std::numeric_limits<uint64_t>::max();
}

bool BufferFitsMemory(uint64_t bytes) {
  return bytes <= kAlwaysFits || bytes <= LargestBuffer();
}

}  // namespace model
