// Linux file reading: open read-only, pread at a 64-bit position.
#include "os/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace os {

FileReadResult ReadFileAt(const char* path, uint64_t position, void* dest, std::size_t size) {
  FileReadResult result;
  // O_NONBLOCK: opening a pipe must not wait for a writer (pipes are refused just below).
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    result.error = (errno == ENOENT || errno == ENOTDIR) ? Error::FileMissing : Error::FileUnreadable;
    return result;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode))) {
    close(fd);
    result.error = Error::FileUnreadable;
    return result;
  }
  result.opened = true;
  if (position > static_cast<uint64_t>(INT64_MAX)) {  // no file reaches that far
    close(fd);
    result.error = size > 0 ? Error::EndOfData : Error::None;
    return result;
  }
  auto* out = static_cast<unsigned char*>(dest);
  while (result.bytesRead < size) {
    if (position + result.bytesRead > static_cast<uint64_t>(INT64_MAX)) {
      result.error = Error::EndOfData;
      break;
    }
    const off_t at = static_cast<off_t>(position + result.bytesRead);
    const ssize_t n = pread(fd, out + result.bytesRead, size - result.bytesRead, at);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (n < 0 && (errno == EINVAL || errno == EOVERFLOW || errno == ENXIO))) {
      result.error = Error::EndOfData;  // end of file, or a position beyond what the file can hold
      break;
    }
    if (n < 0) {
      result.error = Error::FileUnreadable;
      break;
    }
    result.bytesRead += static_cast<std::size_t>(n);
  }
  close(fd);
  return result;
}

}  // namespace os

namespace os {

std::optional<uint64_t> RegularFileSize(const char* path) {
  struct stat st {};
  if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

}  // namespace os
