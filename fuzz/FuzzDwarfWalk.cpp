// The debug information of a damaged object: the input is an ELF file (the seeds are a small
// program with debug information of structs, arrays, pointers and anonymous members), read as a
// module of a source whose memory is the input itself. Every look-up ends with an answer or a
// reason; none crashes or hangs.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "model/DebugInfo.h"
#include "model/Source.h"
#include "model/VariableLookup.h"

using namespace model;

namespace {

// A source with one module (the file) whose memory repeats the input's bytes.
class ImageSource final : public ISource {
 public:
  ImageSource(std::string path, const uint8_t* data, size_t size)
      : path_(std::move(path)), data_(data), size_(size) {}
  SourceKind Kind() const override { return SourceKind::Process; }
  ReadOutcome Read(uint64_t address, void* dest, std::size_t size) override {
    ReadOutcome r;
    r.wentAhead = true;
    r.address = address;
    if (size_ == 0 || address > (1ull << 48)) {
      r.status = ReadStatus::Unreadable;
      return r;
    }
    auto* out = static_cast<unsigned char*>(dest);
    for (std::size_t i = 0; i < size; ++i) out[i] = data_[(address + i) % size_];
    r.status = ReadStatus::Ok;
    r.bytesCopied = size;
    return r;
  }
  RangeCheck CheckRange(uint64_t, std::size_t size) override { return {ReadStatus::Ok, size}; }
  std::string Describe() const override { return "process \"fuzz\""; }
  std::string WhyUnavailable() override { return {}; }
  SourceIdentity Identity() override { return {}; }
  int PointerBytes() override { return 8; }
  SymbolLookup FindSymbol(std::string_view) override { return {SymbolLookup::Found::NoSymbol, 0}; }
  SymbolLookup ModuleBase(std::string_view) override { return {SymbolLookup::Found::NoModule, 0}; }
  ModuleList Modules() override { return {SymbolLookup::Found::Address, {{"fuzz", path_, 0x1000}}}; }
  bool BigEndian() override { return false; }

 private:
  std::string path_;
  const uint8_t* data_;
  size_t size_;
};

const char* const kPaths[] = {
    "g",
    "g.frame.height",
    "g.table[3]",
    "g.grid[2][4]",
    "g.half",
    "g.head->next->next->next->value",
    "g.current->pixels[7]",
    "ring[1].next->next",
    "samples",
    "tls_value",
    "g.nothing",
    "nothing",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/quorvel-fuzz-dwarf-" + std::to_string(getpid());
  // The file goes with the process.
  static const struct Remove {
    ~Remove() { std::remove(path.c_str()); }
  } remove;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  DebugInfo::ForgetAll();
  ImageSource source(path, data, size);
  for (const char* p : kPaths) {
    const VariableOutcome out = LookUpVariable(source, p);
    FUZZ_CHECK(out.ok || !out.error.empty());
  }
  if (auto info = DebugInfo::Of(path)) {
    const auto names = info->VariableNames("", 64);
    for (const std::string& name : names) {
      const VariableOutcome out = LookUpVariable(source, name);
      FUZZ_CHECK(out.ok || !out.error.empty());
    }
  }
  return 0;
}
