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
#include <new>

namespace os {

namespace {

// Symbol sections larger than this are taken as damaged rather than read.
constexpr uint64_t kMaxSectionBytes = uint64_t{1} << 30;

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

// Defined data and function symbols of one symbol section, the first of each name kept.
void ReadSymbols(Elf* elf, Elf_Scn* scn, std::unordered_map<std::string, uint64_t>& out) {
  GElf_Shdr shdr;
  if (!gelf_getshdr(scn, &shdr) || shdr.sh_entsize == 0 || shdr.sh_size > kMaxSectionBytes) return;
  Elf_Data* data = elf_getdata(scn, nullptr);
  if (!data) return;
  const uint64_t count = shdr.sh_size / shdr.sh_entsize;
  for (uint64_t i = 0; i < count; ++i) {
    GElf_Sym sym;
    if (!gelf_getsym(data, static_cast<int>(i), &sym)) break;
    const int type = GELF_ST_TYPE(sym.st_info);
    if (type != STT_OBJECT && type != STT_FUNC && type != STT_COMMON) continue;
    if (sym.st_shndx == SHN_UNDEF) continue;
    const char* name = elf_strptr(elf, shdr.sh_link, sym.st_name);
    if (!name || !*name) continue;
    out.emplace(name, sym.st_value);
  }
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

std::optional<ElfSymbols::Identity> ElfSymbols::IdentityOf(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return IdentityFromStat(st);
}

std::shared_ptr<const ElfSymbols> ElfSymbols::Load(const std::string& path, const std::string& debugRoot) {
  struct stat st {};
  const int fd = OpenRegular(path, st);
  if (fd < 0) return nullptr;
  try {
    auto result = std::make_shared<ElfSymbols>();
    result->identity_ = IdentityFromStat(st);
    ElfFile file(fd);
    Elf* elf = file.get();
    if (!elf) return nullptr;
    result->is64_ = gelf_getclass(elf) == ELFCLASS64;

    std::size_t phnum = 0;
    if (elf_getphdrnum(elf, &phnum) != 0) return nullptr;
    for (std::size_t i = 0; i < phnum && i < 4096; ++i) {
      GElf_Phdr ph;
      if (gelf_getphdr(elf, static_cast<int>(i), &ph) && ph.p_type == PT_LOAD)
        result->segments_.push_back({ph.p_offset, ph.p_vaddr, ph.p_filesz});
    }

    result->soname_ = ReadSoName(elf);
    if (Elf_Scn* symtab = FindSection(elf, SHT_SYMTAB)) {
      ReadSymbols(elf, symtab, result->symbols_);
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
          if (Elf_Scn* dsymtab = FindSection(delf, SHT_SYMTAB)) ReadSymbols(delf, dsymtab, result->symbols_);
      }
      if (result->symbols_.empty())
        if (Elf_Scn* dynsym = FindSection(elf, SHT_DYNSYM)) ReadSymbols(elf, dynsym, result->symbols_);
    }
    return result;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

std::optional<uint64_t> ElfSymbols::Find(std::string_view name) const {
  if (const auto it = symbols_.find(std::string(name)); it != symbols_.end()) return it->second;
  std::call_once(demangledOnce_, [this] {
    for (const auto& [mangled, value] : symbols_) {
      if (mangled.size() < 3 || mangled[0] != '_' || mangled[1] != 'Z') continue;
      int status = 0;
      char* text = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
      if (status == 0 && text) {
        std::string plain(text);
        if (plain.empty() || plain.back() != ']')
          demangled_.emplace(WithoutParameters(std::move(plain)), value);
      }
      std::free(text);
    }
  });
  if (const auto it = demangled_.find(std::string(name)); it != demangled_.end()) return it->second;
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
