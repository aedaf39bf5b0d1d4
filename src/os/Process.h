#pragma once
// Access to other processes: enumeration, opening by id and copying memory out of them.
// Nothing here can write to another process.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "os/Error.h"

namespace os {

// Ids of the running processes (not threads), in ascending order.
std::vector<uint32_t> ListProcessIds();

// File name (text after the last path separator) of the process's executable, UTF-8, or
// nothing when it cannot be read (kernel threads, processes of other users, ended processes).
std::optional<std::string> ExecutableName(uint32_t id);

// An open process: keeps the process identity stable for one copy. Closed on destruction.
class ProcessHandle {
 public:
  ProcessHandle() = default;
  ~ProcessHandle() { Close(); }
  ProcessHandle(ProcessHandle&& other) noexcept;
  ProcessHandle& operator=(ProcessHandle&& other) noexcept;
  ProcessHandle(const ProcessHandle&) = delete;
  ProcessHandle& operator=(const ProcessHandle&) = delete;

  bool Valid() const { return native_ != -1; }
  uint32_t Id() const { return id_; }
  intptr_t Native() const { return native_; }  // the platform handle (a pidfd, a HANDLE), -1 when closed
  void Close();

 private:
  friend ProcessHandle OpenProcess(uint32_t id, Error* error);
  ProcessHandle(intptr_t native, uint32_t id) : native_(native), id_(id) {}

  intptr_t native_ = -1;  // platform handle (a pidfd on Linux); wide enough for a Windows HANDLE
  uint32_t id_ = 0;
};

// Opens the process with this id for reading only (on Windows PROCESS_VM_READ and
// PROCESS_QUERY_LIMITED_INFORMATION); an invalid handle (and *error set) when there is none.
ProcessHandle OpenProcess(uint32_t id, Error* error = nullptr);

// Copies size bytes from address in the process into dest. Succeeds only when the whole range
// was copied; after a failure dest holds whatever part was copied and the rest is untouched.
// Returns Error::None on success. *copied (when given) is the length of the run at the start of
// dest that holds the process's bytes.
Error ReadProcessMemory(const ProcessHandle& process, uint64_t address, void* dest, std::size_t size,
                        std::size_t* copied = nullptr);

}  // namespace os
