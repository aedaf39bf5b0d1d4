// Windows process access: PSAPI's EnumProcesses for the ids, QueryFullProcessImageNameW for the
// executable names, process handles with the least access a copy needs, ReadProcessMemory for
// the copies.
#include "os/Process.h"

#include <windows.h>
// psapi.h needs the types of windows.h.
#include <psapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "os/win32/WideText.h"

namespace os {

namespace {

// Reading memory and asking for the image name and exit code need no more than this; the
// handle never carries a right to write, change or end the process.
constexpr DWORD kReadAccess = PROCESS_VM_READ | PROCESS_QUERY_LIMITED_INFORMATION;

HANDLE AsHandle(intptr_t native) {
  return reinterpret_cast<HANDLE>(native);
}

bool HasEnded(HANDLE process) {
  DWORD code = 0;
  return GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
}

// The full path of the process's executable, any length; nothing when it cannot be asked for.
std::optional<std::wstring> ImagePath(HANDLE process) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD size = static_cast<DWORD>(path.size());
    if (QueryFullProcessImageNameW(process, 0, path.data(), &size)) {
      path.resize(size);
      return path;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || path.size() >= 32768) return std::nullopt;
    path.resize(path.size() * 2);
  }
}

}  // namespace

std::vector<uint32_t> ListProcessIds() {
  // EnumProcesses cannot say how many ids there are: grow the array until one is left over.
  std::vector<DWORD> ids(1024);
  for (;;) {
    DWORD bytes = 0;
    if (!EnumProcesses(ids.data(), static_cast<DWORD>(ids.size() * sizeof(DWORD)), &bytes)) return {};
    const std::size_t count = bytes / sizeof(DWORD);
    if (count < ids.size() || ids.size() >= (std::size_t{1} << 24)) {
      ids.resize(count);
      break;
    }
    ids.resize(ids.size() * 2);
  }
  std::vector<uint32_t> sorted(ids.begin(), ids.end());
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  return sorted;
}

std::optional<std::string> ExecutableName(uint32_t id) {
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  if (process == nullptr) return std::nullopt;
  std::optional<std::wstring> path = HasEnded(process) ? std::nullopt : ImagePath(process);
  CloseHandle(process);
  if (!path) return std::nullopt;
  const auto separator = path->find_last_of(L"\\/");
  return WideToUtf8(separator == std::wstring::npos ? *path : path->substr(separator + 1));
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
  if (native_ != -1) CloseHandle(AsHandle(native_));
  native_ = -1;
  id_ = 0;
}

ProcessHandle OpenProcess(uint32_t id, Error* error) {
  if (error) *error = Error::None;
  HANDLE process = ::OpenProcess(kReadAccess, FALSE, id);
  if (process == nullptr) {
    if (error) *error = GetLastError() == ERROR_ACCESS_DENIED ? Error::PermissionDenied : Error::NotFound;
    return {};
  }
  // A process that has ended lives on as long as someone holds a handle to it, without memory.
  if (HasEnded(process)) {
    CloseHandle(process);
    if (error) *error = Error::NotFound;
    return {};
  }
  return ProcessHandle(reinterpret_cast<intptr_t>(process), id);
}

Error ReadProcessMemory(const ProcessHandle& process, uint64_t address, void* dest, std::size_t size,
                        std::size_t* copied) {
  if (copied) *copied = 0;
  if (!process.Valid()) return Error::NotFound;
  HANDLE handle = AsHandle(process.Native());
  if (size == 0) return HasEnded(handle) ? Error::NotFound : Error::None;
  // The handle keeps the process object, so its id cannot pass to another process meanwhile. A
  // copy that stops part way (ERROR_PARTIAL_COPY at a reserved, free or no-access page) leaves
  // what it copied at the start of dest, as on Linux.
  SIZE_T done = 0;
  const bool ok = ::ReadProcessMemory(handle, reinterpret_cast<LPCVOID>(static_cast<uintptr_t>(address)),
                                      dest, size, &done);
  if (ok && done == size) {
    if (copied) *copied = size;
    return Error::None;
  }
  const DWORD reason = ok ? ERROR_PARTIAL_COPY : GetLastError();
  if (HasEnded(handle)) return Error::NotFound;
  if (copied) *copied = std::min<std::size_t>(done, size);
  return reason == ERROR_ACCESS_DENIED ? Error::PermissionDenied : Error::Unreadable;
}

}  // namespace os

namespace os {

Error CheckRangeReadable(const ProcessHandle& process, uint64_t address, std::size_t size) {
  if (!process.Valid()) return Error::NotFound;
  if (size == 0) return Error::None;
  if (size - 1 > UINT64_MAX - address) return Error::Unreadable;
  HANDLE handle = reinterpret_cast<HANDLE>(process.Native());
  const uint64_t last = address + (size - 1);
  uint64_t need = address;
  for (;;) {
    MEMORY_BASIC_INFORMATION region{};
    if (VirtualQueryEx(handle, reinterpret_cast<LPCVOID>(static_cast<uintptr_t>(need)), &region,
                       sizeof region) == 0) {
      const DWORD reason = GetLastError();
      if (HasEnded(handle)) return Error::NotFound;
      if (reason != ERROR_ACCESS_DENIED) return Error::Unreadable;
      // The map needs PROCESS_QUERY_INFORMATION, more than the read-only handle carries. The
      // range's first and last bytes are copied instead: that finds a range starting or ending
      // outside the process's memory; a gap inside shows in the copy itself, since
      // ReadProcessMemory refuses reserved, free and no-access pages.
      uint8_t byte = 0;
      SIZE_T copied = 0;
      for (const uint64_t at : {address, last}) {
        if (!::ReadProcessMemory(handle, reinterpret_cast<LPCVOID>(static_cast<uintptr_t>(at)), &byte, 1,
                                 &copied)) {
          const DWORD refused = GetLastError();
          if (HasEnded(handle)) return Error::NotFound;
          return refused == ERROR_ACCESS_DENIED ? Error::PermissionDenied : Error::Unreadable;
        }
      }
      return Error::None;
    }
    const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                           PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    if (region.State != MEM_COMMIT || (region.Protect & readable) == 0 || (region.Protect & PAGE_GUARD) != 0)
      return Error::Unreadable;
    const uint64_t end = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
    if (end == 0 || end - 1 >= last) return Error::None;
    if (end <= need) return Error::Unreadable;
    need = end;
  }
}

// A handle opened with PROCESS_VM_READ is the permission to read: there is nothing to probe.
Error ProbeMemory(const ProcessHandle& process) {
  return process.Valid() ? Error::None : Error::NotFound;
}

uint64_t ProcessInstance(const ProcessHandle& process) {
  if (!process.Valid()) return 0;
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetProcessTimes(AsHandle(process.Native()), &created, &exited, &kernel, &user)) return 0;
  const uint64_t time = (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
  return time == 0 ? 1 : time;
}

int ProcessPointerBytes(const ProcessHandle& process) {
  if (!process.Valid()) return 0;
  // A 32-bit program on 64-bit Windows runs under WOW64; this build is a 64-bit one.
  BOOL wow64 = FALSE;
  if (!IsWow64Process(AsHandle(process.Native()), &wow64)) return 0;
  return wow64 ? 4 : 8;
}

std::string PtraceScope() {
  return {};
}

}  // namespace os
