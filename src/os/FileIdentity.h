#pragma once
// Whether two paths lead to one file, so that a tool never writes over the file it reads.

#include <cstdint>
#include <optional>
#include <string>

namespace os {

// True when both paths (UTF-8) name the same existing file, through links and different
// spellings of the path; false when either does not exist.
bool SameFile(const std::string& a, const std::string& b);

// What names one file on its system: the device and inode (Windows: the volume serial number
// and the file index). A file replaced by another under its path has another; one rewritten in
// place keeps it.
struct FileId {
  uint64_t volume = 0;
  uint64_t index = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

// The identity of the file at path (UTF-8), through links; nothing when there is none.
std::optional<FileId> FileIdOf(const std::string& path);

}  // namespace os
