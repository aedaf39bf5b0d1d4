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

// Every process in ascending id order whose executable name can be read and which can be opened
// for reading (Linux: the numeric entries of /proc with a readable exe link and a pidfd);
// kernel threads and processes of other users are left out.
std::vector<ProcessEntry> ListProcesses();

}  // namespace os
