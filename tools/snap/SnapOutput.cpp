#include "SnapOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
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

#ifdef _WIN32
// Windows' narrow file functions take the ANSI code page; these paths are UTF-8.
std::wstring Wide(const std::string& path) { return os::Utf8ToWide(path).value_or(std::wstring()); }

// mkstemp over wide names: the six X at the end become letters, the file is created exclusively.
int CreateTemporary(std::string& name) {
  static unsigned serial = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned long long seed = GetTickCount64() * 2654435761u + GetCurrentProcessId() * 40503u + ++serial;
    for (std::size_t i = name.size() - 6; i < name.size(); ++i, seed /= 26) name[i] = static_cast<char>('a' + seed % 26);
    const int fd = ::_wopen(Wide(name).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void RemoveFile(const std::string& path) { ::_wunlink(Wide(path).c_str()); }

bool IsDirectory(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
#else
int CreateTemporary(std::string& name) { return ::mkstemp(name.data()); }

void RemoveFile(const std::string& path) { ::unlink(path.c_str()); }

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
#endif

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
  for (const Entry& e : entries_) RemoveFile(e.temporary);
}

bool StagedFiles::Stage(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  if (IsDirectory(path)) {
    error = "cannot write " + Quoted(path) + ": it is a directory";
    return false;
  }
  std::string temporary = TemporaryTemplate(path);
  const int fd = CreateTemporary(temporary);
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
    RemoveFile(temporary);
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
