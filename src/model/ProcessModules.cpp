#include "model/ProcessModules.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace model {

namespace {

// Processes kept: enough for a few views on different programs at once.
constexpr std::size_t kProcessesKept = 8;
// Files kept beyond those that kept processes use.
constexpr std::size_t kFilesKept = 256;

// Guards the two caches below and what Of reads and changes of their entries (the map texts);
// a look-up of symbols inside one entry takes that entry's own lock.
std::mutex& CacheMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<std::shared_ptr<ProcessModules>>& Processes() {
  static std::vector<std::shared_ptr<ProcessModules>> processes;  // most recently used first
  return processes;
}

// Symbol tables by device and inode; an entry serves while the file's identity is unchanged.
std::map<std::pair<uint64_t, uint64_t>, std::shared_ptr<const os::ElfSymbols>>& Files() {
  static std::map<std::pair<uint64_t, uint64_t>, std::shared_ptr<const os::ElfSymbols>> files;
  return files;
}

std::shared_ptr<const os::ElfSymbols> LoadFile(const std::string& path, uint64_t inode, std::string& why) {
  const auto identity = os::ElfSymbols::IdentityOf(path);
  if (!identity || identity->inode != inode) return nullptr;  // replaced since it was mapped
  const std::pair<uint64_t, uint64_t> key{identity->device, identity->inode};
  {
    const std::lock_guard<std::mutex> lock(CacheMutex());
    auto& files = Files();
    if (const auto it = files.find(key); it != files.end() && it->second->FileIdentity() == *identity)
      return it->second;
  }
  // Read outside the lock: another thread's look-ups need not wait for this file. Two threads
  // that read the same file at once keep the table of the last one.
  auto symbols = os::ElfSymbols::Load(path, "/usr/lib/debug", &why);
  if (!symbols || symbols->FileIdentity().inode != inode) return nullptr;
  const std::lock_guard<std::mutex> lock(CacheMutex());
  auto& files = Files();
  if (files.size() >= kFilesKept) {
    // Drop the tables no kept process holds.
    for (auto it = files.begin(); it != files.end();)
      it = it->second.use_count() == 1 ? files.erase(it) : std::next(it);
  }
  files[key] = symbols;
  return symbols;
}

}  // namespace

std::shared_ptr<ProcessModules> ProcessModules::Of(uint32_t id) {
  // The same file-backed ranges in the same process: the same files (each file is checked
  // against the inode the map list gave when its symbols are read).
  const auto ranges = os::MappedFileRanges(id);
  const std::lock_guard<std::mutex> lock(CacheMutex());
  auto& processes = Processes();
  if (ranges) {
    for (auto it = processes.begin(); it != processes.end(); ++it) {
      if ((*it)->id_ != id || (*it)->ranges_ != *ranges) continue;
      std::rotate(processes.begin(), it, it + 1);
      return processes.front();
    }
  }
  auto text = os::ReadMapsText(id);
  if (!text) return nullptr;
  // An unchanged text needs no parsing; a changed one (the heap grew, say) may still list the
  // same files.
  std::optional<std::vector<os::MappedFile>> mapped;
  for (auto it = processes.begin(); it != processes.end(); ++it) {
    if ((*it)->id_ != id) continue;
    if ((*it)->mapsText_ != *text) {
      if (!mapped) mapped = os::ParseMappedFiles(*text);
      if ((*it)->mapped_ != *mapped) continue;
      (*it)->mapsText_ = std::move(*text);
    }
    (*it)->ranges_ = ranges.value_or(std::string());
    std::rotate(processes.begin(), it, it + 1);
    return processes.front();
  }
  if (!mapped) mapped = os::ParseMappedFiles(*text);

  auto entry = std::make_shared<ProcessModules>();
  entry->id_ = id;
  const auto exeInode = os::ExecutableInode(id);
  for (const os::MappedFile& m : *mapped) {
    const auto same = std::find_if(entry->modules_.begin(), entry->modules_.end(), [&](const Module& k) {
      return k.inode == m.inode && k.device == m.device && k.path == m.path;
    });
    if (same != entry->modules_.end()) {
      same->spans.push_back({m.start, m.offset, m.executable});
      continue;
    }
    Module module;
    module.path = m.path;
    module.name = m.path.substr(m.path.rfind('/') + 1);
    module.device = m.device;
    module.inode = m.inode;
    module.spans.push_back({m.start, m.offset, m.executable});
    entry->modules_.push_back(std::move(module));
  }
  if (exeInode) {
    const auto exe = std::find_if(entry->modules_.begin(), entry->modules_.end(),
                                  [&](const Module& k) { return k.inode == *exeInode; });
    if (exe != entry->modules_.end()) std::rotate(entry->modules_.begin(), exe, exe + 1);
  }
  entry->mapped_ = std::move(*mapped);
  entry->mapsText_ = std::move(*text);
  entry->ranges_ = ranges.value_or(std::string());

  processes.insert(processes.begin(), entry);
  if (processes.size() > kProcessesKept) processes.resize(kProcessesKept);
  return entry;
}

void ProcessModules::ForgetAll() {
  const std::lock_guard<std::mutex> lock(CacheMutex());
  Processes().clear();
  Files().clear();
}

std::size_t ProcessModules::ModuleIndex(std::string_view name) {
  if (name.empty()) return 0;
  for (std::size_t i = 0; i < modules_.size(); ++i)
    if (modules_[i].name == name) return i;
  for (std::size_t i = 0; i < modules_.size(); ++i) {
    const os::ElfSymbols* symbols = Symbols(modules_[i]);
    if (symbols && symbols->SoName() == name) return i;
  }
  return modules_.size();
}

std::optional<uint64_t> ProcessModules::ModuleBase(std::string_view name) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const std::size_t i = ModuleIndex(name);
  if (i >= modules_.size()) return std::nullopt;
  Module& module = modules_[i];
  if (const os::ElfSymbols* symbols = Symbols(module))
    if (const auto first = symbols->AddressOfFileOffset(0)) return module.bias + *first;  // modulo 2^64
  // No ELF layout to go by: the first mapping of file offset 0, else the first mapping.
  const auto zero =
      std::find_if(module.spans.begin(), module.spans.end(), [](const Span& s) { return s.offset == 0; });
  const Span& span = zero != module.spans.end() ? *zero : module.spans.front();
  return span.start - span.offset;
}

uint64_t ProcessModules::LoadBias(const Module& module, const os::ElfSymbols& symbols) {
  // Each mapping that lines up with a segment of the file gives a bias; the mappings of one load
  // all give the same. Another mapping of the file (mapped plainly, not loaded) gives its own,
  // from fewer mappings and seldom an executable one: the load is the bias with an executable
  // mapping and, after that, the most mappings; the lowest address among equals.
  struct Candidate {
    uint64_t bias;
    std::size_t mappings;
    bool executable;
  };
  std::vector<Candidate> candidates;
  for (const Span& span : module.spans) {
    const auto laidOut = symbols.AddressOfFileOffset(span.offset);
    if (!laidOut) continue;
    const uint64_t bias = span.start - *laidOut;  // modulo 2^64
    const auto it = std::find_if(candidates.begin(), candidates.end(),
                                 [&](const Candidate& c) { return c.bias == bias; });
    if (it == candidates.end()) {
      candidates.push_back({bias, 1, span.executable});
    } else {
      ++it->mappings;
      it->executable = it->executable || span.executable;
    }
  }
  if (candidates.empty()) return module.spans.front().start - module.spans.front().offset;
  const auto best =
      std::min_element(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.executable != b.executable) return a.executable;
        return a.mappings > b.mappings;
      });
  return best->bias;
}

const os::ElfSymbols* ProcessModules::Symbols(Module& module) {
  if (!module.loaded) {
    module.loaded = true;
    module.symbols = LoadFile(os::PathInProcessRoot(id_, module.path), module.inode, module.why);
    if (module.symbols) module.bias = LoadBias(module, *module.symbols);
  }
  return module.symbols.get();
}

std::optional<uint64_t> ProcessModules::Lookup(Module& module, std::string_view name) {
  const os::ElfSymbols* symbols = Symbols(module);
  if (!symbols) return std::nullopt;
  const auto value = symbols->Find(name);
  if (!value) return std::nullopt;
  return module.bias + *value;
}

std::vector<LoadedModule> ProcessModules::Loaded() {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::vector<LoadedModule> loaded;
  for (Module& module : modules_) {
    if (!Symbols(module)) continue;  // no ELF object, or one that cannot be read
    loaded.push_back({module.name, os::PathInProcessRoot(id_, module.path), module.bias});
  }
  return loaded;
}

int ProcessModules::PointerBytes() {
  const std::lock_guard<std::mutex> lock(mutex_);
  const os::ElfSymbols* exe = modules_.empty() ? nullptr : Symbols(modules_.front());
  return exe ? (exe->Is64Bit() ? 8 : 4) : 0;
}

ProcessModules::SymbolAddress ProcessModules::FindSymbol(std::string_view text) {
  const std::lock_guard<std::mutex> lock(mutex_);
  SymbolAddress none;
  const auto notFound = [&](const Module& module) {
    if (none.unreadablePath.empty() && !module.why.empty()) {
      none.unreadablePath = module.path;
      none.unreadableWhy = module.why;
    }
  };
  const auto bang = text.find('!');
  if (bang != std::string_view::npos) {
    const std::size_t i = ModuleIndex(text.substr(0, bang));
    if (i >= modules_.size()) return {Found::NoModule, 0};
    if (const auto address = Lookup(modules_[i], text.substr(bang + 1))) return {Found::Symbol, *address};
    notFound(modules_[i]);
    return none;
  }
  for (Module& module : modules_) {
    if (const auto address = Lookup(module, text)) return {Found::Symbol, *address};
    notFound(module);
  }
  return none;
}

}  // namespace model
