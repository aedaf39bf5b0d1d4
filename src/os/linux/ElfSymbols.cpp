// Linux: ELF files read through elfutils' libelf, in its reading mode (ELF_C_READ: section data
// is read with pread on demand, so a file that shrinks meanwhile gives an error, not a fault).
#include "os/ElfSymbols.h"

#include <cxxabi.h>
#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace os {

namespace {

// Symbol sections larger than this are taken as damaged rather than read.
constexpr uint64_t kMaxSectionBytes = uint64_t{1} << 30;
// Mangled names longer than this are not demangled: no name a user types is that long, and the
// demangler's work grows with the name.
constexpr std::size_t kMaxDemangledBytes = 4096;

bool LibelfReady() {
  static const bool ready = elf_version(EV_CURRENT) != EV_NONE;
  return ready;
}

ElfSymbols::Identity IdentityFromStat(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
          static_cast<uint64_t>(st.st_size),
          static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Opens a regular file read-only; -1 for anything else. O_NONBLOCK: a path that names a pipe
// must not wait for a writer.
int OpenRegular(const std::string& path, struct stat& st) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

class ElfFile {
 public:
  explicit ElfFile(int fd) : fd_(fd), elf_(LibelfReady() ? elf_begin(fd, ELF_C_READ, nullptr) : nullptr) {}
  ~ElfFile() {
    if (elf_) elf_end(elf_);
    close(fd_);
  }
  ElfFile(const ElfFile&) = delete;
  ElfFile& operator=(const ElfFile&) = delete;
  Elf* get() const { return elf_ && elf_kind(elf_) == ELF_K_ELF ? elf_ : nullptr; }

 private:
  int fd_;
  Elf* elf_;
};

Elf_Scn* FindSection(Elf* elf, uint32_t type) {
  for (Elf_Scn* scn = elf_nextscn(elf, nullptr); scn; scn = elf_nextscn(elf, scn)) {
    GElf_Shdr shdr;
    if (gelf_getshdr(scn, &shdr) && shdr.sh_type == type && shdr.sh_size > 0) return scn;
  }
  return nullptr;
}

// The DT_SONAME of a shared object, or empty.
std::string ReadSoName(Elf* elf) {
  Elf_Scn* scn = FindSection(elf, SHT_DYNAMIC);
  GElf_Shdr shdr;
  if (!scn || !gelf_getshdr(scn, &shdr) || shdr.sh_entsize == 0 || shdr.sh_size > kMaxSectionBytes) return {};
  Elf_Data* data = elf_getdata(scn, nullptr);
  if (!data) return {};
  const uint64_t count = shdr.sh_size / shdr.sh_entsize;
  for (uint64_t i = 0; i < count; ++i) {
    GElf_Dyn dyn;
    if (!gelf_getdyn(data, static_cast<int>(i), &dyn) || dyn.d_tag == DT_NULL) break;
    if (dyn.d_tag == DT_SONAME) {
      const char* name = elf_strptr(elf, shdr.sh_link, dyn.d_un.d_val);
      return name ? name : "";
    }
  }
  return {};
}

// The GNU build id as lowercase hexadecimal digits, or empty.
std::string BuildId(Elf* elf) {
  for (Elf_Scn* scn = elf_nextscn(elf, nullptr); scn; scn = elf_nextscn(elf, scn)) {
    GElf_Shdr shdr;
    if (!gelf_getshdr(scn, &shdr) || shdr.sh_type != SHT_NOTE || shdr.sh_size > (1u << 20)) continue;
    Elf_Data* data = elf_getdata(scn, nullptr);
    if (!data) continue;
    std::size_t at = 0;
    GElf_Nhdr note;
    std::size_t nameAt = 0, descAt = 0;
    while (at < data->d_size) {
      const std::size_t next = gelf_getnote(data, at, &note, &nameAt, &descAt);
      if (next == 0) break;
      const auto* bytes = static_cast<const unsigned char*>(data->d_buf);
      if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 &&
          std::string_view(reinterpret_cast<const char*>(bytes + nameAt), 3) == "GNU" && note.n_descsz > 1 &&
          note.n_descsz <= 64) {
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string id;
        for (std::size_t k = 0; k < note.n_descsz; ++k) {
          id.push_back(kDigits[bytes[descAt + k] >> 4]);
          id.push_back(kDigits[bytes[descAt + k] & 15]);
        }
        return id;
      }
      at = next;
    }
  }
  return {};
}

// "ns::f(int) const" -> "ns::f"; names without a parameter list stay as they are.
std::string WithoutParameters(std::string name) {
  for (const std::string_view q : {" const", " volatile", " &&", " &", " noexcept"}) {
    while (name.size() > q.size() && std::string_view(name).substr(name.size() - q.size()) == q)
      name.resize(name.size() - q.size());
  }
  if (name.empty() || name.back() != ')') return name;
  int depth = 0;
  for (std::size_t i = name.size(); i-- > 0;) {
    if (name[i] == ')')
      ++depth;
    else if (name[i] == '(' && --depth == 0)
      return name.substr(0, i);
  }
  return name;
}

}  // namespace

// The version names of a dynamic symbol table by their index in .gnu.version: those the object
// defines (.gnu.version_d) and those it needs (.gnu.version_r), which nm spells with a single '@'.
struct VersionNames {
  std::vector<std::string_view> names;  // by index; empty: none
  std::vector<bool> needed;
  std::string_view Name(std::size_t index) const {
    return index < names.size() ? names[index] : std::string_view();
  }
};

VersionNames ReadVersionNames(Elf* elf) {
  VersionNames out;
  const auto name = [&](Elf_Scn* scn, std::size_t offset) -> std::string_view {
    GElf_Shdr shdr;
    if (!gelf_getshdr(scn, &shdr)) return {};
    const char* text = elf_strptr(elf, shdr.sh_link, offset);
    return text ? std::string_view(text) : std::string_view();
  };
  const auto place = [&](std::size_t index, std::string_view text, bool needed) {
    if (index >= 0x8000 || text.empty()) return;
    if (index >= out.names.size()) {
      out.names.resize(index + 1);
      out.needed.resize(index + 1);
    }
    out.names[index] = text;
    out.needed[index] = needed;
  };
  if (Elf_Scn* scn = FindSection(elf, SHT_GNU_verdef)) {
    Elf_Data* data = elf_getdata(scn, nullptr);
    std::size_t at = 0;
    for (int k = 0; data && k < 0x8000; ++k) {
      GElf_Verdef def;
      GElf_Verdaux aux;
      if (!gelf_getverdef(data, static_cast<int>(at), &def) ||
          !gelf_getverdaux(data, static_cast<int>(at + def.vd_aux), &aux))
        break;
      if (!(def.vd_flags & VER_FLG_BASE)) place(def.vd_ndx, name(scn, aux.vda_name), false);
      if (def.vd_next == 0) break;
      at += def.vd_next;
    }
  }
  if (Elf_Scn* scn = FindSection(elf, SHT_GNU_verneed)) {
    Elf_Data* data = elf_getdata(scn, nullptr);
    std::size_t at = 0;
    for (int k = 0; data && k < 0x8000; ++k) {
      GElf_Verneed need;
      if (!gelf_getverneed(data, static_cast<int>(at), &need)) break;
      std::size_t auxAt = at + need.vn_aux;
      for (int a = 0; a < need.vn_cnt && a < 0x8000; ++a) {
        GElf_Vernaux aux;
        if (!gelf_getvernaux(data, static_cast<int>(auxAt), &aux)) break;
        place(aux.vna_other, name(scn, aux.vna_name), true);
        if (aux.vna_next == 0) break;
        auxAt += aux.vna_next;
      }
      if (need.vn_next == 0) break;
      at += need.vn_next;
    }
  }
  return out;
}

// Reads symbol sections into a table. The names stay views into the section's string table,
// which the table keeps; the bytes of names looked at are bounded by a few times the string
// table's size, so that a table whose names overlap (each a long run of the same bytes) is
// refused instead of costing its names' total length in time.
class ElfSymbolsReader {
 public:
  explicit ElfSymbolsReader(ElfSymbols& table) : table_(table) {}

  // Adds the defined data, function and IFUNC symbols of a symbol section; versym, when not
  // null, is the section's .gnu.version. False (why says) when the section cannot be read.
  bool Read(Elf* elf, Elf_Scn* scn, Elf_Scn* versym, std::string& why) {
    GElf_Shdr shdr;
    GElf_Shdr strShdr;
    Elf_Scn* strScn = nullptr;
    if (!gelf_getshdr(scn, &shdr) || shdr.sh_entsize == 0 || shdr.sh_size > kMaxSectionBytes ||
        !(strScn = elf_getscn(elf, shdr.sh_link)) || !gelf_getshdr(strScn, &strShdr) ||
        strShdr.sh_type != SHT_STRTAB || strShdr.sh_size > kMaxSectionBytes) {
      why = "its symbol table is damaged";
      return false;
    }
    Elf_Data* data = elf_getdata(scn, nullptr);
    Elf_Data* strData = elf_getdata(strScn, nullptr);
    if (!data || !strData || !strData->d_buf) {
      why = "its symbol table cannot be read";
      return false;
    }
    // The string table, kept whole with a zero after it, so that every name ends inside it.
    const std::size_t strSize = strData->d_size;
    auto strings = std::make_unique<char[]>(strSize + 1);
    std::memcpy(strings.get(), strData->d_buf, strSize);
    strings[strSize] = '\0';
    const char* text = strings.get();
    table_.strings_.push_back(std::move(strings));

    Elf_Data* versions = versym ? elf_getdata(versym, nullptr) : nullptr;
    const VersionNames versionNames = versions ? ReadVersionNames(elf) : VersionNames{};
    // The plain names of a versioned table spelled with their versions too ("name@@VERSION"),
    // gathered in one buffer that the table keeps.
    std::string spelledVersions;
    std::vector<std::pair<std::size_t, uint64_t>> versioned;  // end in that buffer, value
    uint64_t budget = 8 * uint64_t{strSize} + (uint64_t{1} << 20);
    const uint64_t count = shdr.sh_size / shdr.sh_entsize;
    for (uint64_t i = 0; i < count; ++i) {
      GElf_Sym sym;
      if (!gelf_getsym(data, static_cast<int>(i), &sym)) break;
      const int type = GELF_ST_TYPE(sym.st_info);
      if (type != STT_OBJECT && type != STT_FUNC && type != STT_COMMON && type != STT_GNU_IFUNC) continue;
      if (sym.st_shndx == SHN_UNDEF || sym.st_name >= strSize) continue;
      const char* name = text + sym.st_name;
      const std::size_t length = std::strlen(name);
      if (length == 0) continue;
      if (length > budget) {
        why = "its symbol names overlap too much to be read";
        return false;
      }
      budget -= length;
      const std::string_view spelled(name, length);
      // A plain name of the dynamic table is a default version unless .gnu.version hides it.
      GElf_Versym version = 0;
      const bool hidden =
          versions && gelf_getversym(versions, static_cast<int>(i), &version) && (version & 0x8000);
      const std::size_t at = spelled.find('@', 1);
      if (at == std::string_view::npos) {
        Add(spelled, sym.st_value, hidden ? 2 : 0);
        const std::size_t index = version & 0x7FFF;
        const std::string_view versionName = versionNames.Name(index);
        if (!versionName.empty() && versionName.size() + 2 <= budget) {
          budget -= versionName.size() + 2;
          spelledVersions.append(spelled);
          spelledVersions.append(hidden || versionNames.needed[index] ? "@" : "@@");
          spelledVersions.append(versionName);
          versioned.emplace_back(spelledVersions.size(), sym.st_value);
        }
        continue;
      }
      // "name@VERSION" and "name@@VERSION": found as spelled, and by the plain name.
      Add(spelled, sym.st_value, 0);
      const bool byDefault = at + 1 < spelled.size() && spelled[at + 1] == '@';
      Add(spelled.substr(0, at), sym.st_value, byDefault ? 1 : 2);
    }
    if (!versioned.empty()) {
      auto kept = std::make_unique<char[]>(spelledVersions.size());
      std::memcpy(kept.get(), spelledVersions.data(), spelledVersions.size());
      std::size_t begin = 0;
      for (const auto& [end, value] : versioned) {
        Add(std::string_view(kept.get() + begin, end - begin), value, 0);
        begin = end;
      }
      table_.strings_.push_back(std::move(kept));
    }
    return true;
  }

 private:
  void Add(std::string_view name, uint64_t value, int rank) {
    const auto [it, added] = table_.symbols_.try_emplace(name, ElfSymbols::Symbol{value, rank});
    if (!added && rank < it->second.rank) it->second = {value, rank};
  }

  ElfSymbols& table_;
};

std::optional<ElfSymbols::Identity> ElfSymbols::IdentityOf(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return IdentityFromStat(st);
}

std::shared_ptr<const ElfSymbols> ElfSymbols::Load(const std::string& path, const std::string& debugRoot,
                                                   std::string* why) {
  std::string reason;
  const auto fail = [&](const char* text) -> std::shared_ptr<const ElfSymbols> {
    if (why) *why = text ? std::string(text) : reason;
    return nullptr;
  };
  if (why) why->clear();
  struct stat st {};
  const int fd = OpenRegular(path, st);
  if (fd < 0) return nullptr;
  try {
    auto result = std::make_shared<ElfSymbols>();
    result->identity_ = IdentityFromStat(st);
    ElfFile file(fd);
    Elf* elf = file.get();
    if (!elf) return nullptr;  // no ELF file: nothing to say of its symbols
    result->is64_ = gelf_getclass(elf) == ELFCLASS64;

    std::size_t phnum = 0;
    if (elf_getphdrnum(elf, &phnum) != 0) return fail("its program headers cannot be read");
    for (std::size_t i = 0; i < phnum && i < 4096; ++i) {
      GElf_Phdr ph;
      if (gelf_getphdr(elf, static_cast<int>(i), &ph) && ph.p_type == PT_LOAD)
        result->segments_.push_back({ph.p_offset, ph.p_vaddr, ph.p_filesz});
    }

    result->soname_ = ReadSoName(elf);
    ElfSymbolsReader reader(*result);
    if (Elf_Scn* symtab = FindSection(elf, SHT_SYMTAB)) {
      if (!reader.Read(elf, symtab, nullptr, reason)) return fail(nullptr);
    } else {
      // Stripped: a separate debug file of the same build has the full table.
      const std::string id = BuildId(elf);
      struct stat dst {};
      const int dfd =
          id.empty()
              ? -1
              : OpenRegular(debugRoot + "/.build-id/" + id.substr(0, 2) + "/" + id.substr(2) + ".debug", dst);
      if (dfd >= 0) {
        ElfFile debug(dfd);
        // Only a debug file of this very build: its own build id must match.
        if (Elf* delf = debug.get(); delf && BuildId(delf) == id)
          if (Elf_Scn* dsymtab = FindSection(delf, SHT_SYMTAB))
            if (!reader.Read(delf, dsymtab, nullptr, reason)) return fail(nullptr);
      }
    }
    // The exports too: a debug file may name them only with a version, or not at all.
    if (Elf_Scn* dynsym = FindSection(elf, SHT_DYNSYM))
      if (!reader.Read(elf, dynsym, FindSection(elf, SHT_GNU_versym), reason)) return fail(nullptr);
    return result;
  } catch (const std::bad_alloc&) {
    return fail("there is not enough memory for its symbols");
  }
}

std::optional<uint64_t> ElfSymbols::Find(std::string_view name) const {
  if (const auto it = symbols_.find(name); it != symbols_.end()) return it->second.value;
  std::call_once(demangledOnce_, [this] {
    std::string mangled;
    for (const auto& [spelled, symbol] : symbols_) {
      if (spelled.size() < 3 || spelled.size() > kMaxDemangledBytes || spelled[0] != '_' ||
          spelled[1] != 'Z' || spelled.find('@') != std::string_view::npos)
        continue;
      mangled.assign(spelled);
      int status = 0;
      char* text = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
      if (status == 0 && text) {
        std::string plain(text);
        if (plain.empty() || plain.back() != ']') {
          const auto [it, added] = demangled_.try_emplace(WithoutParameters(std::move(plain)), symbol);
          if (!added && symbol.rank < it->second.rank) it->second = symbol;
        }
      }
      std::free(text);
    }
  });
  if (const auto it = demangled_.find(std::string(name)); it != demangled_.end()) return it->second.value;
  return std::nullopt;
}

std::optional<uint64_t> ElfSymbols::AddressOfFileOffset(uint64_t offset) const {
  for (const Segment& s : segments_) {
    // The page that holds a segment's first byte is mapped at the page of its address.
    const uint64_t pageOffset = s.offset & ~uint64_t{0xFFF};
    // Modulo 2^64: a mapping may start in the page before the segment's first byte.
    if (offset >= pageOffset && offset < s.offset + s.fileSize) return s.address + offset - s.offset;
  }
  return std::nullopt;
}

}  // namespace os
