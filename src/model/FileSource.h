#pragma once
// A file as a source: the address is the byte position. Each read opens the file at its path
// anew (so that a file replaced under its path is read as it is now) and closes it again.

#include <cstdint>
#include <string>
#include <string_view>

#include "model/Settings.h"
#include "model/Source.h"

namespace model {

class FileSource final : public ISource {
 public:
  // The record must outlive the object.
  explicit FileSource(const FileSetting& setting) : setting_(setting) {}

  SourceKind Kind() const override { return SourceKind::File; }
  // Past the end of the file the rest of dest keeps its bytes (ShortRead).
  ReadOutcome Read(uint64_t address, void* dest, std::size_t size) override;
  // A regular file delivers what lies between the position and its end; a device cannot tell.
  RangeCheck CheckRange(uint64_t address, std::size_t size) override;
  std::string Describe() const override;
  std::string WhyUnavailable() override { return {}; }
  SourceIdentity Identity() override;
  int PointerBytes() override { return 8; }
  SymbolLookup FindSymbol(std::string_view) override { return {SymbolLookup::Found::NoSymbols, 0}; }
  SymbolLookup ModuleBase(std::string_view) override { return {SymbolLookup::Found::NoSymbols, 0}; }
  ModuleList Modules() override { return {}; }
  bool BigEndian() override { return false; }

 private:
  const FileSetting& setting_;
};

}  // namespace model
