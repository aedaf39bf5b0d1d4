/*
 * Lists inspectable processes by trying each id and skipping those that fail.
 */
#include "os/ProcessList.h"

#include "os/Process.h"

namespace os {

std::vector<ProcessEntry> ListProcesses() {
  std::vector<ProcessEntry> entries;
  for (const uint32_t id : ListProcessIds()) {
    auto name = ExecutableName(id);
    if (!name) continue;
    // The process may have ended since its name was read.
    if (!OpenProcess(id).Valid()) continue;  // the handle closes at once
    entries.push_back({id, std::move(*name)});
  }
  return entries;
}

}  // namespace os
