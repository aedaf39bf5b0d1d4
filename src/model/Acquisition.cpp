#include "model/Acquisition.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "model/Expression.h"
#include "model/ExpressionSource.h"
#include "model/Utf.h"
#include "os/File.h"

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
  for (const uint32_t id : os::ListProcessIds()) {
    const auto executable = os::ExecutableName(id);
    if (!executable || !EqualFoldingAscii(*executable, wanted)) continue;
    os::ProcessHandle handle = os::OpenProcess(id);
    if (!handle.Valid()) continue;
    // The id may have been reused between the name check and the open: check again.
    const auto again = os::ExecutableName(id);
    if (again && EqualFoldingAscii(*again, wanted)) return handle;
  }
  return {};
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

ReadOutcome ReadProcessBytes(const ProcessSetting& process, uint64_t address, std::vector<uint8_t>& buffer,
                             int32_t size) {
  ReadOutcome outcome;
  outcome.address = address;
  // Inside an expression scope that has opened this record's process, the read uses that one.
  if (const os::ProcessHandle* scoped = ScopedProcess(process)) {
    outcome.wentAhead = true;
    outcome.status = FromOsError(
        os::ReadProcessMemory(*scoped, address, buffer.data(), CopyLength(buffer, size), &outcome.bytesCopied));
    return outcome;
  }
  switch (process.targetKind) {
    case 0: {
      if (process.processName.Empty()) {
        outcome.status = ReadStatus::EmptyProcessName;
        return outcome;
      }
      return ReadAndClose(FindProcessByName(process.processName.View()), address, buffer, size);
    }
    case 1: {
      os::Error error = os::Error::None;
      os::ProcessHandle handle = os::OpenProcess(process.processId, &error);
      if (!handle.Valid()) {
        outcome.status = FromOsError(error);
        return outcome;
      }
      return ReadAndClose(std::move(handle), address, buffer, size);
    }
    default:
      outcome.status = ReadStatus::BadTargetKind;
      return outcome;
  }
}

ReadOutcome ReadFileBytes(const FileSetting& file, uint64_t position, std::vector<uint8_t>& buffer,
                          int32_t size) {
  const os::FileReadResult r =
      os::ReadFileAt(Utf16ToUtf8(file.path.View()), position, buffer.data(), CopyLength(buffer, size));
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
  // Growing keeps the old bytes and zero-fills the rest; a failed allocation leaves the buffer
  // as it was. Resizing to the same size keeps the storage.
  try {
    buffer.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    outcome.status = ReadStatus::OutOfMemory;
    return outcome;
  } catch (const std::length_error&) {
    outcome.status = ReadStatus::OutOfMemory;
    return outcome;
  }
  outcome.wentAhead = true;

  const auto base = ReadAddress(source);
  if (!base) {
    outcome.status = ReadStatus::BadAddress;
    return outcome;
  }
  // The shift moves the start to the block's first line; a start that it moves below address 0
  // (or past the top) names no block at all, where wrapping would read an unrelated one.
  const uint64_t shiftSize =
      startShift < 0 ? 0 - static_cast<uint64_t>(startShift) : static_cast<uint64_t>(startShift);
  if (startShift < 0 ? shiftSize > *base : shiftSize > UINT64_MAX - *base) {
    outcome.address = *base;
    outcome.status = ReadStatus::BadAddress;
    return outcome;
  }
  const uint64_t address = startShift < 0 ? *base - shiftSize : *base + shiftSize;

  ReadOutcome copy;
  switch (source.Kind()) {
    case SourceKind::Process:
      copy = ReadProcessBytes(static_cast<const ProcessSetting&>(source), address, buffer, size);
      break;
    case SourceKind::File:
      copy = ReadFileBytes(static_cast<const FileSetting&>(source), address, buffer, size);
      break;
  }
  outcome.status = copy.status;
  outcome.address = address;
  outcome.bytesCopied = copy.bytesCopied;
  outcome.processId = copy.processId;
  return outcome;
}
