#pragma once
// The executable names of the processes a view can read by name, for the process page's list.

#include <cstdint>
#include <string>
#include <vector>

namespace model {

// One name per running process that the current user may inspect (file name of its executable,
// bytes as on disk), in ascending process id order.
std::vector<std::string> ListProcessNames();

// The same processes with their ids, so that several of one name can be told apart.
struct NamedProcess {
  uint32_t id = 0;
  std::string name;
};
std::vector<NamedProcess> ListNamedProcesses();

}  // namespace model
