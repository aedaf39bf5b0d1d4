#include "cli/OutputFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#endif

namespace cli {
namespace {

namespace fs = std::filesystem;

std::string Reason(int error) {
  std::string text = std::error_code(error, std::generic_category()).message();
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

// Follows a chain of symlinks to the path that is finally written (which need not exist yet).
bool ResolveLinks(fs::path& path, std::string& error) {
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code code;
    if (!fs::is_symlink(fs::symlink_status(path, code))) return true;
    const fs::path target = fs::read_symlink(path, code);
    if (code) {
      error = Reason(code.value());
      return false;
    }
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  error = "too many levels of symbolic links";
  return false;
}

// Opens path for writing in binary, as a new file only when exclusive. Windows' C library knows
// no "x" mode and takes wide paths.
std::FILE* OpenForWriting(const fs::path& path, bool exclusive) {
#ifdef _WIN32
  const int fd = ::_wopen(path.c_str(), _O_WRONLY | _O_BINARY | _O_CREAT | (exclusive ? _O_EXCL : _O_TRUNC),
                          _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE* file = ::_fdopen(fd, "wb");
  if (file == nullptr) ::_close(fd);
  return file;
#else
  return std::fopen(path.c_str(), exclusive ? "wbx" : "wb");
#endif
}

bool WriteAll(std::FILE* file, std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
}

}  // namespace

bool WriteOutputFile(const std::string& pathText, std::string_view bytes, std::string& error) {
  const std::string name = "\"" + pathText + "\"";
  fs::path path(std::u8string(pathText.begin(), pathText.end()));  // UTF-8 on every platform
  std::string why;
  if (!ResolveLinks(path, why)) {
    error = "cannot write " + name + ": " + why;
    return false;
  }

  std::error_code code;
  const fs::file_status status = fs::status(path, code);
  const fs::file_type type = status.type();
  if (type == fs::file_type::directory) {
    error = "cannot write " + name + ": it is a folder";
    return false;
  }
  if (type == fs::file_type::character || type == fs::file_type::fifo) {
    errno = 0;
    std::FILE* file = OpenForWriting(path, false);
    if (!file) {
      error = "cannot write " + name + ": " + Reason(errno);
      return false;
    }
    const bool written = WriteAll(file, bytes);
    const int writeError = errno;
    if (std::fclose(file) != 0 || !written) {
      error = "cannot write " + name + ": " + Reason(writeError ? writeError : errno);
      return false;
    }
    return true;
  }
  if (type != fs::file_type::regular && type != fs::file_type::not_found) {
    error = "cannot write " + name + ": it is not a regular file, a character device or a FIFO";
    return false;
  }

  // A temporary file of a fresh name beside the destination, created exclusively.
  static std::atomic<unsigned> counter{0};
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  fs::path temporary;
  std::FILE* file = nullptr;
  int openError = 0;
  for (int attempt = 0; attempt < 100 && !file; ++attempt) {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    fs::path leaf(".");
    leaf += path.filename();
    leaf += ".tmp-" + std::to_string(stamp % 1000000007) + "-" + std::to_string(counter++);
    temporary = folder / leaf;
    errno = 0;
    file = OpenForWriting(temporary, true);
    openError = errno;
    if (!file && openError != EEXIST) break;
  }
  if (!file) {
    error = "cannot write " + name + ": " + Reason(openError);
    return false;
  }
  const bool written = WriteAll(file, bytes);
  const int writeError = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    error = "cannot write " + name + ": " + Reason(writeError ? writeError : errno);
    fs::remove(temporary, code);
    return false;
  }
  // A file that is replaced keeps its permissions.
  if (type == fs::file_type::regular) fs::permissions(temporary, status.permissions(), code);
  fs::rename(temporary, path, code);
  if (code) {
    error = "cannot write " + name + ": " + Reason(code.value());
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return false;
  }
  return true;
}

}  // namespace cli
