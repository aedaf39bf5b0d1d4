/*
 * Turns the setting's path into a system path on each call and keeps no handle, so two calls in a
 * row can meet different files.
 */
#include "model/FileSource.h"

#include <algorithm>

#include "model/Utf.h"
#include "os/File.h"
#include "os/FileIdentity.h"

namespace model {

ReadOutcome FileSource::Read(uint64_t address, void* dest, std::size_t size) {
  const os::FileReadResult r = os::ReadFileAt(SystemPath(setting_.path.View()).Get(), address, dest, size);
  ReadOutcome outcome;
  outcome.wentAhead = r.opened;
  outcome.status = ReadStatusOf(r.error);
  outcome.address = address;
  outcome.bytesCopied = r.bytesRead;
  return outcome;
}

RangeCheck FileSource::CheckRange(uint64_t address, std::size_t size) {
  const auto fileSize = os::RegularFileSize(SystemPath(setting_.path.View()).Get());
  if (!fileSize) return {ReadStatus::Ok, size};
  // Compared before subtracting, as the unsigned difference would wrap past the end: in a 100-byte
  // file, 20 bytes at 90 give 10, and at 100 or beyond 0.
  const uint64_t remaining = *fileSize > address ? *fileSize - address : 0;
  return {ReadStatus::Ok, std::min<uint64_t>(size, remaining)};
}

std::string FileSource::Describe() const {
  return "file \"" + Utf16ToUtf8(setting_.path.View()) + "\"";
}

SourceIdentity FileSource::Identity() {
  SourceIdentity identity;
  identity.kind = SourceKind::File;
  const auto id = os::FileIdOf(SystemPath(setting_.path.View()).Get());
  // Without an id, known keeps its default and only the kind is filled in.
  if (!id) return identity;
  identity.known = true;
  identity.object = id->volume;
  identity.instance = id->index;
  return identity;
}

}  // namespace model
