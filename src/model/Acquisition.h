#pragma once
// Reading the bytes of a view from another process or a file. Nothing is cached: every read
// evaluates the address, looks the process up (by name or id), opens it, copies, and closes.
// Only ever reads: nothing here writes to a process or a file.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "model/Settings.h"
#include "os/Process.h"

namespace model {

// Why a read did or did not copy bytes.
enum class ReadStatus {
  Ok,                // all bytes copied
  NothingToRead,     // size 0 or less: buffer untouched
  OutOfMemory,       // the buffer could not be sized: buffer untouched
  BadAddress,        // the address expression gave no usable address
  ProcessNotFound,   // no process of that name / id among those the user may inspect
  EmptyProcessName,  // by name with an empty name
  BadTargetKind,     // targetKind other than 0 or 1
  PermissionDenied,  // the process exists but may not be read (ptrace rules)
  Unreadable,        // the range is not (wholly) mapped in the process
  FileMissing,       // the file does not exist
  FileUnreadable,    // the file exists but cannot be opened or read (rights, directory, ...)
  ShortRead,         // the file ended before size bytes: the rest of the buffer kept its bytes
};

// Plain-words description of a status, for messages.
std::string_view ReadStatusText(ReadStatus status);

// What one read did. Every acquisition function answers with one.
struct ReadOutcome {
  // ReadSourceBytes: the buffer was sized and the source consulted (false: size 0 or less, or no
  // memory for the buffer; the buffer is unchanged). The single steps: the process or file was
  // opened and the copy tried.
  bool wentAhead = false;
  ReadStatus status = ReadStatus::NothingToRead;
  uint64_t address = 0;         // the address or file position that was read
  std::size_t bytesCopied = 0;  // bytes placed at the start of the buffer by this read
  uint32_t processId = 0;       // the process that was opened for the copy (0: none)
};

// Sizes buffer to size bytes (kept bytes stay, new ones are 0), computes the address
// (ReadAddress + startShift) and copies from the process or file. wentAhead is false (buffer
// unchanged) when size <= 0 or the buffer cannot be allocated: OutOfMemory also for a buffer
// larger than the memory budget (model/MemoryBudget.h). A buffer of unchanged size is not
// reallocated. An address that the shift moves below 0 or past 2^64 - 1 is unusable (BadAddress).
// Nothing takes more memory than the source can deliver: a process range that is not wholly
// readable is not copied at all (Unreadable or PermissionDenied, wentAhead false, buffer
// unchanged); past the end of a regular file the buffer grows no further than the file can fill
// (it then holds fewer than size bytes, ShortRead).
ReadOutcome ReadSourceBytes(std::vector<uint8_t>& buffer, const SourceSetting& source, int32_t size,
                            int64_t startShift = 0);

// The steps of a read, for callers that need one of them alone. Each copies at most
// min(size, buffer.size()) bytes into the start of buffer and never changes its size.

// Reads from the process that the record names (by name or by id); status Ok when all bytes
// were copied.
ReadOutcome ReadProcessBytes(const ProcessSetting& process, uint64_t address, std::vector<uint8_t>& buffer,
                             int32_t size);

// The first process, in ascending id order, whose executable file name equals name (ASCII
// letters compared without regard to case) and whose memory may be read, opened; when no match
// may be read, the first match; an invalid handle when none matches or the name is empty.
os::ProcessHandle FindProcessByName(std::u16string_view name);

// Copies size bytes from address in the process into buffer, then closes the handle whatever
// happened. ProcessNotFound for an invalid handle (nothing tried).
ReadOutcome ReadAndClose(os::ProcessHandle handle, uint64_t address, std::vector<uint8_t>& buffer,
                         int32_t size);

// Reads up to size bytes from position in the file; wentAhead tells whether it could be opened.
// Past the end of the file the buffer keeps its bytes (ShortRead).
ReadOutcome ReadFileBytes(const FileSetting& file, uint64_t position, std::vector<uint8_t>& buffer,
                          int32_t size);

}  // namespace model
