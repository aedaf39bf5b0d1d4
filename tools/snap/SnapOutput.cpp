#include "SnapOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <windows.h>

#include "os/win32/WideText.h"
#endif

#include "gl/ClipboardDib.h"
#include "render/OffscreenImage.h"

namespace snap {
namespace {

std::string Quoted(const std::string& path) {
  std::string quoted(1, '"');
  quoted += path;
  quoted += '"';
  return quoted;
}

// "dir/name" -> "dir/.name.snap-XXXXXX" (in the same folder, so rename stays on one file system).
std::string TemporaryTemplate(const std::string& path) {
#ifdef _WIN32
  const auto slash = path.find_last_of("/\\:");
#else
  const auto slash = path.rfind('/');
#endif
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return dir + "." + name + ".snap-XXXXXX";
}

bool WriteAll(int fd, const uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Moves the staged file over the destination in one step.
bool ReplaceWith(const std::string& staged, const std::string& destination) {
#ifdef _WIN32
  // rename() refuses an existing destination on Windows.
  const auto from = os::Utf8ToWide(staged);
  const auto to = os::Utf8ToWide(destination);
  if (!from || !to) {
    errno = EINVAL;
    return false;
  }
  if (MoveFileExW(from->c_str(), to->c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
  return false;
#else
  return ::rename(staged.c_str(), destination.c_str()) == 0;
#endif
}

}  // namespace

std::optional<std::vector<uint8_t>> MakeDibBlock(const OffscreenImage& image) {
  std::vector<uint8_t> block = gl::MakeClipboardDib(image.Buffer(), image.imageWidth, image.imageHeight);
  if (block.empty()) return std::nullopt;
  return block;
}

std::string HexDump(const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 3);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 15]);
    text.push_back((i % 16 == 15 || i + 1 == bytes.size()) ? '\n' : ' ');
  }
  return text;
}

StagedFiles::~StagedFiles() {
  for (const Entry& e : entries_) ::unlink(e.temporary.c_str());
}

bool StagedFiles::Stage(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    error = "cannot write " + Quoted(path) + ": it is a directory";
    return false;
  }
  std::string temporary = TemporaryTemplate(path);
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    error = "cannot write " + Quoted(path) + ": " + std::strerror(errno);
    return false;
  }
#ifndef _WIN32
  // mkstemp creates 0600; give the file the mode a plain create would give it.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
#endif
  const bool written = WriteAll(fd, bytes.data(), bytes.size());
  const int savedErrno = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    ::unlink(temporary.c_str());
    error = "cannot write " + Quoted(path) + ": " + std::strerror(written ? errno : savedErrno);
    return false;
  }
  entries_.push_back({std::move(temporary), path});
  return true;
}

bool StagedFiles::Commit(std::string& error) {
  while (!entries_.empty()) {
    const Entry& e = entries_.front();
    if (!ReplaceWith(e.temporary, e.destination)) {
      error = "cannot write " + Quoted(e.destination) + ": " + std::strerror(errno);
      return false;  // the destructor removes this and the remaining temporaries
    }
    entries_.erase(entries_.begin());
  }
  return true;
}

}  // namespace snap
