/*
 * Writes byte buffers to paths in two phases. Add follows a path to its final destination and
 * records in entries_ how it has to be written; WriteAll then stages, writes and renames what was
 * recorded, so every output must be added before it runs. An entry's temporary name is the state
 * that ties the steps together: Stage sets it, a successful rename clears it, and the destructor
 * deletes whatever is still named. Failures come back as false with a message built from the
 * quoted path and Reason.
 */
#include "cli/OutputFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace cli {
namespace {

namespace fs = std::filesystem;

// The message follows a colon, so its first letter is lowered: "Permission denied" becomes
// "permission denied". Only ASCII capitals are touched, which leaves a translated message starting
// with other bytes intact.
std::string Reason(int error) {
  std::string text = std::error_code(error, std::generic_category()).message();
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

// The descriptor of this program that a path names (/dev/stdout, /dev/fd/1, /proc/self/fd/1,
// /proc/<own id>/fd/1), if it names one: the shell's redirection decides where it points.
std::optional<int> OwnDescriptor(const std::string& path) {
#ifdef _WIN32
  (void)path;
  return std::nullopt;
#else
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
  for (const std::string& prefix : {std::string("/dev/fd/"), std::string("/proc/self/fd/"), own}) {
    // A path that is just the prefix is skipped too, so digits is never empty below.
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string digits = path.substr(prefix.size());
    // At most nine digits keep the value within int (999999999 is below 2147483647), so stoi
    // cannot throw. A name such as /dev/fd/1x is treated as an ordinary path.
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stoi(digits);
  }
  return std::nullopt;
#endif
}

// Opens path for writing in binary, as a new file only when exclusive. Windows' C library knows
// no "x" mode and takes wide paths.
std::FILE* OpenForWriting(const fs::path& path, bool exclusive) {
#ifdef _WIN32
  // _O_BINARY keeps the C library from turning each line feed into CR LF, which would corrupt
  // images and raw bytes.
  const int fd = ::_wopen(path.c_str(), _O_WRONLY | _O_BINARY | _O_CREAT | (exclusive ? _O_EXCL : _O_TRUNC),
                          _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE* file = ::_fdopen(fd, "wb");
  // On success the FILE owns the descriptor and fclose closes it; on failure it is still ours to
  // close.
  if (file == nullptr) ::_close(fd);
  return file;
#else
  return std::fopen(path.c_str(), exclusive ? "wbx" : "wb");
#endif
}

// The flush makes a full disk show up here, while errno still tells the reason. Empty bytes count
// as written.
bool WriteBytes(std::FILE* file, std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
}

// A write may take only part of the bytes: if 4 of 10 are taken, the loop goes on with the
// remaining 6. The descriptor stays open; closing it is up to the caller.
bool WriteBytes(int descriptor, std::string_view bytes) {
#ifdef _WIN32
  (void)descriptor;
  (void)bytes;
  return false;
#else
  while (!bytes.empty()) {
    const ssize_t n = ::write(descriptor, bytes.data(), bytes.size());
    // A signal arrived before anything was written, so the same bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A return of 0 does not set errno, and the callers build their message from it.
      if (n == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
#endif
}

}  // namespace

OutputSet::~OutputSet() {
  for (const Entry& e : entries_) {
    std::error_code ignored;
    if (!e.temporary.empty()) fs::remove(e.temporary, ignored);
  }
}

// The entry joins the set only at a successful return, so a refused path leaves the set as it was.
bool OutputSet::Add(const std::string& pathText, std::string_view bytes, std::string& error) {
  Entry entry;
  entry.name = "\"" + pathText + "\"";
  entry.bytes = bytes;
  const auto fail = [&](const std::string& why) {
    error = "cannot write " + entry.name + ": " + why;
    return false;
  };
  if (pathText.empty()) return fail("no file name");
  fs::path path(std::u8string(pathText.begin(), pathText.end()));  // UTF-8 on every platform
  // Follow the chain of links to the path that is finally written (which need not exist yet).
  for (int hop = 0;; ++hop) {
    // The limit ends cycles such as a -> b -> a. A chain of 39 links still passes.
    if (hop == 40) return fail("too many levels of symbolic links");
    // Asked again after each link, so a link that leads to /dev/stdout is recognised as well.
    if (const auto fd = OwnDescriptor(path.string())) {
#ifndef _WIN32
      // F_GETFL fails for a descriptor that is not open. Asking now refuses a closed or read-only
      // one before any output is written.
      const int flags = ::fcntl(*fd, F_GETFL);
      if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY)
        return fail("descriptor " + std::to_string(*fd) + " is not open for writing");
#endif
      entry.kind = Kind::Descriptor;
      entry.descriptor = *fd;
      entries_.push_back(std::move(entry));
      return true;
    }
    std::error_code code;
    if (!fs::is_symlink(fs::symlink_status(path, code))) break;
    // The links of /proc lead to open files rather than to paths: what they lead to decides.
    if (path.string().rfind("/proc/", 0) == 0) break;
    const fs::path target = fs::read_symlink(path, code);
    if (code) return fail(Reason(code.value()));
    // A relative target counts from the folder of the link, not from the working directory:
    // out/latest -> run1.png leads to out/run1.png.
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  entry.path = path;

  std::error_code code;
  const fs::file_status status = fs::status(path, code);
  switch (status.type()) {
    case fs::file_type::directory:
      return fail("it is a folder");
    case fs::file_type::socket:
      return fail("it is a socket");
    case fs::file_type::block:
      return fail("it is a block device");
    case fs::file_type::fifo:
      entry.fifo = true;
      entry.kind = Kind::Direct;
      break;
    case fs::file_type::character:
      entry.kind = Kind::Direct;
      break;
    case fs::file_type::regular:
      entry.replacesFile = true;
      entry.permissions = status.permissions();
      // A temporary file cannot be created inside /proc, so a regular file reached through there
      // is written in place.
      entry.kind = path.string().rfind("/proc/", 0) == 0 ? Kind::Direct : Kind::Replace;
      break;
    // A new name is staged and renamed like an existing file. A missing parent folder is noticed
    // only in Stage, when the temporary cannot be created.
    case fs::file_type::not_found:
      entry.kind = Kind::Replace;
      break;
    default:
      return fail("it is not a regular file, a character device or a FIFO");
  }
  entries_.push_back(std::move(entry));
  return true;
}

bool OutputSet::Stage(Entry& e, std::string& error) {
  // A temporary file of a fresh name beside the destination, created exclusively.
  static std::atomic<unsigned> counter{0};
  // The same folder means the same file system, which rename needs to put the file in place in one
  // step. A bare name such as a.png has no parent path and gets ".".
  const fs::path folder = e.path.has_parent_path() ? e.path.parent_path() : fs::path(".");
  std::FILE* file = nullptr;
  int openError = 0;
  fs::path temporary;
  // Only a name that is already taken is worth another try; any other error would come back, so it
  // ends the loop.
  for (int attempt = 0; attempt < 100 && !file; ++attempt) {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    fs::path leaf(".");
    leaf += e.path.filename();
    // For a.png the leaf is ".a.png.tmp-<stamp>-<counter>". The counter is shared by all sets, so
    // two outputs staged at the same instant still get different names.
    leaf += ".tmp-" + std::to_string(stamp % 1000000007) + "-" + std::to_string(counter++);
    temporary = folder / leaf;
    errno = 0;
    file = OpenForWriting(temporary, true);
    openError = errno;
    if (!file && openError != EEXIST) break;
  }
  if (!file) {
    error = "cannot write " + e.name + ": " + Reason(openError);
    return false;
  }
  // Recorded before the first byte is written, so that the destructor also removes a file whose
  // writing failed.
  e.temporary = temporary;
  const bool written = WriteBytes(file, e.bytes);
  // Saved because fclose may change errno.
  const int writeError = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    error = "cannot write " + e.name + ": " + Reason(writeError ? writeError : errno);
    return false;
  }
  // A file that is replaced keeps its permissions.
  std::error_code code;
  if (e.replacesFile) fs::permissions(e.temporary, e.permissions, code);
  return true;
}

// Bytes written here cannot be taken back, which is why WriteAll calls this only after every Stage
// has succeeded.
bool OutputSet::WriteDirect(const Entry& e, std::string& error) {
  if (e.kind == Kind::Descriptor) {
    if (WriteBytes(e.descriptor, e.bytes)) return true;
    error = "cannot write " + e.name + ": " + Reason(errno);
    return false;
  }
#ifndef _WIN32
  if (e.fifo && fifoReader_ == FifoReader::MustBeThere) {
    // Opened without waiting: with no reader the open fails (ENXIO) instead of blocking. The
    // writes then block as usual, with a reader there to take the bytes.
    const int fd = ::open(e.path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      const int openError = errno;
      error = "cannot write " + e.name + ": " +
              (openError == ENXIO ? std::string("no program is reading from the FIFO") : Reason(openError));
      return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // Left non-blocking, a full pipe would fail the write with EAGAIN, which WriteBytes reports as
    // an error.
    const bool blocking = flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
    const bool written = blocking && WriteBytes(fd, e.bytes);
    const int writeError = errno;
    // close comes first in the condition so that it also runs after a failed write.
    if (::close(fd) != 0 || !written) {
      error = "cannot write " + e.name + ": " + Reason(writeError ? writeError : errno);
      return false;
    }
    return true;
  }
#endif
  // A FIFO waits here for its reader, as with any program writing to one.
  errno = 0;
  std::FILE* file = OpenForWriting(e.path, false);
  if (!file) {
    error = "cannot write " + e.name + ": " + Reason(errno);
    return false;
  }
  const bool written = WriteBytes(file, e.bytes);
  const int writeError = errno;
  if (std::fclose(file) != 0 || !written) {
    error = "cannot write " + e.name + ": " + Reason(writeError ? writeError : errno);
    return false;
  }
  return true;
}

bool OutputSet::WriteAll(std::string& error) {
  for (Entry& e : entries_)
    if (e.kind == Kind::Replace && !Stage(e, error)) return false;
  for (const Entry& e : entries_)
    if (e.kind != Kind::Replace && !WriteDirect(e, error)) return false;
  for (Entry& e : entries_) {
    if (e.kind != Kind::Replace) continue;
    std::error_code code;
    fs::rename(e.temporary, e.path, code);
    if (code) {
      error = "cannot write " + e.name + ": " + Reason(code.value());
      return false;  // the destructor removes this and the remaining temporaries
    }
    // The name no longer exists after the rename; clearing it keeps the destructor from trying to
    // remove it.
    e.temporary.clear();
  }
  return true;
}

bool WriteOutputFile(const std::string& path, std::string_view bytes, std::string& error,
                     FifoReader fifoReader) {
  OutputSet set(fifoReader);
  return set.Add(path, bytes, error) && set.WriteAll(error);
}

}  // namespace cli
