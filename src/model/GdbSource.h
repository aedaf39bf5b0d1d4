#pragma once
// A target behind a GDB remote stub as a source: the address is the target's memory address.
// Every object on one stub address shares that address's connection (GdbConnection), opened at
// the first use and kept between reads. Names come from --symbols (the program's ELF file,
// moved by the stub's qOffsets) or from the program file and libraries the stub reports, read
// on this machine (under the sysroot).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "model/Settings.h"
#include "model/Source.h"

namespace model {

class GdbConnection;

// The class and byte order of an ELF file, and its entry point.
struct ElfHeader {
  int pointerBytes = 0;  // 0: no ELF file
  bool bigEndian = false;
  uint64_t entry = 0;
};
ElfHeader ReadElfHeader(const std::string& path);

class GdbSource final : public ISource {
 public:
  // The record must outlive the object.
  explicit GdbSource(const GdbSetting& setting) : setting_(setting) {}
  ~GdbSource() override;

  SourceKind Kind() const override { return SourceKind::Gdb; }
  // A read that runs into memory the stub refuses delivers what lies before it (Unreadable).
  ReadOutcome Read(uint64_t address, void* dest, std::size_t size) override;
  // A stub cannot tell what is readable without reading: the size asked for.
  RangeCheck CheckRange(uint64_t address, std::size_t size) override;
  std::string Describe() const override;
  std::string WhyUnavailable() override;
  SourceIdentity Identity() override;
  int PointerBytes() override;
  bool BigEndian() override;
  SymbolLookup FindSymbol(std::string_view text) override;
  SymbolLookup ModuleBase(std::string_view name) override;
  ModuleList Modules() override;
  // Under --gdb-pause the target is stopped from BeginCycle to EndCycle, the connection held.
  void BeginCycle() override;
  void EndCycle() override;

  // The target's state as last seen ("running", "stopped", "held 1.2 ms a read"), without
  // asking the stub.
  std::string StateText();
  // The stub's answer for the panel: its features and the target's state, or why there is none.
  std::string StubReport();

 private:
  bool Open();  // under the connection's lock
  std::string Address() const;
  void Layout();

  const GdbSetting& setting_;
  std::shared_ptr<GdbConnection> connection_;
  bool holding_ = false;
  int pointerBytes_ = 0;  // 0: not known yet
  bool bigEndian_ = false;
};

}  // namespace model
