#pragma once
// A source for tests that wraps the real source object of a record and lets a test step into its
// reads: to hold a read at a gate, to make it slow, or to change what it delivers. Everything
// else (range checks, names, symbols) is the real source's.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "model/Source.h"

namespace support {

class WrappedSource final : public model::ISource {
 public:
  // around(read) is called for every read in place of the real one; it calls read() to read.
  using Around = std::function<model::ReadOutcome(uint64_t address, void* dest, std::size_t size,
                                                  const std::function<model::ReadOutcome()>& read)>;
  WrappedSource(const model::SourceSetting& setting, Around around)
      : inner_(model::OpenSource(setting)), around_(std::move(around)) {}

  model::SourceKind Kind() const override { return inner_->Kind(); }
  model::ReadOutcome Read(uint64_t address, void* dest, std::size_t size) override {
    return around_(address, dest, size, [&] { return inner_->Read(address, dest, size); });
  }
  model::RangeCheck CheckRange(uint64_t address, std::size_t size) override {
    return inner_->CheckRange(address, size);
  }
  std::string Describe() const override { return inner_->Describe(); }
  std::string WhyUnavailable() override { return inner_->WhyUnavailable(); }
  model::SourceIdentity Identity() override { return inner_->Identity(); }
  int PointerBytes() override { return inner_->PointerBytes(); }
  model::SymbolLookup FindSymbol(std::string_view text) override { return inner_->FindSymbol(text); }
  model::SymbolLookup ModuleBase(std::string_view name) override { return inner_->ModuleBase(name); }
  model::ModuleList Modules() override { return inner_->Modules(); }
  bool BigEndian() override { return inner_->BigEndian(); }

  // A maker of such sources for a document reader (render::DocumentReader::SourceMaker's shape).
  static std::function<std::unique_ptr<model::ISource>(const model::SourceSetting&)> Maker(Around around) {
    return
        [around = std::move(around)](const model::SourceSetting& setting) -> std::unique_ptr<model::ISource> {
          return std::make_unique<WrappedSource>(setting, around);
        };
  }

 private:
  std::unique_ptr<model::ISource> inner_;
  Around around_;
};

}  // namespace support
