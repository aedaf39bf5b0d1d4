/*
 * Names a source from its record, asking the operating system for the executable's name only when
 * the process is given by id.
 */
#include "model/SourceName.h"

#include "model/Utf.h"
#include "os/Process.h"

namespace model {

std::string ReadSourceName(const SourceSetting& source, uint32_t processId, uint32_t matches) {
  switch (source.Kind()) {
    case SourceKind::File:
      return Utf16ToUtf8(static_cast<const FileSetting&>(source).path.View());
    case SourceKind::Gdb:
      return "GDB " + Utf16ToUtf8(static_cast<const GdbSetting&>(source).address.View());
    case SourceKind::Process:
      break;
  }
  const auto& process = static_cast<const ProcessSetting&>(source);
  // The process actually opened wins over the record's id, which a record by name need not fill
  // in.
  const uint32_t id = processId != 0 ? processId : process.processId;
  std::string name;
  if (process.targetKind == 0) {
    name = Utf16ToUtf8(process.processName.View());
  } else if (const auto executable = os::ExecutableName(id)) {
    name = *executable;
  }
  std::string pid = "pid " + std::to_string(id);
  // Only a name can fit several processes, so the count is left out for a target given by id.
  if (process.targetKind == 0 && matches > 1) pid += "; " + std::to_string(matches) + " processes have this name";
  // With an empty name, or an executable that could not be looked up, the pid stands alone without
  // brackets.
  return name.empty() ? pid : name + " (" + pid + ")";
}

}  // namespace model
