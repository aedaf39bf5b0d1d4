#pragma once
// The processes that the current user may inspect, as the process page lists them.

#include <cstdint>
#include <string>
#include <vector>

namespace os {

struct ProcessEntry {
  uint32_t id = 0;
  std::string executableName;  // file name of the executable (text after the last '/'), bytes as on disk
};

// Every numeric entry of /proc in ascending id order whose executable link can be read and for
// which a pidfd can be opened; kernel threads and processes of other users are left out.
std::vector<ProcessEntry> ListProcesses();

}  // namespace os
