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
  // A digest of what made the process the program it was when it was opened (where a process
  // can replace its program, as Linux's exec does); 0 where the platform keeps one program a
  // process, or when it could not be looked at.
  uint64_t Program() const { return program_; }
  void Close();

 private:
  friend ProcessHandle OpenProcess(uint32_t id, Error* error);
  ProcessHandle(intptr_t native, uint32_t id) : native_(native), id_(id) {}

  intptr_t native_ = -1;  // platform handle (a pidfd on Linux); wide enough for a Windows HANDLE
  uint32_t id_ = 0;
  uint64_t program_ = 0;
};

// Opens the process with this id for reading only (on Windows PROCESS_VM_READ and
// PROCESS_QUERY_LIMITED_INFORMATION); an invalid handle (and *error set) when there is none.
ProcessHandle OpenProcess(uint32_t id, Error* error = nullptr);

// Copies size bytes from address in the process into dest. Succeeds only when the whole range
// was copied; after a failure dest holds whatever part was copied and the rest is untouched.
// Returns Error::None on success. *copied (when given) is the length of the run at the start of
// dest that holds the process's bytes. A process that has replaced its program since it was
// opened (exec) is no longer the one opened: NotFound, and *copied is 0.
Error ReadProcessMemory(const ProcessHandle& process, uint64_t address, void* dest, std::size_t size,
                        std::size_t* copied = nullptr);

// Whether every byte of the range lies in memory of the process that may be read, from one look
// at its memory map and without copying: None, Unreadable (a gap, a page without read access,
// a range past the top of the address space), PermissionDenied (the map may not be looked at)
// or NotFound.
Error CheckRangeReadable(const ProcessHandle& process, uint64_t address, std::size_t size);

// What tells this process apart from another that had its id before or has it later: on Linux
// the digest of its program and start time (ProcessHandle::Program), on Windows its creation
// time. 0 for an invalid handle, or when it could not be looked at.
uint64_t ProcessInstance(const ProcessHandle& process);

// The pointer width of the process's program, in bytes: 4 for a 32-bit program, 8 for a 64-bit
// one; 0 when it cannot be told (Linux: the class byte of its executable's ELF header).
int ProcessPointerBytes(const ProcessHandle& process);

// The system's rule for reading other processes of the same user: Yama's ptrace_scope ("0" to
// "3"), or empty where there is none (Yama not active, Windows).
std::string PtraceScope();

// Whether the process's memory can be read at all by this program: one byte of its first
// readable region is copied. PermissionDenied where the system refuses (another user's process,
// a ptrace policy), NotFound when it has ended, Unreadable when it has no readable memory.
Error ProbeMemory(const ProcessHandle& process);

}  // namespace os
