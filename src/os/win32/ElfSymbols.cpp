// Windows: no ELF files and no /proc, so sym and mod find nothing (the peeks still read).
#include "os/ElfSymbols.h"
#include "os/ProcessMaps.h"

namespace os {

// Answers each process and symbol query at once with an empty result, without touching a process
// or a file; only PathInProcessRoot returns something usable, its own argument.
std::optional<std::vector<MappedFile>> ReadMappedFiles(uint32_t) {
  return std::nullopt;
}

std::optional<std::string> ReadMapsText(uint32_t) {
  return std::nullopt;
}

std::vector<MappedFile> ParseMappedFiles(std::string_view) {
  return {};
}

std::optional<std::string> MappedFileRanges(uint32_t) {
  return std::nullopt;
}

std::optional<uint64_t> ExecutableInode(uint32_t) {
  return std::nullopt;
}

// With no per-process root to go through, the path stays as it is.
std::string PathInProcessRoot(uint32_t, const std::string& path) {
  return path;
}

std::optional<ElfSymbols::Identity> ElfSymbols::IdentityOf(const std::string&) {
  return std::nullopt;
}

// The caller may pass a null why; otherwise it receives the reason that goes with the null result.
std::shared_ptr<const ElfSymbols> ElfSymbols::Load(const std::string&, const std::string&, std::string* why) {
  if (why) *why = "the Windows build reads no ELF files yet";
  return nullptr;
}

std::optional<uint64_t> ElfSymbols::Find(std::string_view) const {
  return std::nullopt;
}

std::optional<uint64_t> ElfSymbols::AddressOfFileOffset(uint64_t) const {
  return std::nullopt;
}

}  // namespace os
