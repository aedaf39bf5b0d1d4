#pragma once
// The files a process has mapped, in the order of its address space.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// One file-backed mapping of a process.
struct MappedFile {
  uint64_t start = 0;   // first address of the mapping
  uint64_t end = 0;     // one past its last address
  uint64_t offset = 0;  // file offset mapped at start
  uint64_t device = 0;  // device and inode of the file, as the kernel reports them
  uint64_t inode = 0;
  bool executable = false;  // mapped with execute permission
  std::string path;         // absolute path as the process sees it, without " (deleted)"

  friend bool operator==(const MappedFile&, const MappedFile&) = default;
};

// The file-backed mappings of the process in ascending address order (anonymous memory, the
// heap, the stack and the kernel's own objects are left out); nothing when they cannot be read
// (no such process, or one this user may not inspect).
std::optional<std::vector<MappedFile>> ReadMappedFiles(uint32_t id);

// The same in two steps: the text the kernel gives (nothing when it cannot be read), and the
// file-backed mappings it lists.
std::optional<std::string> ReadMapsText(uint32_t id);
std::vector<MappedFile> ParseMappedFiles(std::string_view text);

// The address ranges of the process's file-backed mappings as the kernel names them
// ("start-end", in no particular order): a cheap sign that the mapped files are still the ones
// last read (less than half the cost of the map list). Nothing when they cannot be listed.
std::optional<std::string> MappedFileRanges(uint32_t id);

// Inode of the process's executable file; nothing when it cannot be looked at.
std::optional<uint64_t> ExecutableInode(uint32_t id);

// The path under which this program can open a file that the process has mapped: through the
// process's own root folder, so that a process in another mount namespace is served too.
std::string PathInProcessRoot(uint32_t id, const std::string& path);

}  // namespace os
