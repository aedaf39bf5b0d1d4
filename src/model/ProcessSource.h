#pragma once
// Another process as a source: found by executable name (the first that may be read) or by id,
// opened at the first use of the object and held until it is destroyed. Linux and Windows
// through the os layer.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "model/Settings.h"
#include "model/Source.h"
#include "os/Process.h"

namespace model {

class ProcessModules;

// The first process, in ascending id order, whose executable file name equals name (ASCII
// letters compared without regard to case) and whose memory may be read, opened; when no match
// may be read, the first match; an invalid handle when none matches or the name is empty.
os::ProcessHandle FindProcessByName(std::u16string_view name);

class ProcessSource final : public ISource {
 public:
  // The record must outlive the object.
  explicit ProcessSource(const ProcessSetting& setting) : setting_(setting) {}

  SourceKind Kind() const override { return SourceKind::Process; }
  ReadOutcome Read(uint64_t address, void* dest, std::size_t size) override;
  RangeCheck CheckRange(uint64_t address, std::size_t size) override;
  std::string Describe() const override;
  std::string WhyUnavailable() override;
  SourceIdentity Identity() override;
  int PointerBytes() override;
  SymbolLookup FindSymbol(std::string_view text) override;
  SymbolLookup ModuleBase(std::string_view name) override;
  ModuleList Modules() override;
  bool BigEndian() override { return false; }

  // The process, opened at the first call; an invalid handle when it cannot be (OpenStatus says
  // why).
  const os::ProcessHandle& Handle();
  ReadStatus OpenStatus();

 private:
  ProcessModules* Mapped();  // null when the process or its mappings cannot be read

  const ProcessSetting& setting_;
  bool opened_ = false;
  os::ProcessHandle handle_;
  ReadStatus openStatus_ = ReadStatus::Ok;
  os::Error openError_ = os::Error::None;
  bool modulesRead_ = false;  // looked up once per object
  std::shared_ptr<ProcessModules> modules_;
  int pointerBytes_ = 0;  // 0: not known yet
  bool loadedRead_ = false;  // the loaded objects: listed once per object
  ModuleList loaded_;
};

}  // namespace model
