#pragma once
// How much memory the system can still give without swapping.

#include <cstdint>
#include <optional>

namespace os {

// The memory available for new allocations (Linux: MemAvailable), in bytes; nothing when the
// system does not say.
std::optional<uint64_t> AvailableMemory();

}  // namespace os
