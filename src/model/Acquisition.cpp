#include "model/Acquisition.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "model/Expression.h"
#include "model/ExpressionSource.h"
#include "model/MemoryBudget.h"
#include "model/Utf.h"
#include "os/File.h"
#include "os/Process.h"

namespace model {

namespace {

char FoldAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualFoldingAscii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

// Bytes that a step may copy: the request, but never more than the buffer holds.
std::size_t CopyLength(const std::vector<uint8_t>& buffer, int32_t size) {
  return size <= 0 ? 0 : std::min(buffer.size(), static_cast<std::size_t>(size));
}

ReadStatus FromOsError(os::Error error) {
  switch (error) {
    case os::Error::None:
      return ReadStatus::Ok;
    case os::Error::NotFound:
      return ReadStatus::ProcessNotFound;
    case os::Error::PermissionDenied:
      return ReadStatus::PermissionDenied;
    case os::Error::Unreadable:
      return ReadStatus::Unreadable;
    case os::Error::FileMissing:
      return ReadStatus::FileMissing;
    case os::Error::FileUnreadable:
      return ReadStatus::FileUnreadable;
    case os::Error::EndOfData:
      return ReadStatus::ShortRead;
  }
  return ReadStatus::Unreadable;
}

}  // namespace

std::string_view ReadStatusText(ReadStatus status) {
  switch (status) {
    case ReadStatus::Ok:
      return "read";
    case ReadStatus::NothingToRead:
      return "nothing to read: the size is 0 or less";
    case ReadStatus::OutOfMemory:
      return "not enough memory for the requested size";
    case ReadStatus::BadAddress:
      return "the address offset gives no usable address";
    case ReadStatus::ProcessNotFound:
      return "no such process";
    case ReadStatus::EmptyProcessName:
      return "no process name given";
    case ReadStatus::BadTargetKind:
      return "the process is named neither by name nor by id";
    case ReadStatus::PermissionDenied:
#ifdef _WIN32
      return "permission denied: reading another process needs the same user, or an administrator";
#else
      return "permission denied: reading another process needs the same user with ptrace_scope 0, "
             "CAP_SYS_PTRACE, or root";
#endif
    case ReadStatus::Unreadable:
      return "the address range is not readable in the process";
    case ReadStatus::FileMissing:
      return "no such file";
    case ReadStatus::FileUnreadable:
      return "the file cannot be read";
    case ReadStatus::ShortRead:
      return "the file ended before the requested size";
  }
  return "unknown";
}

os::ProcessHandle FindProcessByName(std::u16string_view name) {
  const auto zero = name.find(u'\0');
  if (zero != std::u16string_view::npos) name = name.substr(0, zero);
  if (name.empty()) return {};
  const std::string wanted = Utf16ToUtf8(name);
  // A match whose memory this program may not read (another user's process, a ptrace policy)
  // is passed over for the next one; only when no match can be read is the first one given, so
  // that its read says why.
  os::ProcessHandle firstMatch;
  for (const uint32_t id : os::ListProcessIds()) {
    const auto executable = os::ExecutableName(id);
    if (!executable || !EqualFoldingAscii(*executable, wanted)) continue;
    os::ProcessHandle handle = os::OpenProcess(id);
    if (!handle.Valid()) continue;
    // The id may have been reused between the name check and the open: check again.
    const auto again = os::ExecutableName(id);
    if (!again || !EqualFoldingAscii(*again, wanted)) continue;
    if (os::ProbeMemory(handle) == os::Error::None) return handle;
    if (!firstMatch.Valid()) firstMatch = std::move(handle);
  }
  return firstMatch;
}

ReadOutcome ReadAndClose(os::ProcessHandle handle, uint64_t address, std::vector<uint8_t>& buffer,
                         int32_t size) {
  ReadOutcome outcome;
  outcome.address = address;
  if (!handle.Valid()) {
    outcome.status = ReadStatus::ProcessNotFound;
    return outcome;
  }
  outcome.wentAhead = true;
  outcome.processId = handle.Id();
  const os::Error error =
      os::ReadProcessMemory(handle, address, buffer.data(), CopyLength(buffer, size), &outcome.bytesCopied);
  handle.Close();
  outcome.status = FromOsError(error);
  return outcome;
}

namespace {

// The process that the record names, opened; an invalid handle with the reason otherwise.
os::ProcessHandle OpenNamedProcess(const ProcessSetting& process, ReadStatus& status) {
  status = ReadStatus::Ok;
  switch (process.targetKind) {
    case 0: {
      if (process.processName.Empty()) {
        status = ReadStatus::EmptyProcessName;
        return {};
      }
      os::ProcessHandle handle = FindProcessByName(process.processName.View());
      if (!handle.Valid()) status = ReadStatus::ProcessNotFound;
      return handle;
    }
    case 1: {
      os::Error error = os::Error::None;
      os::ProcessHandle handle = os::OpenProcess(process.processId, &error);
      if (!handle.Valid()) status = FromOsError(error);
      return handle;
    }
    default:
      status = ReadStatus::BadTargetKind;
      return {};
  }
}

}  // namespace

ReadOutcome ReadProcessBytes(const ProcessSetting& process, uint64_t address, std::vector<uint8_t>& buffer,
                             int32_t size) {
  ReadOutcome outcome;
  outcome.address = address;
  // Inside an expression scope that has opened this record's process, the read uses that one.
  if (const os::ProcessHandle* scoped = ScopedProcess(process)) {
    outcome.wentAhead = true;
    outcome.processId = scoped->Id();
    outcome.status = FromOsError(os::ReadProcessMemory(*scoped, address, buffer.data(),
                                                       CopyLength(buffer, size), &outcome.bytesCopied));
    return outcome;
  }
  os::ProcessHandle handle = OpenNamedProcess(process, outcome.status);
  if (!handle.Valid()) return outcome;
  return ReadAndClose(std::move(handle), address, buffer, size);
}

ReadOutcome ReadFileBytes(const FileSetting& file, uint64_t position, std::vector<uint8_t>& buffer,
                          int32_t size) {
  const os::FileReadResult r =
      os::ReadFileAt(SystemPath(file.path.View()).Get(), position, buffer.data(), CopyLength(buffer, size));
  ReadOutcome outcome;
  outcome.wentAhead = r.opened;
  outcome.status = FromOsError(r.error);
  outcome.address = position;
  outcome.bytesCopied = r.bytesRead;
  return outcome;
}

ReadOutcome ReadSourceBytes(std::vector<uint8_t>& buffer, const SourceSetting& source, int32_t size,
                            int64_t startShift) {
  ReadOutcome outcome;
  if (size <= 0) return outcome;
  const auto requested = static_cast<std::size_t>(size);
  if (requested > buffer.capacity() && !BufferFitsMemory(requested)) {
    outcome.status = ReadStatus::OutOfMemory;
    return outcome;
  }

  // The shift moves the start to the block's first line; a start that it moves below address 0
  // (or past the top) names no block at all, where wrapping would read an unrelated one.
  std::optional<uint64_t> address = ReadAddress(source);
  if (address) {
    const uint64_t shiftSize =
        startShift < 0 ? 0 - static_cast<uint64_t>(startShift) : static_cast<uint64_t>(startShift);
    if (startShift < 0 ? shiftSize > *address : shiftSize > UINT64_MAX - *address) {
      outcome.address = *address;
      address.reset();
    } else {
      address = startShift < 0 ? *address - shiftSize : *address + shiftSize;
      outcome.address = *address;
    }
  }

  // No request takes more memory than its source can deliver. A process range that is not
  // wholly readable is not read at all (the buffer stays as it was); a regular file delivers
  // what lies between the position and its end, so the buffer grows no further than that.
  std::size_t length = requested;
  os::ProcessHandle process;
  const os::ProcessHandle* scoped = nullptr;  // the process an expression scope holds open
  ReadStatus openStatus = ReadStatus::Ok;
  if (address) {
    switch (source.Kind()) {
      case SourceKind::Process: {
        const auto& record = static_cast<const ProcessSetting&>(source);
        scoped = ScopedProcess(record);
        if (scoped == nullptr) process = OpenNamedProcess(record, openStatus);
        const os::ProcessHandle& target = scoped ? *scoped : process;
        if (!target.Valid()) break;
        const os::Error range = os::CheckRangeReadable(target, *address, requested);
        if (range == os::Error::NotFound) {  // it ended meanwhile: as if it had not been found
          process.Close();
          scoped = nullptr;
          openStatus = ReadStatus::ProcessNotFound;
        } else if (range != os::Error::None) {
          outcome.status = FromOsError(range);
          return outcome;
        }
        break;
      }
      case SourceKind::File: {
        const auto& file = static_cast<const FileSetting&>(source);
        if (const auto fileSize = os::RegularFileSize(SystemPath(file.path.View()).Get())) {
          const uint64_t remaining = *fileSize > *address ? *fileSize - *address : 0;
          if (requested > remaining)
            length = static_cast<std::size_t>(
                std::min<uint64_t>(requested, std::max<uint64_t>(buffer.size(), remaining)));
        }
        break;
      }
    }
  }

  // Growing keeps the old bytes and zero-fills the rest; a failed allocation leaves the buffer
  // as it was. Resizing to the same size keeps the storage.
  try {
    buffer.resize(length);
  } catch (const std::bad_alloc&) {
    outcome.status = ReadStatus::OutOfMemory;
    return outcome;
  } catch (const std::length_error&) {
    outcome.status = ReadStatus::OutOfMemory;
    return outcome;
  }
  outcome.wentAhead = true;
  if (!address) {
    outcome.status = ReadStatus::BadAddress;
    return outcome;
  }

  ReadOutcome copy;
  switch (source.Kind()) {
    case SourceKind::Process:
      if (scoped != nullptr) {
        copy = ReadProcessBytes(static_cast<const ProcessSetting&>(source), *address, buffer, size);
      } else if (process.Valid()) {
        copy = ReadAndClose(std::move(process), *address, buffer, size);
      } else {
        copy.status = openStatus;
      }
      break;
    case SourceKind::File:
      copy = ReadFileBytes(static_cast<const FileSetting&>(source), *address, buffer, size);
      if (copy.status == ReadStatus::Ok && length < requested) copy.status = ReadStatus::ShortRead;
      break;
  }
  outcome.status = copy.status;
  outcome.bytesCopied = copy.bytesCopied;
  outcome.processId = copy.processId;
  return outcome;
}

}  // namespace model
