#pragma once
// The largest single buffer that a read, a conversion or a picture may ask for: half of the
// memory the system has available. A larger request counts as an allocation that failed, so a
// typing error in a count fails at once instead of pushing the machine into swapping (or into
// the out-of-memory killer) before the allocation itself gives up.

#include <cstdint>

namespace model {

// True when a buffer of this many bytes may be allocated. Buffers up to 64 MiB always may; the
// system is asked only about larger ones.
bool BufferFitsMemory(uint64_t bytes);

// The current limit in bytes, for messages (UINT64_MAX when the system does not say).
uint64_t LargestBuffer();

}  // namespace model
