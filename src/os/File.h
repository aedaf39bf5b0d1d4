#pragma once
// Reading a file at a byte position, read-only.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "os/Error.h"

namespace os {

struct FileReadResult {
  bool opened = false;        // the file could be opened for reading
  std::size_t bytesRead = 0;  // bytes placed at the start of dest
  Error error = Error::None;  // None when all size bytes were read
};

// Opens path (UTF-8 bytes, zero-terminated) read-only, reads up to size bytes from position
// into dest and closes it. Bytes of dest past bytesRead are untouched, except that a large read
// of a regular file that holds the whole range is read in parts side by side: should the file
// shrink meanwhile (or a part fail), bytes of parts after it may have arrived. Only regular files
// and devices are read; other kinds (directories, pipes, sockets) count as unreadable, so a read
// never blocks waiting for a writer.
FileReadResult ReadFileAt(const char* path, uint64_t position, void* dest, std::size_t size);

// The size of the file at path when it is a regular file (what a read can deliver at most);
// nothing for a device, a pipe, a missing path or anything else.
std::optional<uint64_t> RegularFileSize(const char* path);

}  // namespace os
