// Windows: the physical memory that is available now.
#include "os/Memory.h"

#include <windows.h>

namespace os {

std::optional<uint64_t> AvailableMemory() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return std::nullopt;
  return static_cast<uint64_t>(status.ullAvailPhys);
}

}  // namespace os
