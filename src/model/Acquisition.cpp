#include "model/Acquisition.h"

#include <algorithm>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

#include "model/Expression.h"
#include "model/ExpressionSource.h"
#include "model/FileSource.h"
#include "model/MemoryBudget.h"

namespace model {

namespace {

// Bytes that a step may copy: the request, but never more than the buffer holds.
std::size_t CopyLength(const std::vector<uint8_t>& buffer, int32_t size) {
  return size <= 0 ? 0 : std::min(buffer.size(), static_cast<std::size_t>(size));
}

}  // namespace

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
  outcome.status = ReadStatusOf(error);
  return outcome;
}

ReadOutcome ReadProcessBytes(const ProcessSetting& process, uint64_t address, std::vector<uint8_t>& buffer,
                             int32_t size) {
  if (ISource* scoped = ScopedSource(process))
    return scoped->Read(address, buffer.data(), CopyLength(buffer, size));
  ProcessSource own(process);
  return own.Read(address, buffer.data(), CopyLength(buffer, size));
}

ReadOutcome ReadFileBytes(const FileSetting& file, uint64_t position, std::vector<uint8_t>& buffer,
                          int32_t size) {
  FileSource source(file);
  return source.Read(position, buffer.data(), CopyLength(buffer, size));
}

namespace {

// A read through the given object, or (null) through the one that the current scope holds for
// this record, or else one of its own. The address is evaluated first: when its expressions use
// the source, they make the scope's object, which the read then uses too.
ReadOutcome ReadThrough(std::vector<uint8_t>& buffer, ISource* given, const SourceSetting& setting,
                        int32_t size, int64_t startShift) {
  ReadOutcome outcome;
  if (size <= 0) return outcome;
  const auto requested = static_cast<std::size_t>(size);
  if (requested > buffer.capacity() && !BufferFitsMemory(requested)) {
    outcome.status = ReadStatus::OutOfMemory;
    return outcome;
  }

  // The shift moves the start to the block's first line; a start that it moves below address 0
  // (or past the top) names no block at all, where wrapping would read an unrelated one.
  std::optional<uint64_t> address = ReadAddress(setting);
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

  ISource* source = given != nullptr ? given : ScopedSource(setting);
  std::optional<LocalSource> own;
  if (source == nullptr) {
    own.emplace(setting);
    source = own->Get();
    if (source == nullptr) return outcome;
  }

  // No request takes more memory than its source can deliver. A range that cannot be read at
  // all is not read (the buffer stays as it was); a source that delivers fewer bytes (a regular
  // file between the position and its end) grows the buffer no further than that.
  std::size_t length = requested;
  if (address) {
    const RangeCheck range = source->CheckRange(*address, requested);
    if (range.refused != ReadStatus::Ok) {
      outcome.status = range.refused;
      return outcome;
    }
    if (range.deliverable < requested)
      length = static_cast<std::size_t>(
          std::min<uint64_t>(requested, std::max<uint64_t>(buffer.size(), range.deliverable)));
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

  const ReadOutcome copy = source->Read(*address, buffer.data(), CopyLength(buffer, size));
  outcome.status = copy.status;
  if (copy.status == ReadStatus::Ok && length < requested) outcome.status = ReadStatus::ShortRead;
  outcome.bytesCopied = copy.bytesCopied;
  outcome.processId = copy.processId;
  outcome.processMatches = copy.processMatches;
  return outcome;
}

}  // namespace

ReadOutcome ReadSourceBytes(std::vector<uint8_t>& buffer, const SourceSetting& source, int32_t size,
                            int64_t startShift) {
  return ReadThrough(buffer, nullptr, source, size, startShift);
}

ReadOutcome ReadSourceBytes(std::vector<uint8_t>& buffer, ISource& source, const SourceSetting& setting,
                            int32_t size, int64_t startShift) {
  return ReadThrough(buffer, &source, setting, size, startShift);
}

}  // namespace model
