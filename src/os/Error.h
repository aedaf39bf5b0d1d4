#pragma once
// Why an operating-system access failed. Kept by the callers for reporting; the desktop
// program ignores it.

namespace os {

enum class Error {
  None,
  NotFound,          // no such process (or it ended)
  PermissionDenied,  // the process exists but the user may not read it
  Unreadable,        // the address range is not (wholly) mapped in the process
  FileMissing,       // no file at the path
  FileUnreadable,    // the file exists but cannot be opened or read
  EndOfData,         // the file ended (or the position lies past its end) before all bytes were read
};

}  // namespace os
