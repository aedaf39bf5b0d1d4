// Linux process access: /proc for enumeration and executable names, pidfds as process
// handles, process_vm_readv for copies (one system call for the whole range in the usual case).
#include "os/Process.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

bool FitsPid(uint32_t id) { return id >= 1 && id <= static_cast<uint32_t>(INT_MAX); }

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
    case EACCES: return Error::PermissionDenied;
    case ESRCH: return Error::NotFound;
    default: return Error::Unreadable;  // EFAULT, ENOMEM, EINVAL: the range is not mapped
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

// Copies size bytes with non-temporal stores: the destination is written without first being
// read into the cache, as a large memcpy does.
void StreamCopy(unsigned char* dest, const unsigned char* from, std::size_t size) {
#if defined(__SSE2__)
  while (size > 0 && (reinterpret_cast<uintptr_t>(dest) & 15) != 0) {
    *dest++ = *from++;
    --size;
  }
  for (; size >= 64; size -= 64, dest += 64, from += 64) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 32));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 48));
    _mm_stream_si128(reinterpret_cast<__m128i*>(dest), a);
    _mm_stream_si128(reinterpret_cast<__m128i*>(dest + 16), b);
    _mm_stream_si128(reinterpret_cast<__m128i*>(dest + 32), c);
    _mm_stream_si128(reinterpret_cast<__m128i*>(dest + 48), d);
  }
  _mm_sfence();
#endif
  std::memcpy(dest, from, size);
}

constexpr std::size_t kPage = 4096;
constexpr std::size_t kBounceChunk = std::size_t{64} << 10;  // stays in the second-level cache

struct FreeDeleter {
  void operator()(unsigned char* p) const { std::free(p); }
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
  if (path->size() >= kDeleted.size() && path->compare(path->size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
    path->resize(path->size() - kDeleted.size());
  const auto slash = path->rfind('/');
  return slash == std::string::npos ? *path : path->substr(slash + 1);
}

ProcessHandle::ProcessHandle(ProcessHandle&& other) noexcept : native_(other.native_), id_(other.id_) {
  other.native_ = -1;
  other.id_ = 0;
}

ProcessHandle& ProcessHandle::operator=(ProcessHandle&& other) noexcept {
  if (this != &other) {
    Close();
    native_ = other.native_;
    id_ = other.id_;
    other.native_ = -1;
    other.id_ = 0;
  }
  return *this;
}

void ProcessHandle::Close() {
  if (native_ != -1) close(static_cast<int>(native_));
  native_ = -1;
  id_ = 0;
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
  return ProcessHandle(static_cast<intptr_t>(fd), id);
}

namespace {

// Copies one range with as many calls as it takes. A call stops at the first unmapped page and
// the kernel caps one call just under 2 GiB; go on after a short count so that the second case
// completes and the first fails with its reason.
Error CopyRange(pid_t pid, uint64_t address, unsigned char* out, std::size_t size, std::size_t& done) {
  // The kernel copies page by page with plain stores; when the destination does not lie at the
  // same offset within a cache line as the source, that copy runs at a fraction of its speed.
  // Large buffers (heap blocks start 16 bytes into a page) then go through a small scratch block
  // at the source's page offset and on to the destination with non-temporal stores.
  std::unique_ptr<unsigned char, FreeDeleter> scratch;
  if (((reinterpret_cast<uintptr_t>(out) - address) & 63) != 0 && size >= 2 * kBounceChunk)
    scratch.reset(static_cast<unsigned char*>(std::aligned_alloc(kPage, kBounceChunk + kPage)));

  done = 0;
  while (done < size) {
    ssize_t n = 0;
    if (scratch) {
      unsigned char* at = scratch.get() + ((address + done) & (kPage - 1));
      const std::size_t want = std::min(size - done, kBounceChunk - ((address + done) & (kPage - 1)));
      n = CopyOnce(pid, at, address + done, want);
      if (n > 0) StreamCopy(out + done, at, static_cast<std::size_t>(n));
    } else {
      n = CopyOnce(pid, out + done, address + done, size - done);
    }
    if (n <= 0) return n < 0 ? CopyErrorFromErrno(errno) : Error::Unreadable;
    done += static_cast<std::size_t>(n);
  }
  return Error::None;
}

// With 4 KiB pages one copying thread is bound by the kernel's per-page look-ups, not by memory
// bandwidth, so a large read is split into page-aligned parts copied side by side. The caller
// still waits for the whole copy: no thread outlives the call.
constexpr std::size_t kPartMinimum = std::size_t{4} << 20;
constexpr unsigned kPartsMaximum = 4;

unsigned PartCount(std::size_t size) {
  if (size < 2 * kPartMinimum) return 1;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t bySize = size / kPartMinimum;
  return static_cast<unsigned>(std::min<std::size_t>({kPartsMaximum, cores, bySize}));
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

  const unsigned parts = PartCount(size);
  if (parts <= 1) {
    result = CopyRange(pid, address, out, size, prefix);
  } else {
    // Part boundaries fall on page boundaries of the source, so no page is looked up twice.
    std::array<std::size_t, kPartsMaximum + 1> bounds{};
    for (unsigned i = 1; i < parts; ++i) {
      const std::size_t even = size / parts * i;
      const std::size_t aligned = static_cast<std::size_t>(((address + even) & ~uint64_t{kPage - 1}) - address);
      bounds[i] = std::clamp(aligned, bounds[i - 1], size);
    }
    bounds[parts] = size;
    std::array<Error, kPartsMaximum> errors{};
    std::array<std::size_t, kPartsMaximum> done{};
    std::vector<std::thread> workers;
    try {
      for (unsigned i = 1; i < parts; ++i)
        workers.emplace_back([&, i] {
          errors[i] =
              CopyRange(pid, address + bounds[i], out + bounds[i], bounds[i + 1] - bounds[i], done[i]);
        });
    } catch (const std::system_error&) {
      // No thread could be started: the remaining parts are copied here.
      for (unsigned i = static_cast<unsigned>(workers.size()) + 1; i < parts; ++i)
        errors[i] = CopyRange(pid, address + bounds[i], out + bounds[i], bounds[i + 1] - bounds[i], done[i]);
    }
    errors[0] = CopyRange(pid, address, out, bounds[1], done[0]);
    for (std::thread& worker : workers) worker.join();
    // The first failing part in address order names the failure and ends the copied run.
    for (unsigned i = 0; i < parts; ++i) {
      prefix += done[i];
      if (errors[i] != Error::None) {
        result = errors[i];
        break;
      }
    }
  }
  // The copy went by process id; the pidfd tells whether that id still names the process that
  // was opened (had it ended and its id been reused, the bytes would belong to another one).
  if (syscall(SYS_pidfd_send_signal, static_cast<int>(process.Native()), 0, nullptr, 0u) < 0 && errno == ESRCH) return Error::NotFound;
  if (copied) *copied = prefix;
  return result;
}

}  // namespace os
