// Linux process access: /proc for enumeration and executable names, pidfds as process
// handles, process_vm_readv for copies (one system call for the whole range in the usual case).
#include "os/Process.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/CopyPlan.h"
#include "base/WorkerPool.h"

namespace os {

namespace {

bool ParseId(const char* text, uint32_t& id) {
  if (*text == '\0') return false;
  uint64_t value = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + static_cast<uint64_t>(*p - '0');
    if (value > UINT32_MAX) return false;
  }
  id = static_cast<uint32_t>(value);
  return true;
}

bool FitsPid(uint32_t id) {
  return id >= 1 && id <= static_cast<uint32_t>(INT_MAX);
}

// The target of a symbolic link, whatever its length; nothing when it cannot be read.
std::optional<std::string> ReadLink(const std::string& path) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return std::nullopt;
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
    if (target.size() >= (std::size_t{1} << 20)) return std::nullopt;  // no real path is this long
    target.resize(target.size() * 2);
  }
}

Error CopyErrorFromErrno(int error) {
  switch (error) {
    case EPERM:
    case EACCES:
      return Error::PermissionDenied;
    case ESRCH:
      return Error::NotFound;
    default:
      return Error::Unreadable;  // EFAULT, ENOMEM, EINVAL: the range is not mapped
  }
}

// One copy call; the count copied, or -1 with errno set.
ssize_t CopyOnce(pid_t pid, void* local, uint64_t remote, std::size_t size) {
  iovec l{local, size};
  iovec r{reinterpret_cast<void*>(static_cast<uintptr_t>(remote)), size};
  for (;;) {
    const ssize_t n = process_vm_readv(pid, &l, 1, &r, 1, 0);
    if (n >= 0 || errno != EINTR) return n;
  }
}

// What exec replaces: the executable (its path, and the file by device and inode) and where the
// program's code and first stack were placed; with the start time, which also tells a reused id
// apart. Kept as a 64-bit FNV-1a digest of those, made without allocating (it is taken twice on
// every read). 0 when the process cannot be looked at (it has ended, or is another user's).
uint64_t ProgramOf(pid_t pid) {
  constexpr uint64_t kPrime = 1099511628211ull;
  uint64_t digest = 1469598103934665603ull;
  const auto mix = [&](const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) digest = (digest ^ bytes[i]) * kPrime;
  };
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/exe", static_cast<int>(pid));
  char exe[PATH_MAX];
  const ssize_t length = ::readlink(path, exe, sizeof exe);
  struct stat file {};
  if (length <= 0 || ::stat(path, &file) != 0) return 0;
  mix(exe, static_cast<std::size_t>(length));
  mix(&file.st_dev, sizeof file.st_dev);
  mix(&file.st_ino, sizeof file.st_ino);
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[1024];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return 0;
  text[n] = '\0';
  // Fields after the command name, which is in parentheses and may hold any character: state is
  // field 3; start time 22, start and end of code 26 and 27, start of the stack 28.
  const char* after = std::strrchr(text, ')');
  if (after == nullptr) return 0;
  int field = 2;
  for (const char* p = after + 1; *p != '\0' && field <= 28;) {
    while (*p == ' ') ++p;
    const char* end = p;
    while (*end != '\0' && *end != ' ' && *end != '\n') ++end;
    ++field;
    if (field == 22 || field == 26 || field == 27 || field == 28) {
      mix(p, static_cast<std::size_t>(end - p));
      mix(" ", 1);
    }
    p = end;
    if (*p == '\n') break;
  }
  return digest == 0 ? 1 : digest;
}

// The memory map of a process, line by line ("start-end perms ..."), read a piece at a time.
class MapReader {
 public:
  explicit MapReader(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/maps", static_cast<int>(pid));
    fd_ = ::open(path, O_RDONLY | O_CLOEXEC);
    openErrno_ = fd_ < 0 ? errno : 0;
  }
  ~MapReader() {
    if (fd_ >= 0) ::close(fd_);
  }
  MapReader(const MapReader&) = delete;
  MapReader& operator=(const MapReader&) = delete;

  // Why the map could not be opened, as an access failure.
  Error OpenError() const {
    if (fd_ >= 0) return Error::None;
    return (openErrno_ == EACCES || openErrno_ == EPERM) ? Error::PermissionDenied : Error::NotFound;
  }

  // The next region; false at the end of the map. Reads through a fixed block: a line longer
  // than it (no real one is) is passed over.
  bool Next(uint64_t& start, uint64_t& end, bool& readable, std::string_view& name) {
    for (;;) {
      const std::string_view pending(block_ + used_, filled_ - used_);
      const auto newline = pending.find('\n');
      if (newline != std::string_view::npos) {
        used_ += newline + 1;
        if (Parse(pending.substr(0, newline), start, end, readable, name)) return true;
        continue;
      }
      // Move the partial line to the front, then read more after it.
      std::memmove(block_, block_ + used_, filled_ - used_);
      filled_ -= used_;
      used_ = 0;
      if (filled_ == sizeof block_) filled_ = 0;  // an endless line: dropped
      if (fd_ < 0) return false;
      const ssize_t n = ::read(fd_, block_ + filled_, sizeof block_ - filled_);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      filled_ += static_cast<std::size_t>(n);
    }
  }

 private:
  static bool Hex(std::string_view& text, uint64_t& value) {
    std::size_t i = 0;
    value = 0;
    for (; i < text.size() && i < 16; ++i) {
      const char c = text[i];
      const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (digit < 0) break;
      value = (value << 4) | static_cast<uint64_t>(digit);
    }
    text.remove_prefix(i);
    return i > 0;
  }
  static bool Parse(std::string_view line, uint64_t& start, uint64_t& end, bool& readable,
                    std::string_view& name) {
    if (!Hex(line, start) || line.empty() || line[0] != '-') return false;
    line.remove_prefix(1);
    if (!Hex(line, end) || line.size() < 5 || line[0] != ' ') return false;
    readable = line[1] == 'r';
    // The name, if any, follows the fifth field (offset, device, inode) after spaces.
    const auto slash = line.find_first_of("/[");
    name = slash == std::string_view::npos ? std::string_view() : line.substr(slash);
    return true;
  }

  int fd_ = -1;
  int openErrno_ = 0;
  char block_[8192];
  std::size_t filled_ = 0;
  std::size_t used_ = 0;
};

}  // namespace

std::vector<uint32_t> ListProcessIds() {
  std::vector<uint32_t> ids;
  DIR* dir = opendir("/proc");
  if (dir == nullptr) return ids;
  while (const dirent* entry = readdir(dir)) {
    uint32_t id = 0;
    if (ParseId(entry->d_name, id)) ids.push_back(id);
  }
  closedir(dir);
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::optional<std::string> ExecutableName(uint32_t id) {
  if (!FitsPid(id)) return std::nullopt;
  auto path = ReadLink("/proc/" + std::to_string(id) + "/exe");
  if (!path) return std::nullopt;
  // The link of a process whose executable file was replaced or removed ends so.
  constexpr std::string_view kDeleted = " (deleted)";
  if (path->size() >= kDeleted.size() &&
      path->compare(path->size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
    path->resize(path->size() - kDeleted.size());
  const auto slash = path->rfind('/');
  return slash == std::string::npos ? *path : path->substr(slash + 1);
}

ProcessHandle::ProcessHandle(ProcessHandle&& other) noexcept
    : native_(other.native_), id_(other.id_), program_(other.program_) {
  other.native_ = -1;
  other.id_ = 0;
  other.program_ = 0;
}

ProcessHandle& ProcessHandle::operator=(ProcessHandle&& other) noexcept {
  if (this != &other) {
    Close();
    native_ = other.native_;
    id_ = other.id_;
    program_ = other.program_;
    other.native_ = -1;
    other.id_ = 0;
    other.program_ = 0;
  }
  return *this;
}

void ProcessHandle::Close() {
  if (native_ != -1) close(static_cast<int>(native_));
  native_ = -1;
  id_ = 0;
  program_ = 0;
}

ProcessHandle OpenProcess(uint32_t id, Error* error) {
  if (error) *error = Error::None;
  if (!FitsPid(id)) {
    if (error) *error = Error::NotFound;
    return {};
  }
  // pidfds are close-on-exec by themselves.
  const long fd = syscall(SYS_pidfd_open, static_cast<pid_t>(id), 0u);
  if (fd < 0) {
    if (error) *error = (errno == EPERM || errno == EACCES) ? Error::PermissionDenied : Error::NotFound;
    return {};
  }
  ProcessHandle handle(static_cast<intptr_t>(fd), id);
  handle.program_ = ProgramOf(static_cast<pid_t>(id));
  return handle;
}

namespace {

// Copies one range with as many calls as it takes. A call stops at the first unmapped page and
// the kernel caps one call just under 2 GiB; go on after a short count so that the second case
// completes and the first fails with its reason. The copy goes straight into the destination at
// any alignment: measured, that is faster than through a scratch block at the source's offset.
Error CopyRange(pid_t pid, uint64_t address, unsigned char* out, std::size_t size, std::size_t& done) {
  done = 0;
  while (done < size) {
    const ssize_t n = CopyOnce(pid, out + done, address + done, size - done);
    if (n <= 0) return n < 0 ? CopyErrorFromErrno(errno) : Error::Unreadable;
    done += static_cast<std::size_t>(n);
  }
  return Error::None;
}

// With 4 KiB pages one copying thread is bound by the kernel's per-page look-ups, not by memory
// bandwidth, so a large read is split into parts copied side by side by kept threads
// (base::PlanCopy, base::RunShares); the caller waits for the whole copy.

// One part of a split copy, copied by CopyPartRun on whichever thread takes it.
struct CopyPart {
  pid_t pid;
  uint64_t address;
  unsigned char* out;
  std::size_t size;
  std::size_t done;
  Error error;
};

void CopyPartRun(void* records, int i, int /*parts*/) {
  CopyPart& p = static_cast<CopyPart*>(records)[i];
  p.error = CopyRange(p.pid, p.address, p.out, p.size, p.done);
}

}  // namespace

Error ReadProcessMemory(const ProcessHandle& process, uint64_t address, void* dest, std::size_t size,
                        std::size_t* copied) {
  std::size_t prefix = 0;
  if (copied) *copied = 0;
  if (!process.Valid()) return Error::NotFound;
  const pid_t pid = static_cast<pid_t>(process.Id());
  auto* out = static_cast<unsigned char*>(dest);
  Error result = Error::None;

  const base::CopyPlan plan = base::PlanCopy(address, size);
  if (plan.parts <= 1) {
    result = CopyRange(pid, address, out, size, prefix);
  } else {
    const auto& bounds = plan.bounds;
    std::array<CopyPart, base::kCopyPartsMaximum> part{};
    for (unsigned i = 0; i < plan.parts; ++i)
      part[i] = {pid, address + bounds[i], out + bounds[i], bounds[i + 1] - bounds[i], 0, Error::None};
    // Fixed records and kept threads: a steady auto read allocates nothing.
    base::RunShares(CopyPartRun, part.data(), static_cast<int>(plan.parts), static_cast<int>(plan.threads));
    // The first failing part in address order names the failure and ends the copied run.
    for (unsigned i = 0; i < plan.parts; ++i) {
      prefix += part[i].done;
      if (part[i].error != Error::None) {
        result = part[i].error;
        break;
      }
    }
  }
  // The copy went by process id; the pidfd tells whether that id still names the process that
  // was opened (had it ended and its id been reused, the bytes would belong to another one). An
  // exec during the copy or since the open made it another program: its bytes must not be shown
  // as the opened one's.
  const bool ended = syscall(SYS_pidfd_send_signal, static_cast<int>(process.Native()), 0, nullptr, 0u) < 0 &&
                     errno == ESRCH;
  if (ended || ProgramOf(pid) != process.Program()) return Error::NotFound;
  if (copied) *copied = prefix;
  return result;
}

Error CheckRangeReadable(const ProcessHandle& process, uint64_t address, std::size_t size) {
  if (!process.Valid()) return Error::NotFound;
  if (size == 0) return Error::None;
  const auto pid = static_cast<pid_t>(process.Id());
  // A process that ended (a zombie has an empty map and no executable) or replaced its program
  // is not the one opened: that is the failure, not the range.
  const auto unreadable = [&] {
    const uint64_t now = ProgramOf(pid);
    return now != 0 && now == process.Program() ? Error::Unreadable : Error::NotFound;
  };
  if (size - 1 > UINT64_MAX - address) return unreadable();  // runs past the top
  const uint64_t last = address + (size - 1);
  MapReader map(pid);
  if (map.OpenError() != Error::None) return map.OpenError();
  // The regions come in ascending order: the range must be covered without a gap, by regions
  // that may be read.
  uint64_t need = address;
  uint64_t start = 0, end = 0;
  bool readable = false;
  std::string_view name;
  while (map.Next(start, end, readable, name)) {
    if (end <= need) continue;
    if (start > need || !readable) return unreadable();
    if (end - 1 >= last) return Error::None;
    need = end;
  }
  return unreadable();
}

Error ProbeMemory(const ProcessHandle& process) {
  if (!process.Valid()) return Error::NotFound;
  MapReader map(static_cast<pid_t>(process.Id()));
  if (map.OpenError() != Error::None) return map.OpenError();
  uint64_t start = 0, end = 0;
  bool readable = false;
  std::string_view name;
  int tries = 0;
  while (map.Next(start, end, readable, name) && tries < 8) {
    // The kernel's own pages ([vvar], [vsyscall]) cannot be copied by anyone.
    if (!readable || name == "[vvar]" || name == "[vsyscall]" || name == "[vvar_vclock]") continue;
    ++tries;
    unsigned char byte = 0;
    if (CopyOnce(static_cast<pid_t>(process.Id()), &byte, start, 1) == 1) return Error::None;
    if (errno == EPERM || errno == EACCES) return Error::PermissionDenied;
    if (errno == ESRCH) return Error::NotFound;
  }
  return Error::Unreadable;
}

uint64_t ProcessInstance(const ProcessHandle& process) {
  return process.Valid() ? process.Program() : 0;
}

int ProcessPointerBytes(const ProcessHandle& process) {
  if (!process.Valid()) return 0;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%u/exe", process.Id());
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  unsigned char ident[5] = {};
  ssize_t n = 0;
  do {
    n = ::pread(fd, ident, sizeof ident, 0);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n != static_cast<ssize_t>(sizeof ident) || std::memcmp(ident,
                                                             "\x7f"
                                                             "ELF",
                                                             4) != 0)
    return 0;
  return ident[4] == 1 ? 4 : 8;  // ELFCLASS32, else ELFCLASS64
}

std::string PtraceScope() {
  const int fd = ::open("/proc/sys/kernel/yama/ptrace_scope", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char text[16];
  ssize_t n = 0;
  do {
    n = ::read(fd, text, sizeof text);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n <= 0) return {};
  // The first word, as a stream would read it.
  std::string_view word(text, static_cast<std::size_t>(n));
  const auto isSpace = [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; };
  while (!word.empty() && isSpace(word.front())) word.remove_prefix(1);
  std::size_t end = 0;
  while (end < word.size() && !isSpace(word[end])) ++end;
  return std::string(word.substr(0, end));
}

}  // namespace os
