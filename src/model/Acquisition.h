#pragma once
// Reading the bytes of a view from its source (model/Source.h). Nothing is cached: every read
// evaluates the address and reads through a source object, the caller's or one of its own
// (which looks the process up by name or id, opens it, copies, and closes it).
// Only ever reads: nothing here writes to a process or a file.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "model/ProcessSource.h"  // FindProcessByName
#include "model/Settings.h"
#include "model/Source.h"
#include "os/Process.h"

namespace model {

// Sizes buffer to size bytes (kept bytes stay, new ones are 0), computes the address
// (ReadAddress + startShift) and copies from the process or file. wentAhead is false (buffer
// unchanged) when size <= 0 or the buffer cannot be allocated: OutOfMemory also for a buffer
// larger than the memory budget (model/MemoryBudget.h). A buffer of unchanged size is not
// reallocated. An address that the shift moves below 0 or past 2^64 - 1 is unusable (BadAddress).
// Nothing takes more memory than the source can deliver: a process range that is not wholly
// readable is not copied at all (Unreadable or PermissionDenied, wentAhead false, buffer
// unchanged); past the end of a regular file the buffer grows no further than the file can fill
// (it then holds fewer than size bytes, ShortRead).
// Reads through a source object of its own (OpenSource), or, inside an expression scope that
// holds a source object for this very record, through that one, so that the read reads the
// process that the record's expressions read.
ReadOutcome ReadSourceBytes(std::vector<uint8_t>& buffer, const SourceSetting& source, int32_t size,
                            int64_t startShift = 0);

// The same through the given source object; the address is that of setting (its expressions
// evaluated in the current expression scope), the bytes come from source.
ReadOutcome ReadSourceBytes(std::vector<uint8_t>& buffer, ISource& source, const SourceSetting& setting,
                            int32_t size, int64_t startShift = 0);

// The steps of a read, for callers that need one of them alone. Each copies at most
// min(size, buffer.size()) bytes into the start of buffer and never changes its size.

// Reads from the process that the record names (by name or by id), or from the one that the
// current expression scope holds for this record; status Ok when all bytes were copied.
ReadOutcome ReadProcessBytes(const ProcessSetting& process, uint64_t address, std::vector<uint8_t>& buffer,
                             int32_t size);

// Copies size bytes from address in the process into buffer, then closes the handle whatever
// happened. ProcessNotFound for an invalid handle (nothing tried).
ReadOutcome ReadAndClose(os::ProcessHandle handle, uint64_t address, std::vector<uint8_t>& buffer,
                         int32_t size);

// Reads up to size bytes from position in the file; wentAhead tells whether it could be opened.
// Past the end of the file the buffer keeps its bytes (ShortRead).
ReadOutcome ReadFileBytes(const FileSetting& file, uint64_t position, std::vector<uint8_t>& buffer,
                          int32_t size);

}  // namespace model
