// Linux file reading: open read-only, pread at a 64-bit position.
#include "os/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>

#include "base/CopyPlan.h"
#include "base/WorkerPool.h"

namespace os {

namespace {

// Reads size bytes at position with as many calls as it takes, until the end of the file.
FileReadResult ReadRange(int fd, uint64_t position, unsigned char* out, std::size_t size) {
  FileReadResult result;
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
  return result;
}

// One part of a split read, read by FilePartRun on whichever thread takes it.
struct FilePart {
  int fd;
  uint64_t position;
  unsigned char* out;
  std::size_t size;
  FileReadResult read;
};

void FilePartRun(void* records, int i, int /*parts*/) {
  FilePart& p = static_cast<FilePart*>(records)[i];
  p.read = ReadRange(p.fd, p.position, p.out, p.size);
}

}  // namespace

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
  // A large read of a regular file that holds the whole range is copied from the page cache in
  // parts side by side by the worker pool.
  const base::CopyPlan plan = S_ISREG(st.st_mode) && st.st_size >= 0 &&
                                      size <= static_cast<uint64_t>(st.st_size) &&
                                      position <= static_cast<uint64_t>(st.st_size) - size
                                  ? base::PlanCopy(position, size)
                                  : base::CopyPlan{};
  if (plan.parts <= 1) {
    result = ReadRange(fd, position, out, size);
    result.opened = true;
  } else {
    std::array<FilePart, base::kCopyPartsMaximum> part{};
    for (unsigned i = 0; i < plan.parts; ++i)
      part[i] = {
          fd, position + plan.bounds[i], out + plan.bounds[i], plan.bounds[i + 1] - plan.bounds[i], {}};
    base::RunShares(FilePartRun, part.data(), static_cast<int>(plan.parts), static_cast<int>(plan.threads));
    // The first part that fell short names the failure and ends the run read.
    for (unsigned i = 0; i < plan.parts; ++i) {
      result.bytesRead += part[i].read.bytesRead;
      if (part[i].read.error != Error::None) {
        result.error = part[i].read.error;
        break;
      }
    }
  }
  close(fd);
  return result;
}

std::optional<uint64_t> RegularFileSize(const char* path) {
  struct stat st {};
  if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

}  // namespace os
