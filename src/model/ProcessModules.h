#pragma once
// The ELF objects a process has mapped and their symbols, kept across reads: the modules of a
// process are found again from a cache while its process id and its mapped files stay the same,
// and the symbols of a file are read once for as long as the file is unchanged.
// Safe for several threads: the caches are shared by every thread that evaluates expressions, and
// an entry is shared by the threads that read the same process.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Source.h"
#include "os/ElfSymbols.h"
#include "os/ProcessMaps.h"

namespace model {

class ProcessModules {
 public:
  // The modules of the process with this id as it is mapped now; nothing when its mappings
  // cannot be read.
  static std::shared_ptr<ProcessModules> Of(uint32_t id);

  // Empties the caches (for tests and benchmarks that measure a cold look-up).
  static void ForgetAll();

  // The address at which file offset 0 of the module is mapped in its load: the main executable
  // for an empty name, else the first mapped object whose file name is name. Nothing when none is.
  std::optional<uint64_t> ModuleBase(std::string_view name);

  enum class Found { Symbol, NoSymbol, NoModule };
  struct SymbolAddress {
    Found found = Found::NoSymbol;
    uint64_t address = 0;
    // NoSymbol: the first object searched whose symbols could not be read, and why ("its symbol
    // names overlap too much to be read"); empty when every one could be.
    std::string unreadablePath = {};
    std::string unreadableWhy = {};
  };
  // "name" searches the main executable, then every mapped object in address order;
  // "module!name" only the object of that file name ("" before the "!": the executable).
  SymbolAddress FindSymbol(std::string_view text);

  // The mapped ELF objects, the executable first, with the paths under which this program opens
  // them and their load biases.
  std::vector<LoadedModule> Loaded();

  // The pointer width of the process (the class of its executable): 8 or 4; 0 when unknown.
  int PointerBytes();

  uint32_t Id() const { return id_; }

 private:
  struct Span {
    uint64_t start = 0;   // a mapping of the file: where it starts ...
    uint64_t offset = 0;  // ... and which file offset it maps
    bool executable = false;
  };
  struct Module {
    std::string name;  // file name: the text after the last '/'
    std::string path;
    uint64_t device = 0;
    uint64_t inode = 0;
    std::vector<Span> spans;  // every mapping of the file, in address order
    bool loaded = false;
    std::shared_ptr<const os::ElfSymbols> symbols;  // null: no ELF file, or not readable
    std::string why;                                // an ELF file whose symbols cannot be read: why
    uint64_t bias = 0;                              // with symbols: run-time minus link-time address
  };

  // Index of the module of that file name or, failing that, of that DT_SONAME (the name a
  // program links against, "libfoo.so.1" for a file libfoo.so.1.2.3); empty: the executable.
  // modules_.size() when there is none.
  std::size_t ModuleIndex(std::string_view name);
  const os::ElfSymbols* Symbols(Module& module);
  // The load bias of the mappings that form the loaded object (see Symbols).
  static uint64_t LoadBias(const Module& module, const os::ElfSymbols& symbols);
  std::optional<uint64_t> Lookup(Module& module, std::string_view name);

  std::mutex mutex_;  // guards the modules' symbols, loaded at their first look-up
  uint32_t id_ = 0;
  std::string ranges_;                  // the file-backed ranges last seen: the same are the same entry
  std::string mapsText_;                // the map list last seen: the same text is the same entry
  std::vector<os::MappedFile> mapped_;  // what the entry was made from
  std::vector<Module> modules_;         // the executable first, then in address order
};

}  // namespace model
