/*
 * Turns the system's process list into bare names or names with ids, in the list's order; each
 * call takes a new list, so two calls can differ as processes start and end.
 */
#include "model/ProcessNames.h"

#include <utility>

#include "os/ProcessList.h"

namespace model {

std::vector<std::string> ListProcessNames() {
  std::vector<os::ProcessEntry> entries = os::ListProcesses();
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (os::ProcessEntry& entry : entries) names.push_back(std::move(entry.executableName));
  return names;
}

std::vector<NamedProcess> ListNamedProcesses() {
  std::vector<os::ProcessEntry> entries = os::ListProcesses();
  std::vector<NamedProcess> processes;
  processes.reserve(entries.size());
  for (os::ProcessEntry& entry : entries) processes.push_back({entry.id, std::move(entry.executableName)});
  return processes;
}

}  // namespace model
