/*
 * Identifies a file by the device and inode numbers that stat reports after following symbolic
 * links, so two spellings of one path compare equal.
 */
#include "os/FileIdentity.h"

#include <sys/stat.h>

namespace os {

std::optional<FileId> FileIdOf(const std::string& path) {
  struct stat file {};
  if (::stat(path.c_str(), &file) != 0) return std::nullopt;
  return FileId{static_cast<uint64_t>(file.st_dev), static_cast<uint64_t>(file.st_ino)};
}

bool SameFile(const std::string& a, const std::string& b) {
  const auto first = FileIdOf(a);
  const auto second = FileIdOf(b);
  // A path that cannot be looked at equals nothing, not even itself.
  return first && second && *first == *second;
}

}  // namespace os
