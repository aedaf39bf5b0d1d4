/*
 * Turns a variable path such as a name followed by members and indexes into an address, type, size
 * and element count, using the DWARF debug information of an ELF file or of its separate debug
 * file. DebugInfo::Of hands out one shared object per path and file identity from a cache under
 * its own mutex. Resolve then works under that object's mutex: it finds the file with the debug
 * information, asks the symbol table whether the name can be there, indexes the variables once,
 * and lets Walk follow the path, reading pointers from the target through ISource. Opening and
 * indexing are put off until a call needs them, since indexing is the costly step. Built without
 * libdw, the same interface reports that there is no debug information.
 */
#include "model/DebugInfo.h"

#if defined(QUORVEL_HAVE_LIBDW)

#include <cxxabi.h>
#include <dwarf.h>
#include <elfutils/libdw.h>
#include <elfutils/libdwelf.h>
#include <gelf.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "model/QuotedText.h"
#include "model/Source.h"
#include "os/ElfSymbols.h"

namespace model {

namespace {

// Bounds of the work for one file or one look-up, whatever the file holds.
constexpr int kMaxNesting = 32;  // namespaces, anonymous members and bases within each other
// Index stops after 1,048,576 units and keeps the names found so far.
constexpr std::size_t kMaxUnits = 1u << 20;
// Once 4,194,304 names are held, AddVariable ignores further ones, so a look-up of those reports
// NotFound.
constexpr std::size_t kMaxNames = 1u << 22;
// Also bounds the array nesting that SizeOf follows and the chain of references that Dereference
// follows.
constexpr int kMaxTypeDepth = 16;  // typedefs and qualifiers looked through in a type's name
// The number at which DebugInfo::Of starts to evict. Entries still held by a look-up stay, so the
// cache can grow beyond it.
constexpr std::size_t kFilesKept = 256;
constexpr std::size_t kMaxVisits = std::size_t{1} << 18;  // members one look-up looks at

using FileKey = os::ElfSymbols::Identity;

std::optional<FileKey> KeyOf(const std::string& path) {
  return os::ElfSymbols::IdentityOf(path);
}

// An ELF file opened read-only, closed with the object. Only a regular file is opened (one that
// was replaced meanwhile by something else is refused), so an open never waits on a pipe.
struct ElfHandle {
  // elf is made from this stream's descriptor, so both live and end together.
  std::FILE* file = nullptr;
  Elf* elf = nullptr;
  ElfHandle() = default;
  // A copy would close the same stream and end the same Elf a second time.
  ElfHandle(const ElfHandle&) = delete;
  ElfHandle& operator=(const ElfHandle&) = delete;
  ~ElfHandle() { Close(); }
  void Close() {
    // The Elf goes first because it was begun on the descriptor that fclose closes.
    if (elf) elf_end(elf);
    if (file) std::fclose(file);
    elf = nullptr;
    file = nullptr;
  }
  // A failed Open may leave the stream or the Elf set; the next Open, Close or the destructor
  // releases them. Callers must therefore go by the result and not by whether elf is null.
  bool Open(const std::string& path) {
    Close();
    const auto before = KeyOf(path);
    if (!before) return false;
    file = std::fopen(path.c_str(), "rbe");
    // The identity is taken on both sides of fopen, so that a path replaced in between is refused
    // instead of being read under the old identity.
    if (!file || KeyOf(path) != before) return false;
    elf = elf_begin(fileno(file), ELF_C_READ_MMAP, nullptr);
    // elf_begin also succeeds on archives and on files that are not ELF at all, hence the test of
    // the kind.
    return elf && elf_kind(elf) == ELF_K_ELF;
  }
};

// The build id as raw bytes, empty when there is none. It may hold zero bytes, so it is built with
// its length and is compared, not printed; Hex makes the readable form.
std::string BuildIdOf(Elf* elf) {
  const void* id = nullptr;
  const ssize_t n = dwelf_elf_gnu_build_id(elf, &id);
  if (n <= 0 || !id) return {};
  return std::string(static_cast<const char*>(id), static_cast<std::size_t>(n));
}

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    // A plain char may be negative from 0x80 up, and the shift would then give an index outside
    // kDigits. Byte 0xAB gives "ab".
    const auto b = static_cast<unsigned char>(c);
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

// The CRC-32 that .gnu_debuglink records of its debug file.
uint32_t Crc32OfFile(std::FILE* file) {
  // Entry i is what byte i becomes after eight steps of the bit-reversed polynomial. Entry 128
  // shifts down to 1 in seven steps and the eighth gives 0xEDB88320. The table is built once, at
  // the first call.
  static const auto kTable = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  // Starting with all bits set and inverting at the end belongs to this CRC; an empty file gives
  // 0.
  uint32_t crc = 0xFFFFFFFFu;
  unsigned char buffer[65536];
  // The checksum covers the whole file, wherever the stream stands. Afterwards the stream is at
  // its end, which is why Trimmed rewinds too.
  std::rewind(file);
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
    if (n == 0) break;
    for (std::size_t i = 0; i < n; ++i) crc = kTable[(crc ^ buffer[i]) & 0xFF] ^ (crc >> 8);
  }
  return crc ^ 0xFFFFFFFFu;
}

// Looks at section headers only and fetches no section data, so nothing is decompressed here.
bool HasDebugInfoSection(Elf* elf) {
  std::size_t shstrndx = 0;
  if (elf_getshdrstrndx(elf, &shstrndx) != 0) return false;
  for (Elf_Scn* scn = elf_nextscn(elf, nullptr); scn; scn = elf_nextscn(elf, scn)) {
    GElf_Shdr sh;
    // A NOBITS section has a header but no bytes in the file, so its name alone does not count as
    // debug information.
    if (!gelf_getshdr(scn, &sh) || sh.sh_type == SHT_NOBITS) continue;
    const char* name = elf_strptr(elf, shstrndx, sh.sh_name);
    // The second name is the older GNU spelling of a compressed section.
    if (name && (std::strcmp(name, ".debug_info") == 0 || std::strcmp(name, ".zdebug_info") == 0))
      return true;
  }
  return false;
}

// Empty when the name cannot be demangled; AddVariable then builds the name from the scope
// instead. The buffer comes from malloc inside the C++ runtime, so it is copied and released with
// free.
std::string Demangled(const char* mangled) {
  int status = 0;
  char* text = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  if (status != 0 || !text) return {};
  std::string out(text);
  std::free(text);
  return out;
}

// The next sibling of die, into die; false at the last one, and at a sibling that does not lie
// after it (damaged debug information would otherwise loop).
bool NextSibling(Dwarf_Die* die) {
  // Taken first, because dwarf_siblingof overwrites die with the sibling.
  const Dwarf_Off at = dwarf_dieoffset(die);
  return dwarf_siblingof(die, die) == 0 && dwarf_dieoffset(die) > at;
}

// Null when there is no type, which in DWARF means void. The attribute is also sought through the
// specification or abstract origin, so that a definition finds the type given at its declaration.
// The returned pointer is result itself, which must outlive its use.
Dwarf_Die* TypeOf(Dwarf_Die* die, Dwarf_Die* result) {
  Dwarf_Attribute attr;
  if (!dwarf_attr_integrate(die, DW_AT_type, &attr)) return nullptr;
  return dwarf_formref_die(&attr, result);
}

// The type with typedefs and qualifiers looked through; false for no type (void).
bool Peeled(Dwarf_Die* type, Dwarf_Die* result) {
  return dwarf_peel_type(type, result) == 0;
}

bool IsAggregate(int tag) {
  return tag == DW_TAG_structure_type || tag == DW_TAG_class_type || tag == DW_TAG_union_type;
}

// Used for sizes, where a reference takes as much room as a pointer. Member and Index test for
// DW_TAG_pointer_type alone, since references are looked through by Dereference.
bool IsPointer(int tag) {
  return tag == DW_TAG_pointer_type || tag == DW_TAG_reference_type || tag == DW_TAG_rvalue_reference_type;
}

// Nothing when the attribute is absent or its form is not a constant, so that callers can tell a
// missing value from 0.
std::optional<uint64_t> UnsignedAttr(Dwarf_Die* die, unsigned name) {
  Dwarf_Attribute attr;
  Dwarf_Word value = 0;
  if (!dwarf_attr_integrate(die, name, &attr) || dwarf_formudata(&attr, &value) != 0) return std::nullopt;
  return value;
}

// The element counts of an array type, outermost first (nothing for a dimension without bound).
std::vector<std::optional<uint64_t>> Dimensions(Dwarf_Die* array) {
  std::vector<std::optional<uint64_t>> dims;
  Dwarf_Die child;
  if (dwarf_child(array, &child) != 0) return dims;
  do {
    // In a do-while loop, continue goes to the condition, so NextSibling still moves on.
    if (dwarf_tag(&child) != DW_TAG_subrange_type) continue;
    std::optional<uint64_t> count = UnsignedAttr(&child, DW_AT_count);
    if (!count) {
      Dwarf_Attribute attr;
      Dwarf_Sword upper = 0;
      // A bound given by an expression depends on run-time values and leaves the dimension without
      // a count. An upper bound of -1 is let through: it describes an array of no elements.
      if (dwarf_attr_integrate(&child, DW_AT_upper_bound, &attr) &&
          dwarf_whatform(&attr) != DW_FORM_exprloc && dwarf_formsdata(&attr, &upper) == 0 && upper >= -1) {
        const uint64_t lower = UnsignedAttr(&child, DW_AT_lower_bound).value_or(0);
        // The upper bound is inclusive: upper 9 with lower 0 gives 10, and upper -1 gives 0. A
        // lower bound beyond the end gives 0 instead of wrapping.
        const auto up = static_cast<uint64_t>(upper + 1);
        count = up >= lower ? up - lower : 0;
      }
    }
    // An unknown count is stored as well, so that positions in dims stay those of the dimensions,
    // which Type::dim relies on.
    dims.push_back(count);
    if (dims.size() >= 64) break;
  } while (NextSibling(&child));
  return dims;
}

// A type while a path is walked: a peeled type, and for an array how many of its dimensions
// have been indexed already.
struct Type {
  // While true, die is not set and must not be passed to libdw; callers test isVoid first.
  bool isVoid = true;
  Dwarf_Die die{};
  Dwarf_Die declared{};  // as declared, with its typedefs and qualifiers: for its name
  // For int a[3][4] indexed once this is 1: die is still the whole array type, and only [4]
  // remains.
  std::size_t dim = 0;
};

// Both a missing type and one that cannot be peeled give the void Type, so callers have a single
// case to test.
Type MakeType(Dwarf_Die* typeDie) {
  Type t;
  if (typeDie && Peeled(typeDie, &t.die)) {
    t.isVoid = false;
    t.declared = *typeDie;
  }
  return t;
}

// What this gives depends on die: the type of a variable or member, the pointee of a pointer, or
// the element type of an array after all its dimensions.
Type TypeOfDie(Dwarf_Die* die) {
  Dwarf_Die type;
  return MakeType(TypeOf(die, &type));
}

// Declared ahead because it and NameOfTypeRef call each other.
std::string NameOfType(Dwarf_Die* die, int depth);

// With counts 3 and unknown, from 0 gives "[3][]" and from 1 gives "[]". Callers pass Type::dim to
// leave out dimensions already indexed.
std::string ArraySuffix(const std::vector<std::optional<uint64_t>>& dims, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < dims.size(); ++i)
    if (dims[i]) {
      out.push_back('[');
      out += std::to_string(*dims[i]);
      out.push_back(']');
    } else {
      out += "[]";
    }
  return out;
}

// The depth grows by one here for each type followed, which is what ends the recursion of
// NameOfType on types that refer to themselves.
std::string NameOfTypeRef(Dwarf_Die* die, int depth) {
  Dwarf_Die type;
  if (!TypeOf(die, &type)) return "void";
  return NameOfType(&type, depth + 1);
}

// C names its tagged types with their tag ("struct frame"); C++ does not.
bool IsC(Dwarf_Die* die) {
  Dwarf_Die cu;
  if (!dwarf_diecu(die, &cu, nullptr, nullptr)) return false;
  const int lang = dwarf_srclang(&cu);
  return lang == DW_LANG_C89 || lang == DW_LANG_C || lang == DW_LANG_C99 || lang == DW_LANG_C11 ||
         lang == 0x2c;  // DW_LANG_C17
}

// A struct named frame is "struct frame" in C and "frame" in C++; one without a name is "struct
// {...}" in both.
std::string Tagged(const char* tag, const char* name, Dwarf_Die* die) {
  if (!name) return std::string(tag) + " {...}";
  return IsC(die) ? std::string(tag) + " " + name : std::string(name);
}

// Builds the name from the inside out: for a pointer to const char, the innermost call gives
// "char", the next "const char", and the outermost "const char *".
std::string NameOfType(Dwarf_Die* die, int depth) {
  // Too deep a chain ends in "..." within the name instead of failing, since the name is for
  // display.
  if (depth > kMaxTypeDepth) return "...";
  const char* name = dwarf_diename(die);
  switch (dwarf_tag(die)) {
    case DW_TAG_pointer_type:
      return NameOfTypeRef(die, depth) + " *";
    case DW_TAG_reference_type:
      return NameOfTypeRef(die, depth) + " &";
    case DW_TAG_rvalue_reference_type:
      return NameOfTypeRef(die, depth) + " &&";
    case DW_TAG_const_type:
      return "const " + NameOfTypeRef(die, depth);
    case DW_TAG_volatile_type: {
      // "const volatile" in that order, whichever the compiler nested first.
      const std::string inner = NameOfTypeRef(die, depth);
      // When the volatile type wraps a const one, inner is "const int"; dropping its first 6
      // characters gives "const volatile int".
      return inner.rfind("const ", 0) == 0 ? "const volatile " + inner.substr(6) : "volatile " + inner;
    }
    case DW_TAG_array_type:
      return NameOfTypeRef(die, depth) + " " + ArraySuffix(Dimensions(die), 0);
    case DW_TAG_structure_type:
      return Tagged("struct", name, die);
    case DW_TAG_class_type:
      return Tagged("class", name, die);
    case DW_TAG_union_type:
      return Tagged("union", name, die);
    case DW_TAG_enumeration_type:
      return Tagged("enum", name, die);
    default:
      return name ? std::string(name) : "?";
  }
}

// The standard containers that a path sees through, by the name their type has in namespace std.
enum class Container { None, Vector, Array, Span, UniqueArray, Unsupported };

// Matches the start of the DIE's name with its opening bracket, so "vector<" does not match
// "vector_view<int>". shownName is set for supported and unsupported containers and cleared when
// nothing matches; a type without a name leaves it as it was.
Container ContainerOf(Dwarf_Die* aggregate, std::string& shownName) {
  const char* raw = dwarf_diename(aggregate);
  if (!raw) return Container::None;
  const std::string_view name(raw);
  const auto starts = [&](std::string_view head) { return name.substr(0, head.size()) == head; };
  shownName = "std::" + std::string(name);
  if (starts("vector<")) return Container::Vector;
  if (starts("array<")) return Container::Array;
  if (starts("span<")) return Container::Span;
  if (starts("unique_ptr<")) {
    // Only the array form: unique_ptr<T[]>.
    const auto args = name.substr(11);
    // For "unique_ptr<int [], std::default_delete<int []> >" the text up to the first comma is
    // "int []", which ends in "[]" and makes it an array. With "int" as the first argument it is
    // Unsupported.
    const auto comma = args.find(',');
    const auto first = args.substr(0, comma == std::string_view::npos ? args.size() : comma);
    return first.size() >= 2 && first.substr(first.size() - 2) == "[]" ? Container::UniqueArray
                                                                       : Container::Unsupported;
  }
  // Known by name so that indexing one, or ending a path at one, gives a message that says what is
  // supported. Naming their members with "." or "->" still works, as Member does not ask for the
  // container kind.
  static constexpr std::string_view kOthers[] = {"map<",
                                                 "multimap<",
                                                 "unordered_map<",
                                                 "unordered_multimap<",
                                                 "set<",
                                                 "multiset<",
                                                 "unordered_set<",
                                                 "unordered_multiset<",
                                                 "list<",
                                                 "forward_list<",
                                                 "deque<",
                                                 "basic_string<",
                                                 "shared_ptr<",
                                                 "valarray<",
                                                 "optional<",
                                                 "variant<",
                                                 "basic_string_view<"};
  for (const std::string_view other : kOthers)
    if (starts(other)) return Container::Unsupported;
  shownName.clear();
  return Container::None;
}

}  // namespace

// The state of one file. Open and Index fill it step by step and the caller holds mutex for both;
// segments and soname are the exception, filled by DebugInfo::Of before the object is shared and
// unchanged from then on.
struct DebugInfo::Impl {
  std::mutex mutex;  // libdw reads of one file are not safe from several threads at once
  std::string path;
  ElfHandle object;
  ElfHandle debugFile;  // the separate debug file, when the object has none of its own
  Dwarf* dwarf = nullptr;
  // Open and Index set their flag before they start, so a failed attempt is not repeated at every
  // look-up.
  bool opened = false;
  bool indexed = false;
  // The same fact as indexed, for DebugInfo::Of: its eviction reads it under the cache mutex
  // without taking this object's, hence the atomic.
  std::atomic<bool> indexedOnce{false};
  std::vector<char> image;  // the trimmed copy of the file, when it is read from one
  // An Elf over the bytes of image, which must neither move nor change while it is in use. Null
  // when the file is read directly.
  Elf* trimmed = nullptr;   // indexed: read without the lock, by the cache
  std::size_t missingSplitUnits = 0;
  // Not owned: it is object.elf or debugFile.elf. Null means no usable debug information, and
  // Index also clears it when libdw cannot read the file.
  Elf* symbols = nullptr;                  // the file whose debug information is read: its symbol table
  // Saves MayHold a scan of the symbol table for a name asked again. It takes at most 1024 names.
  std::unordered_set<std::string> absent;  // names its symbol table was found to lack
  std::string problem;
  // One PT_LOAD program header: where its bytes lie in the file, the address they are linked at,
  // and how many the file holds.
  struct Segment {
    uint64_t offset, address, fileSize;
  };
  std::vector<Segment> segments;
  std::string soname;
  // Keyed by the qualified name, such as "app::count". The DIEs point into the data of dwarf and
  // are valid only as long as it is.
  std::unordered_map<std::string, Dwarf_Die> variables;
  std::vector<std::string> sortedNames;  // for completion, made at the first request

  // Runs before the members are destroyed, so dwarf ends first, then the trimmed Elf it may read
  // from, and only then image and the two file handles.
  ~Impl() {
    if (dwarf) dwarf_end(dwarf);
    if (trimmed) elf_end(trimmed);
  }

  // A copy of the file in memory whose debug sections that variables do not need (line tables,
  // location and range lists, call frames) are marked empty, so that libdw does not decompress
  // them: of a large compressed debug file they are a good part of the bytes. Only for a file
  // with compressed sections and without an alternate file (which libdw finds beside the file
  // itself); null otherwise, and then the file is read as it is.
  Elf* Trimmed(Elf* elf, std::FILE* file) {
    std::size_t strings = 0;
    if (elf_getshdrstrndx(elf, &strings) != 0) return nullptr;
    GElf_Ehdr eh;
    // The loop below overwrites bytes 4 to 7 of section header entries, so an entry must have at
    // least 8.
    if (!gelf_getehdr(elf, &eh) || eh.e_shentsize < 8) return nullptr;
    static constexpr std::string_view kUnneeded[] = {".debug_line",     ".debug_loclists", ".debug_loc",
                                                     ".debug_rnglists", ".debug_ranges",   ".debug_frame",
                                                     ".debug_aranges",  ".debug_macro"};
    bool compressed = false;
    std::vector<std::size_t> drop;
    for (Elf_Scn* scn = elf_nextscn(elf, nullptr); scn; scn = elf_nextscn(elf, scn)) {
      GElf_Shdr sh;
      if (!gelf_getshdr(scn, &sh)) return nullptr;
      const char* name = elf_strptr(elf, strings, sh.sh_name);
      if (!name) continue;
      if (std::strcmp(name, ".gnu_debugaltlink") == 0) return nullptr;
      if (std::find(std::begin(kUnneeded), std::end(kUnneeded), std::string_view(name)) !=
              std::end(kUnneeded) &&
          sh.sh_type == SHT_PROGBITS)
        drop.push_back(elf_ndxscn(scn));
      if ((sh.sh_flags & SHF_COMPRESSED) != 0) compressed = true;
    }
    // Without compression there is nothing to save, and a copy of the file would only cost memory.
    if (!compressed || drop.empty()) return nullptr;
    std::vector<char> copy;
    try {
      // A debug file matched by its checksum has been read to the end by Crc32OfFile.
      std::rewind(file);
      char buffer[1 << 16];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        copy.insert(copy.end(), buffer, buffer + n);
    } catch (const std::bad_alloc&) {
      // Running out of memory is no failure of the look-up: Index then reads the file uncopied.
      return nullptr;
    }
    // The type field must be written in the file's own byte order, which may differ from that of
    // this machine.
    const bool big = eh.e_ident[EI_DATA] == ELFDATA2MSB;
    for (const std::size_t index : drop) {
      // With the table at 1000, entries of 64 bytes and index 3, the field lies at 1000 + 192 + 4
      // = 1196. The 4 skips the name field that comes first in an entry.
      const uint64_t at = eh.e_shoff + index * eh.e_shentsize + 4;  // sh_type, in both classes
      // The file may be shorter than its header claims; nothing is written past the copy.
      if (at + 4 > copy.size()) return nullptr;
      const uint32_t type = SHT_NOBITS;
      // SHT_NOBITS is 8, so the bytes are 8, 0, 0, 0 in a little-endian file and 0, 0, 0, 8 in a
      // big-endian one.
      for (int b = 0; b < 4; ++b)
        copy[at + static_cast<uint64_t>(b)] = static_cast<char>((type >> (8 * (big ? 3 - b : b))) & 0xFF);
    }
    // Moved into the object first, because elf_memory works on the given bytes without copying
    // them.
    image = std::move(copy);
    trimmed = elf_memory(image.data(), image.size());
    return trimmed;
  }

  // The debug file that belongs to the object: by build id under /usr/lib/debug, then by the
  // .gnu_debuglink name beside the object, in its .debug folder and under /usr/lib/debug.
  bool OpenDebugFile() {
    const std::string id = BuildIdOf(object.elf);
    std::vector<std::string> candidates;
    // The first byte names the folder and the rest the file, so at least two are needed.
    if (id.size() >= 2) {
      const std::string hex = Hex(id);
      // Build id bytes ab cd ef give "/usr/lib/debug/.build-id/ab/cdef.debug".
      candidates.push_back("/usr/lib/debug/.build-id/" + hex.substr(0, 2) + "/" + hex.substr(2) + ".debug");
    }
    GElf_Word crc = 0;
    const char* link = dwelf_elf_gnu_debuglink(object.elf, &crc);
    // Keeps the final slash: "/usr/bin/tool" gives "/usr/bin/". For a path without a slash, rfind
    // returns npos, npos + 1 is 0, and the folder is empty.
    std::string dir = path.substr(0, path.rfind('/') + 1);
    // The link is meant to be a bare file name; one with a slash is ignored, as it could lead out
    // of the folders searched.
    if (link && *link && std::strchr(link, '/') == nullptr) {
      candidates.push_back(dir + link);
      candidates.push_back(dir + ".debug/" + link);
      candidates.push_back("/usr/lib/debug" + (dir.empty() || dir[0] != '/' ? "/" + dir : dir) + link);
    }
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      // The link may carry the object's own name, and the object was already found to have no
      // debug information.
      if (candidates[i] == path) continue;
      auto& file = debugFile;
      if (!file.Open(candidates[i])) continue;
      const bool byBuildId = !id.empty() && i == 0;
      const std::string theirs = BuildIdOf(file.elf);
      // When the object has a build id, that alone decides, even for a file found by its link; the
      // checksum, which needs the whole file read, is for objects without one.
      const bool matches = !id.empty() ? theirs == id : Crc32OfFile(file.file) == crc;
      if (!matches) {
        // Only a mismatch at a link's path is reported, and the first one is kept. The search goes
        // on with the next candidate.
        if (!byBuildId && problem.empty())
          problem = "its debug file \"" + candidates[i] + "\" does not match it";
        continue;
      }
      // A file that matches but has no debug information itself does not end the search.
      if (HasDebugInfoSection(file.elf)) return true;
    }
    // The last candidate tried may still be open.
    debugFile.Close();
    return false;
  }

  // Enters one variable under its qualified name. Later entries of the same name count only when
  // they bring the location that the first one lacks.
  void AddVariable(Dwarf_Die* die, const std::string& prefix) {
    if (variables.size() >= kMaxNames) return;
    Dwarf_Attribute attr;
    const bool located = dwarf_attr(die, DW_AT_location, &attr) != nullptr;
    // A mere declaration says nothing of where the variable lies. A definition without a location
    // is entered all the same, so that the look-up can use the symbol table or say why there is no
    // address.
    if (!located && dwarf_hasattr(die, DW_AT_declaration)) return;
    std::string name;
    // A definition that refers to an earlier declaration may stand outside the namespace or class
    // it belongs to, so prefix can be incomplete. The linkage name holds the full scope:
    // "_ZN3app5countE" gives "app::count".
    if (dwarf_hasattr(die, DW_AT_specification)) {
      Dwarf_Attribute linkage;
      const char* mangled = nullptr;
      if (dwarf_attr_integrate(die, DW_AT_linkage_name, &linkage) ||
          dwarf_attr_integrate(die, DW_AT_MIPS_linkage_name, &linkage))
        mangled = dwarf_formstring(&linkage);
      if (mangled) name = Demangled(mangled);
      if (name.empty()) {
        Dwarf_Attribute plain;
        const char* own = dwarf_attr_integrate(die, DW_AT_name, &plain) ? dwarf_formstring(&plain) : nullptr;
        if (!own) return;
        name = prefix + own;
      }
    } else {
      const char* own = dwarf_diename(die);
      if (!own) return;
      name = prefix + own;
    }
    auto [it, added] = variables.try_emplace(std::move(name), *die);
    // Units that only declare or lost the variable may come before the one that defines it; the
    // DIE with a location takes over.
    if (!added && located && !dwarf_hasattr(&it->second, DW_AT_location)) it->second = *die;
  }

  // Descends into namespaces only, so variables local to functions are not entered. With prefix
  // "app::", a namespace "io" is walked with "app::io::". The unnamed namespace is spelled as the
  // demangler spells it, so that names from both sources agree.
  void WalkScope(Dwarf_Die* parent, const std::string& prefix, int depth) {
    if (depth > kMaxNesting) return;
    Dwarf_Die d;
    if (dwarf_child(parent, &d) != 0) return;
    do {
      switch (dwarf_tag(&d)) {
        case DW_TAG_variable:
          AddVariable(&d, prefix);
          break;
        case DW_TAG_namespace: {
          const char* name = dwarf_diename(&d);
          WalkScope(&d, prefix + (name ? name : "(anonymous namespace)") + "::", depth + 1);
          break;
        }
        default:
          break;
      }
    } while (NextSibling(&d));
  }

  // Finds the file that holds the debug information (once); its sections are read (and
  // decompressed) only when it is indexed.
  void Open() {
    // Must run before symbols is used. The object's own debug information is preferred, and a
    // separate file is searched for only without it.
    if (opened) return;
    opened = true;
    if (HasDebugInfoSection(object.elf))
      symbols = object.elf;
    else if (OpenDebugFile())
      symbols = debugFile.elf;
  }

  // Whether a plain C name may be a variable here: false when the file's full symbol table
  // lacks it, so that a module is indexed only when it may hold the name (a look-up searches
  // every module in turn). True when it cannot tell (a qualified name, no full table).
  bool MayHold(const std::string& name) {
    // Qualified and template names appear mangled in the symbol table and cannot be compared with
    // it.
    if (name.find(':') != std::string::npos || name.find('<') != std::string::npos || !symbols) return true;
    if (const auto known = absent.find(name); known != absent.end()) return false;
    Elf_Scn* table = nullptr;
    for (Elf_Scn* scn = elf_nextscn(symbols, nullptr); scn; scn = elf_nextscn(symbols, scn)) {
      GElf_Shdr sh;
      if (gelf_getshdr(scn, &sh) && sh.sh_type == SHT_SYMTAB) table = scn;
    }
    if (!table) return true;
    GElf_Shdr sh;
    Elf_Data* data = elf_getdata(table, nullptr);
    if (!gelf_getshdr(table, &sh) || !data || sh.sh_entsize == 0) return true;
    // Caps the work at 16,777,216 symbols, whatever size the header claims.
    const std::size_t count = std::min<std::size_t>(sh.sh_size / sh.sh_entsize, 1u << 24);
    for (std::size_t i = 0; i < count; ++i) {
      GElf_Sym sym;
      if (!gelf_getsym(data, static_cast<int>(i), &sym)) break;
      const int type = GELF_ST_TYPE(sym.st_info);
      // Errs towards true: symbols without a type and undefined ones count too. A needless true
      // costs one indexing, while a wrong false would hide the variable.
      if (type != STT_OBJECT && type != STT_TLS && type != STT_COMMON && type != STT_NOTYPE) continue;
      const char* own = elf_strptr(symbols, sh.sh_link, sym.st_name);
      if (!own) continue;
      const std::size_t n = name.size();
      // The name must end there or go on with a symbol version: "environ" matches "environ@@..."
      // but not "environment". Equal first n characters ensure that own[n] can be read.
      if (std::strncmp(own, name.c_str(), n) == 0 && (own[n] == '\0' || own[n] == '@')) return true;
    }
    // Beyond the cap the answer stays the same, but the table is scanned again each time.
    if (absent.size() < 1024) absent.insert(name);
    return false;
  }

  // The value of the data symbol of that name in the full symbol table, for a variable whose
  // debug information gives no location (an alias, a definition the compiler did not describe);
  // tls: the symbol is thread-local.
  std::optional<uint64_t> SymbolValue(const std::string& name, bool& tls) {
    // Callers must have run Open. tls is written only when a value is returned.
    if (!symbols) return std::nullopt;
    for (Elf_Scn* scn = elf_nextscn(symbols, nullptr); scn; scn = elf_nextscn(symbols, scn)) {
      GElf_Shdr sh;
      if (!gelf_getshdr(scn, &sh) || sh.sh_type != SHT_SYMTAB || sh.sh_entsize == 0) continue;
      Elf_Data* data = elf_getdata(scn, nullptr);
      const std::size_t count = data ? std::min<std::size_t>(sh.sh_size / sh.sh_entsize, 1u << 24) : 0;
      for (std::size_t i = 0; i < count; ++i) {
        GElf_Sym sym;
        // Unlike MayHold this skips undefined symbols, because the value is used as an address and
        // an undefined symbol has none here.
        if (!gelf_getsym(data, static_cast<int>(i), &sym) || sym.st_shndx == SHN_UNDEF) continue;
        const int type = GELF_ST_TYPE(sym.st_info);
        if (type != STT_OBJECT && type != STT_TLS) continue;
        const char* own = elf_strptr(symbols, sh.sh_link, sym.st_name);
        const std::size_t n = name.size();
        if (!own || std::strncmp(own, name.c_str(), n) != 0 || (own[n] != '\0' && own[n] != '@')) continue;
        tls = type == STT_TLS;
        // For a thread-local symbol this is an offset within the thread's block and not an
        // address, which is why Walk::Run refuses it.
        return sym.st_value;
      }
    }
    return std::nullopt;
  }

  // Reads every compile unit once and fills variables. The caller holds mutex. Whatever goes
  // wrong, indexed stays set; a file that libdw cannot open ends with symbols null, which later
  // calls see as no debug information.
  void Index() {
    indexed = true;
    indexedOnce = true;
    Open();
    if (!symbols) return;
    // The stream must be the one behind symbols, since Trimmed copies the bytes from it and takes
    // the section numbers from the Elf.
    Elf* read = Trimmed(symbols, symbols == object.elf ? object.file : debugFile.file);
    dwarf = dwarf_begin_elf(read ? read : symbols, DWARF_C_READ, nullptr);
    if (!dwarf) {
      problem = "its debug information cannot be read: " + std::string(dwarf_errmsg(-1));
      symbols = nullptr;
      return;
    }
    Dwarf_CU* cu = nullptr;
    Dwarf_Die cudie, subdie;
    uint8_t unitType = 0;
    std::size_t units = 0;
    // A null cu starts the iteration and each call advances it. Both the end and an error give a
    // result other than 0, and the names read until then are kept.
    while (units++ < kMaxUnits && dwarf_get_units(dwarf, cu, &cu, nullptr, &unitType, &cudie, &subdie) == 0) {
      // With split DWARF the main file holds a skeleton unit and libdw attaches the .dwo unit as
      // subdie. Names are taken from there; split units met on their own are skipped, as their
      // skeleton leads to them.
      if (unitType == DW_UT_skeleton || unitType == DW_UT_split_compile) {
        if (unitType == DW_UT_skeleton && dwarf_tag(&subdie) == DW_TAG_compile_unit)
          WalkScope(&subdie, "", 0);
        else if (unitType == DW_UT_skeleton)
          ++missingSplitUnits;
        continue;
      }
      if (unitType == DW_UT_compile) WalkScope(&cudie, "", 0);
    }
    // An earlier problem, such as a debug file that does not match, is not overwritten.
    if (missingSplitUnits > 0 && problem.empty())
      problem = std::to_string(missingSplitUnits) +
                (missingSplitUnits == 1 ? " of its split DWARF units is" : " of its split DWARF units are") +
                " missing (no .dwo file beside its objects; .dwp packages are not read by this libdw)";
  }
};

namespace {

// A local static is made at the first call, so it is ready even when another static's
// initialisation gets here first. It guards Cache().
std::mutex& CacheMutex() {
  static std::mutex mutex;
  return mutex;
}

// The identity the file had when info was made. A file replaced under the same path has another
// one, and the entry no longer serves it.
struct CacheEntry {
  FileKey key;
  std::shared_ptr<DebugInfo> info;
};

// Use only while holding CacheMutex().
std::map<std::string, CacheEntry>& Cache() {
  static std::map<std::string, CacheEntry> cache;
  return cache;
}

}  // namespace

DebugInfo::DebugInfo(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here and not in the class, because unique_ptr needs the complete Impl to delete it.
DebugInfo::~DebugInfo() = default;

// Returns the shared object for a file, or null when it cannot be opened as ELF. Only program
// headers and the dynamic section are read here; the debug information waits for a look-up.
std::shared_ptr<DebugInfo> DebugInfo::Of(const std::string& path) {
  // Taken before the file is opened: if the file changes afterwards, the stored key is outdated
  // and the next call reads the file anew.
  const auto key = KeyOf(path);
  if (!key) return nullptr;
  {
    // Not held while the file is opened below, so a slow file does not block look-ups of others.
    // Two threads may then both open the same file; the later entry replaces the earlier, whose
    // holder keeps a working object.
    const std::lock_guard<std::mutex> lock(CacheMutex());
    const auto it = Cache().find(path);
    if (it != Cache().end() && it->second.key == *key) return it->second.info;
  }
  // libelf requires this call before any other. The static makes it once.
  static const bool versionSet = elf_version(EV_CURRENT) != EV_NONE;
  if (!versionSet) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  if (!impl->object.Open(path)) return nullptr;
  std::size_t phnum = 0;
  if (elf_getphdrnum(impl->object.elf, &phnum) == 0) {
    for (std::size_t i = 0; i < phnum && i < 4096; ++i) {
      GElf_Phdr ph;
      if (gelf_getphdr(impl->object.elf, static_cast<int>(i), &ph) && ph.p_type == PT_LOAD)
        impl->segments.push_back({ph.p_offset, ph.p_vaddr, ph.p_filesz});
    }
  }
  // DT_SONAME from the dynamic section, as the program links against it.
  for (Elf_Scn* scn = elf_nextscn(impl->object.elf, nullptr); scn; scn = elf_nextscn(impl->object.elf, scn)) {
    GElf_Shdr sh;
    if (!gelf_getshdr(scn, &sh) || sh.sh_type != SHT_DYNAMIC || sh.sh_entsize == 0) continue;
    Elf_Data* data = elf_getdata(scn, nullptr);
    const std::size_t count = data ? std::min<std::size_t>(sh.sh_size / sh.sh_entsize, 4096) : 0;
    for (std::size_t i = 0; i < count; ++i) {
      GElf_Dyn dyn;
      // DT_NULL marks the end of the dynamic table, though the section may be larger.
      if (!gelf_getdyn(data, static_cast<int>(i), &dyn) || dyn.d_tag == DT_NULL) break;
      if (dyn.d_tag != DT_SONAME) continue;
      if (const char* name = elf_strptr(impl->object.elf, sh.sh_link, dyn.d_un.d_val)) impl->soname = name;
      break;
    }
    break;
  }
  std::shared_ptr<DebugInfo> info(new DebugInfo(std::move(impl)));
  const std::lock_guard<std::mutex> lock(CacheMutex());
  auto& cache = Cache();
  if (cache.size() >= kFilesKept) {
    // Drop what no look-up holds: first the files whose debug information was never indexed
    // (opened only), then, when that is not enough, the indexed ones too.
    for (const bool indexedToo : {false, true}) {
      // A use count of 1 means that only the cache holds the object. No one can gain a new
      // reference meanwhile, since they are handed out under this lock. With a file indexed and
      // one merely opened, both unheld, the first pass drops only the opened one.
      for (auto it = cache.begin(); it != cache.end();)
        it = it->second.info.use_count() == 1 && (indexedToo || !it->second.info->impl_->indexedOnce)
                 ? cache.erase(it)
                 : std::next(it);
      if (cache.size() < kFilesKept) break;
    }
  }
  cache[path] = {*key, info};
  return info;
}

// Objects already handed out live on until their holders release them; the next Of for the same
// path reads the file again.
void DebugInfo::ForgetAll() {
  const std::lock_guard<std::mutex> lock(CacheMutex());
  Cache().clear();
}

// Translates a file offset without making a DebugInfo: it needs only the program headers, so it
// keeps its own cache of them, apart from Cache() and under its own mutex.
DebugInfo::Layout DebugInfo::LinkAddressIn(const std::string& path, uint64_t offset) {
  struct Entry {
    FileKey key;
    bool isElf = false;
    std::vector<Impl::Segment> segments;
  };
  static std::mutex mutex;
  static std::map<std::string, Entry> layouts;
  constexpr std::size_t kLayoutsKept = 4096;
  const auto key = KeyOf(path);
  if (!key) return {};
  Entry entry;
  {
    const std::lock_guard<std::mutex> lock(mutex);
    if (const auto it = layouts.find(path); it != layouts.end() && it->second.key == *key) entry = it->second;
  }
  // After a miss entry still has its default key, which is relied on to differ from that of a real
  // file.
  if (!(entry.key == *key)) {
    static const bool versionSet = elf_version(EV_CURRENT) != EV_NONE;
    entry.key = *key;
    ElfHandle file;
    if (versionSet && file.Open(path)) {
      // Set only for ELF files, but the entry is stored either way, so other files are not opened
      // again at every call.
      entry.isElf = true;
      std::size_t phnum = 0;
      if (elf_getphdrnum(file.elf, &phnum) == 0) {
        for (std::size_t i = 0; i < phnum && i < 4096; ++i) {
          GElf_Phdr ph;
          if (gelf_getphdr(file.elf, static_cast<int>(i), &ph) && ph.p_type == PT_LOAD)
            entry.segments.push_back({ph.p_offset, ph.p_vaddr, ph.p_filesz});
        }
      }
    }
    const std::lock_guard<std::mutex> lock(mutex);
    // Entries are cheap to make again, so a full cache is emptied at once instead of choosing what
    // to drop.
    if (layouts.size() >= kLayoutsKept) layouts.clear();
    layouts[path] = entry;
  }
  Layout layout;
  layout.isElf = entry.isElf;
  // With a segment at file offset 0x2000, address 0x3000 and size 0x1000, offset 0x2e10 gives
  // 0x3e10. A segment without file bytes counts as one byte long, so that its own start is still
  // found. Without a match the address keeps its default.
  for (const Impl::Segment& s : entry.segments)
    if (offset >= s.offset && offset - s.offset < std::max<uint64_t>(s.fileSize, 1))
      layout.address = s.address + (offset - s.offset);
  return layout;
}

// Takes no lock, because segments are complete before DebugInfo::Of shares the object. The first
// segment that covers the offset decides.
std::optional<uint64_t> DebugInfo::LinkAddressOfFileOffset(uint64_t offset) const {
  for (const Impl::Segment& s : impl_->segments)
    if (offset >= s.offset && offset - s.offset < std::max<uint64_t>(s.fileSize, 1))
      return s.address + (offset - s.offset);
  return std::nullopt;
}

const std::string& DebugInfo::SoName() const {
  return impl_->soname;
}

// Opens but does not index, so it is cheap; it can still turn false later, when Index finds the
// data unreadable.
bool DebugInfo::HasDebugInfo() {
  const std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->Open();
  return impl_->symbols != nullptr;
}

std::string DebugInfo::Problem() {
  // Does not index either: problems that only Index can find appear here after a look-up or
  // completion has run it.
  const std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->Open();
  return impl_->problem;
}

std::vector<std::string> DebugInfo::VariableNames(std::string_view prefix, std::size_t max) {
  const std::lock_guard<std::mutex> lock(impl_->mutex);
  if (!impl_->indexed) impl_->Index();
  auto& names = impl_->sortedNames;
  // Sorted once and kept, as variables does not change after Index.
  if (names.empty() && !impl_->variables.empty()) {
    names.reserve(impl_->variables.size());
    for (const auto& entry : impl_->variables) names.push_back(entry.first);
    std::sort(names.begin(), names.end());
  }
  std::vector<std::string> out;
  // In sorted order the names with a common beginning stand together, so the search starts at the
  // first name not below prefix and stops at the first that does not begin with it. An empty
  // prefix lists from the start.
  for (auto it = std::lower_bound(names.begin(), names.end(), prefix);
       it != names.end() && out.size() < max && std::string_view(*it).substr(0, prefix.size()) == prefix;
       ++it)
    out.push_back(*it);
  return out;
}

namespace {

// One walk of a path's steps from its variable.
class Walk {
 public:
  // Keeps references to path, source and out, so a Walk must not outlive them. Every step either
  // moves the current address and type on or records an error and returns false, which ends the
  // walk. A pointer size other than 4 is taken as 8.
  Walk(const VariablePath& path, ISource& source, VariableOutcome& out, bool describe)
      : path_(path),
        source_(source),
        out_(out),
        describe_(describe),
        pointerBytes_(source.PointerBytes() == 4 ? 4 : 8) {}

  // symbol: the value of the variable's data symbol, for a variable without a location; tls:
  // that symbol is thread-local.
  void Run(Dwarf_Die* variable, uint64_t bias, std::optional<uint64_t> symbol = std::nullopt,
           bool tls = false) {
    const std::string_view name = path_.Prefix(-1);
    Dwarf_Attribute attr;
    if (!dwarf_attr(variable, DW_AT_location, &attr)) {
      if (symbol && tls) {
        Fail(Quoted(name) + " is thread-local");
        return;
      }
      if (!symbol) {
        Fail(Quoted(name) + " has no fixed address (it was optimised out, or is a constant)");
        return;
      }
      // Symbol values are link-time addresses like those of DW_OP_addr, so the same bias applies.
      Steps(*symbol + bias, variable);
      return;
    }
    Dwarf_Op* ops = nullptr;
    std::size_t count = 0;
    if (dwarf_getlocation(&attr, &ops, &count) != 0 || count == 0) {
      Fail(Quoted(name) + " has no fixed address");
      return;
    }
    // Looked for among all operations before the shape is checked, so that a thread-local variable
    // gets its own message and not the general one.
    for (std::size_t i = 0; i < count; ++i) {
      if (ops[i].atom == DW_OP_GNU_push_tls_address || ops[i].atom == DW_OP_form_tls_address) {
        Fail(Quoted(name) + " is thread-local");
        return;
      }
    }
    uint64_t linked = 0;
    // Only a lone address operation gives a place that is the same for the whole run. Any further
    // operation means a computed location, which is refused.
    if (count == 1 && ops[0].atom == DW_OP_addr) {
      linked = ops[0].number;
    } else if (count == 1 && (ops[0].atom == DW_OP_addrx || ops[0].atom == DW_OP_GNU_addr_index)) {
      // Here the operand is an index into a table of addresses, so the address itself must be
      // looked up.
      Dwarf_Attribute indexed;
      Dwarf_Addr value = 0;
      if (dwarf_getlocation_attr(&attr, &ops[0], &indexed) != 0 || dwarf_formaddr(&indexed, &value) != 0) {
        Fail(Quoted(name) + " has no readable address in the debug information");
        return;
      }
      linked = value;
    } else {
      Fail(Quoted(name) + " has no fixed address");
      return;
    }
    // Link address plus load bias gives the address in the process: 0x4010 with bias
    // 0x555555554000 is 0x555555558010.
    Steps(linked + bias, variable);
  }

 private:
  // The steps of the path from the variable at address.
  void Steps(uint64_t address, Dwarf_Die* variable) {
    address_ = address;
    type_ = TypeOfDie(variable);
    for (std::size_t i = 0; i < path_.steps.size(); ++i) {
      const VariablePath::Step& step = path_.steps[i];
      // The path as far as it has been walked, for messages: an error names the part that failed
      // and not the whole path.
      const std::string before(i == 0 ? path_.Prefix(-1) : path_.Prefix(static_cast<std::ptrdiff_t>(i) - 1));
      bool ok = false;
      switch (step.kind) {
        case VariablePath::Step::Kind::Member:
          ok = Member(before, step.member, false);
          break;
        case VariablePath::Step::Kind::Arrow:
          ok = Member(before, step.member, true);
          break;
        case VariablePath::Step::Kind::Index:
          ok = Index(before, step.index);
          break;
      }
      // The step has already recorded its message.
      if (!ok) return;
    }
    Finish(path_.steps.empty()
               ? std::string(path_.Prefix(-1))
               : std::string(path_.Prefix(static_cast<std::ptrdiff_t>(path_.steps.size()) - 1)));
  }

  // Only records the failure. The caller must still return, or Finish would mark the outcome as
  // good again.
  void Fail(std::string message) {
    out_.ok = false;
    out_.error = std::move(message);
  }

  std::string TypeName() {
    if (type_.isVoid) return "void";
    // An array indexed in part is no longer what was declared: int a[3][4] after one index is
    // shown as "int [4]".
    if (dwarf_tag(&type_.die) == DW_TAG_array_type && type_.dim > 0) {
      std::string element = NameOfTypeRef(&type_.die, 0);
      return element + " " + ArraySuffix(Dimensions(&type_.die), type_.dim);
    }
    return NameOfType(&type_.declared, 0);
  }

  // The size in bytes of what is left of a type: 48 for int a[3][4], 16 once one index has been
  // applied. Nothing for void, for an open dimension or where the total would overflow.
  std::optional<uint64_t> SizeOf(Type t, int depth = 0) {
    if (t.isVoid || depth > kMaxTypeDepth) return std::nullopt;
    if (dwarf_tag(&t.die) == DW_TAG_array_type) {
      const auto dims = Dimensions(&t.die);
      Type element = TypeOfDie(&t.die);
      auto size = SizeOf(element, depth + 1);
      if (!size) return std::nullopt;
      uint64_t total = *size;
      for (std::size_t i = t.dim; i < dims.size(); ++i) {
        if (!dims[i]) return std::nullopt;
        // Checked before multiplying; the test for 0 keeps the division valid.
        if (*dims[i] != 0 && total > UINT64_MAX / *dims[i]) return std::nullopt;
        total *= *dims[i];
      }
      return total;
    }
    // A pointer type need not state its size; the width in the target process is used then.
    if (IsPointer(dwarf_tag(&t.die)) && !dwarf_hasattr(&t.die, DW_AT_byte_size))
      return static_cast<uint64_t>(pointerBytes_);
    Dwarf_Word size = 0;
    if (dwarf_aggregate_size(&t.die, &size) != 0) return std::nullopt;
    return size;
  }

  // Reads a value as wide as the target's pointers, which also suits the element count in a
  // std::span.
  std::optional<uint64_t> ReadPointer(uint64_t at) { return ReadTargetUnsigned(source_, at, pointerBytes_); }

  // A member among the children of an aggregate, through anonymous members and base classes.
  bool FindMember(Dwarf_Die* aggregate, std::string_view name, uint64_t& offset, Dwarf_Die& member,
                  int depth) {
    if (depth > kMaxNesting) return false;
    Dwarf_Die child;
    if (dwarf_child(aggregate, &child) != 0) return false;
    do {
      // Counted across the whole walk and not per call, so that types nested in many ways cannot
      // multiply the work.
      if (++visits_ > kMaxVisits) return false;
      const int tag = dwarf_tag(&child);
      if (tag != DW_TAG_member && tag != DW_TAG_inheritance) continue;
      if (dwarf_hasattr(&child, DW_AT_declaration) || dwarf_hasattr(&child, DW_AT_external))
        continue;  // static
      // A member without a stated location, as in a union, lies at the start.
      uint64_t at = 0;
      Dwarf_Attribute attr;
      if (dwarf_attr(&child, DW_AT_data_member_location, &attr)) {
        Dwarf_Word value = 0;
        Dwarf_Op* ops = nullptr;
        std::size_t n = 0;
        // The offset is either a plain constant or, in older DWARF, an expression that adds one.
        if (dwarf_formudata(&attr, &value) == 0) {
          at = value;
        } else if (dwarf_getlocation(&attr, &ops, &n) == 0 && n == 1 && ops[0].atom == DW_OP_plus_uconst) {
          at = ops[0].number;
        } else {
          continue;  // a virtual base: no fixed offset
        }
      }
      const char* own = dwarf_diename(&child);
      if (tag == DW_TAG_member && own && name == own) {
        offset = at;
        member = child;
        return true;
      }
      // Members of bases and of unnamed structs or unions are named as if they were the
      // aggregate's own, so the search goes inside them.
      if (tag == DW_TAG_inheritance || !own) {
        Dwarf_Die type;
        Dwarf_Die peeled;
        if (TypeOf(&child, &type) && Peeled(&type, &peeled) && IsAggregate(dwarf_tag(&peeled)) &&
            FindMember(&peeled, name, offset, member, depth + 1)) {
          // The inner call gives the offset within the nested type: a member at 8 in a base at 16
          // ends up at 24.
          offset += at;
          return true;
        }
      }
    } while (NextSibling(&child));
    return false;
  }

  // The named member's address and type from the aggregate at the current address.
  bool StepInto(Dwarf_Die* aggregate, std::string_view name) {
    uint64_t offset = 0;
    Dwarf_Die member;
    // On failure the current address and type are unchanged, so the caller can still name the type
    // in its message.
    if (!FindMember(aggregate, name, offset, member, 0)) return false;
    address_ += offset;
    type_ = TypeOfDie(&member);
    return true;
  }

  // Looks through references, which name what they refer to.
  bool Dereference(const std::string& before) {
    for (int i = 0; i < kMaxTypeDepth && !type_.isVoid; ++i) {
      const int tag = dwarf_tag(&type_.die);
      if (tag != DW_TAG_reference_type && tag != DW_TAG_rvalue_reference_type) return true;
      // A reference is stored as a pointer, so its target's address is read from the process.
      const auto to = ReadPointer(address_);
      if (!to) return Unreadable(before);
      address_ = *to;
      type_ = TypeOfDie(&type_.die);
    }
    return true;
  }

  // Returns false in every case, so that callers can report and leave in one statement.
  bool Unreadable(const std::string& what) {
    Fail(Quoted(what) + " could not be read from " + source_.Describe());
    return false;
  }

  bool Member(const std::string& before, const std::string& name, bool arrow) {
    if (!Dereference(before)) return false;
    // 0 stands for void; it equals none of the tags compared below.
    const int tag = type_.isVoid ? 0 : dwarf_tag(&type_.die);
    if (arrow) {
      if (tag != DW_TAG_pointer_type) {
        Fail(Quoted(before) + " is not a pointer (it is " + TypeName() + ")");
        return false;
      }
      // The current address is where the pointer itself lies; the walk goes on at the address
      // stored in it.
      const auto to = ReadPointer(address_);
      if (!to) return Unreadable(before);
      address_ = *to;
      type_ = TypeOfDie(&type_.die);
      if (!Dereference(before)) return false;
    } else if (tag == DW_TAG_pointer_type) {
      // "." is refused on a pointer instead of being followed silently, so each read through a
      // pointer is visible in the path.
      Fail(Quoted(before) + " is a pointer: its members are reached with \"->\"");
      return false;
    }
    if (type_.isVoid || !IsAggregate(dwarf_tag(&type_.die))) {
      Fail(Quoted(before) + " has no member " + Quoted(name) + " (it is " + TypeName() + ")");
      return false;
    }
    if (!StepInto(&type_.die, name)) {
      Fail(Quoted(before) + " has no member " + Quoted(name));
      return false;
    }
    return true;
  }

  // A standard container's elements: where they start, how many there are, their type.
  struct Elements {
    uint64_t data = 0;
    // Empty when the container does not store its length, as with std::unique_ptr<T[]>; Index then
    // checks no bound.
    std::optional<uint64_t> count;
    Type element;
  };

  // The elements of the container at the current address; false (failure said) when it is one
  // that is not supported or cannot be read. kind None: no container.
  bool ContainerElements(Container& kind, Elements& e, const std::string& before) {
    std::string shown;
    kind = type_.isVoid || !IsAggregate(dwarf_tag(&type_.die)) ? Container::None
                                                               : ContainerOf(&type_.die, shown);
    if (kind == Container::None) return true;
    const uint64_t object = address_;
    Type container = type_;
    // Starts again from the container at every call and moves the current address and type along
    // the names. Values needed from one call must be saved before the next, as startAt and pointer
    // are below.
    const auto member = [&](std::initializer_list<std::string_view> names) {
      address_ = object;
      type_ = container;
      for (const std::string_view n : names) {
        if (type_.isVoid || !IsAggregate(dwarf_tag(&type_.die)) || !StepInto(&type_.die, n)) return false;
      }
      return true;
    };
    bool ok = false;
    switch (kind) {
      case Container::Vector: {
        if (!member({"_M_impl", "_M_start"})) break;
        const uint64_t startAt = address_;
        Type pointer = type_;
        if (!member({"_M_impl", "_M_finish"})) break;
        const auto start = ReadPointer(startAt);
        const auto finish = ReadPointer(address_);
        if (!start || !finish) return Unreadable(before);
        // The start must be a plain pointer. std::vector<bool> keeps an iterator object there and
        // so ends in the message about the layout.
        if (pointer.isVoid || dwarf_tag(&pointer.die) != DW_TAG_pointer_type) break;
        e.element = TypeOfDie(&pointer.die);
        const auto size = SizeOf(e.element);
        if (!size || *size == 0) break;
        e.data = *start;
        // The pointers are a distance in bytes apart: 0x1000 and 0x1028 with 8-byte elements give
        // 5. A finish below the start, as in a vector not yet constructed, counts as empty.
        e.count = *finish >= *start ? (*finish - *start) / *size : 0;
        ok = true;
        break;
      }
      case Container::Array: {
        if (!member({"_M_elems"})) {
          // std::array<T, 0> holds no elements.
          e.data = object;
          e.count = 0;
          e.element = Type{};
          ok = true;
          break;
        }
        if (type_.isVoid || dwarf_tag(&type_.die) != DW_TAG_array_type) break;
        const auto dims = Dimensions(&type_.die);
        // A T that is itself a built-in array would add dimensions here, which this case does not
        // handle.
        if (dims.size() != 1 || !dims[0]) break;
        e.data = address_;
        e.count = dims[0];
        e.element = TypeOfDie(&type_.die);
        ok = true;
        break;
      }
      case Container::Span: {
        if (!member({"_M_ptr"})) break;
        const auto data = ReadPointer(address_);
        if (!data) return Unreadable(before);
        if (type_.isVoid || dwarf_tag(&type_.die) != DW_TAG_pointer_type) break;
        e.element = TypeOfDie(&type_.die);
        e.data = *data;
        // Present when the length is known only at run time. It is asked for last, because the
        // call replaces type_, from which the element type was taken.
        if (member({"_M_extent", "_M_extent_value"})) {
          const auto count = ReadPointer(address_);
          if (!count) return Unreadable(before);
          e.count = count;
        } else {
          // A fixed extent: the span's template argument.
          Dwarf_Die child;
          if (dwarf_child(&container.die, &child) == 0) {
            do {
              if (dwarf_tag(&child) == DW_TAG_template_value_parameter) {
                e.count = UnsignedAttr(&child, DW_AT_const_value);
                break;
              }
            } while (NextSibling(&child));
          }
          if (!e.count) break;
        }
        ok = true;
        break;
      }
      case Container::UniqueArray: {
        // The pointer is buried in the tuple inside the unique_ptr. The deleter may have a member
        // of the same name, so the search insists on a pointer type.
        if (!FindPointerDeep(object, container, "_M_head_impl", 0)) break;
        const auto data = ReadPointer(address_);
        if (!data) return Unreadable(before);
        e.element = TypeOfDie(&type_.die);
        e.data = *data;
        ok = true;
        break;
      }
      case Container::Unsupported:
        Fail(Quoted(before) + " is a " + shown +
             ", which is not supported (std::vector, std::array, std::span and std::unique_ptr<T[]> are)");
        return false;
      case Container::None:
        break;
    }
    // Back to the container itself, whichever member was visited last; the result leaves through e
    // and kind alone.
    address_ = object;
    type_ = container;
    if (!ok) {
      Fail(Quoted(before) + " is a " + shown + " whose layout is not the one expected of libstdc++");
      return false;
    }
    return true;
  }

  // The first member of that name whose type is a pointer, anywhere inside the aggregate at
  // `at` (through members and bases): leaves address_ and type_ at it.
  bool FindPointerDeep(uint64_t at, Type aggregate, std::string_view name, int depth) {
    // A tighter bound than that of FindMember, since this search enters every member and not just
    // bases and unnamed ones.
    if (depth > 8 || aggregate.isVoid || !IsAggregate(dwarf_tag(&aggregate.die))) return false;
    Dwarf_Die child;
    if (dwarf_child(&aggregate.die, &child) != 0) return false;
    do {
      if (++visits_ > kMaxVisits) return false;
      const int tag = dwarf_tag(&child);
      if ((tag != DW_TAG_member && tag != DW_TAG_inheritance) || dwarf_hasattr(&child, DW_AT_declaration))
        continue;
      const uint64_t offset = UnsignedAttr(&child, DW_AT_data_member_location).value_or(0);
      Type t = TypeOfDie(&child);
      const char* own = dwarf_diename(&child);
      if (tag == DW_TAG_member && own && name == own && !t.isVoid &&
          dwarf_tag(&t.die) == DW_TAG_pointer_type) {
        address_ = at + offset;
        type_ = t;
        return true;
      }
      // Types that are not aggregates return at once, so no test is needed here.
      if (FindPointerDeep(at + offset, t, name, depth + 1)) return true;
    } while (NextSibling(&child));
    return false;
  }

  // Applies one index to a built-in array, a pointer or a supported container, in that order.
  // Bounds are checked where a count is known; a pointer has none.
  bool Index(const std::string& before, uint64_t index) {
    if (!Dereference(before)) return false;
    const int tag = type_.isVoid ? 0 : dwarf_tag(&type_.die);
    if (tag == DW_TAG_array_type) {
      const auto dims = Dimensions(&type_.die);
      if (type_.dim >= dims.size()) {
        Fail(Quoted(before) + " has no dimensions in the debug information");
        return false;
      }
      // A dimension without a bound accepts any index.
      if (dims[type_.dim] && index >= *dims[type_.dim]) {
        Fail("index " + std::to_string(index) + " is beyond " + Quoted(before) + " (" +
             std::to_string(*dims[type_.dim]) + (*dims[type_.dim] == 1 ? " element)" : " elements)"));
        return false;
      }
      Type inner = type_;
      ++inner.dim;
      // For int a[3][4], a[2] leaves one dimension, so the stride is 16 and the address moves by
      // 32. A further [1] uses up the last dimension, the type becomes int, and 4 more are added.
      if (inner.dim >= dims.size()) inner = TypeOfDie(&type_.die);
      const auto stride = SizeOf(inner);
      if (!stride) {
        Fail(Quoted(before) + "'s elements have no known size");
        return false;
      }
      address_ += index * *stride;
      type_ = inner;
      return true;
    }
    if (tag == DW_TAG_pointer_type) {
      const Type pointee = TypeOfDie(&type_.die);
      // Worked out before the read, so that a void pointer is refused without touching the
      // process.
      const auto stride = SizeOf(pointee);
      if (!stride) {
        Fail(Quoted(before) + " points to a type without a size (" + TypeName() + ")");
        return false;
      }
      const auto to = ReadPointer(address_);
      if (!to) return Unreadable(before);
      // The pointer's value is the first element: 0x5000 with index 3 and 8-byte elements gives
      // 0x5018.
      address_ = *to + index * *stride;
      type_ = pointee;
      return true;
    }
    Container kind = Container::None;
    Elements e;
    if (!ContainerElements(kind, e, before)) return false;
    if (kind == Container::None) {
      Fail(Quoted(before) + " is not an array (it is " + TypeName() + ")");
      return false;
    }
    if (e.count && index >= *e.count) {
      Fail("index " + std::to_string(index) + " is beyond " + Quoted(before) + " (" +
           std::to_string(*e.count) + (*e.count == 1 ? " element)" : " elements)"));
      return false;
    }
    const auto stride = SizeOf(e.element);
    if (!stride) {
      Fail(Quoted(before) + "'s elements have no known size");
      return false;
    }
    address_ = e.data + index * *stride;
    type_ = e.element;
    return true;
  }

  // The number a type holds, if it is one.
  static VariableScalar ScalarOf(Type t) {
    VariableScalar scalar;
    if (t.isVoid) return scalar;
    const int tag = dwarf_tag(&t.die);
    if (tag != DW_TAG_base_type && tag != DW_TAG_enumeration_type) return scalar;
    const auto bytes = UnsignedAttr(&t.die, DW_AT_byte_size);
    // Wider numbers, such as a 16-byte long double, are not offered as scalars.
    if (!bytes || *bytes > 8) return scalar;
    scalar.bytes = static_cast<int>(*bytes);
    const auto encoding = UnsignedAttr(&t.die, DW_AT_encoding);
    if (tag == DW_TAG_enumeration_type) {
      // Unsigned unless the underlying type is given, whose kind then replaces this.
      scalar.kind = 'u';
      Type under = TypeOfDie(&t.die);  // the underlying type, where the compiler names it
      if (!under.isVoid && dwarf_tag(&under.die) == DW_TAG_base_type) scalar.kind = ScalarOf(under).kind;
      return scalar;
    }
    switch (encoding.value_or(0)) {
      case DW_ATE_signed:
      case DW_ATE_signed_char:
        scalar.kind = 's';
        break;
      case DW_ATE_unsigned:
      case DW_ATE_unsigned_char:
        scalar.kind = 'u';
        break;
      case DW_ATE_float:
        // Floating-point numbers of other sizes keep their byte count but get no kind.
        scalar.kind = scalar.bytes == 4 || scalar.bytes == 8 ? 'f' : 0;
        break;
      default:
        break;  // bool, UTF characters, complex ...
    }
    return scalar;
  }

  // The element of the array reached, and the members of the struct reached (directly or
  // through a pointer).
  void Describe(VariableInfo& info) {
    Type t = type_;
    if (!t.isVoid && dwarf_tag(&t.die) == DW_TAG_array_type) {
      Type element = TypeOfDie(&t.die);
      // int a[3][4] stops here when not indexed (0 + 1 < 2); after one index (1 + 1 = 2) its
      // elements are ints and are described.
      if (t.dim + 1 < Dimensions(&t.die).size()) return;  // an array of arrays: no numbers
      info.element = ScalarOf(element);
      info.elementName = element.isVoid ? "void" : NameOfType(&element.declared, 0);
      return;
    }
    if (!t.isVoid && dwarf_tag(&t.die) == DW_TAG_pointer_type) {
      Type pointee = TypeOfDie(&t.die);
      if (pointee.isVoid || !IsAggregate(dwarf_tag(&pointee.die))) return;
      // Tells the caller that the members belong to what the pointer points to. Only types are
      // looked at, so nothing is read from the process, and a pointer to a pointer describes
      // nothing.
      info.throughPointer = true;
      t = pointee;
    }
    if (t.isVoid || !IsAggregate(dwarf_tag(&t.die))) return;
    info.aggregate = true;
    CollectMembers(&t.die, info.members, 0);
  }

  void CollectMembers(Dwarf_Die* aggregate, std::vector<VariableInfo::Member>& members, int depth) {
    // The number of members is tested on entry to an aggregate, not for each member.
    if (depth > kMaxNesting || members.size() > 4096) return;
    Dwarf_Die child;
    if (dwarf_child(aggregate, &child) != 0) return;
    do {
      if (++visits_ > kMaxVisits) return;
      // Base classes are passed over, so inherited members are not listed here, though FindMember
      // finds them.
      if (dwarf_tag(&child) != DW_TAG_member || dwarf_hasattr(&child, DW_AT_declaration)) continue;
      Type t = TypeOfDie(&child);
      const char* name = dwarf_diename(&child);
      if (!name) {
        // Members of an unnamed struct or union are listed among those of the outer one, as a path
        // names them.
        if (!t.isVoid && IsAggregate(dwarf_tag(&t.die))) CollectMembers(&t.die, members, depth + 1);
        continue;
      }
      VariableInfo::Member m;
      m.name = name;
      m.scalar = ScalarOf(t);
      if (!t.isVoid) {
        const int tag = dwarf_tag(&t.die);
        m.pointer = tag == DW_TAG_pointer_type;
        std::string shown;
        // True for whatever Index accepts apart from pointers: built-in arrays and the supported
        // containers.
        m.array =
            tag == DW_TAG_array_type || (IsAggregate(tag) && ContainerOf(&t.die, shown) != Container::None &&
                                         ContainerOf(&t.die, shown) != Container::Unsupported);
      }
      members.push_back(std::move(m));
    } while (NextSibling(&child));
  }

  void Finish(const std::string& whole) {
    // A path that ends at a reference describes what it refers to.
    if (!Dereference(whole)) return;
    VariableInfo& info = out_.info;
    // Set before the container is examined, as the messages below use it.
    info.typeName = TypeName();
    Container kind = Container::None;
    Elements e;
    if (!ContainerElements(kind, e, whole)) return;
    if (kind != Container::None) {
      if (describe_) {
        info.element = ScalarOf(e.element);
        info.elementName = e.element.isVoid ? "void" : NameOfType(&e.element.declared, 0);
      }
      info.address = e.data;
      const auto element = SizeOf(e.element);
      info.count = e.count;
      // The count stays empty and noCount says why, so that a caller who needs a length has a
      // message ready.
      if (!e.count) info.noCount = Quoted(whole) + " (" + info.typeName + ") holds no element count";
      // 5 elements of 8 bytes give 40; 0 stands for unknown as well as for empty.
      info.size = e.count && element ? *e.count * *element : 0;
      out_.ok = true;
      return;
    }
    info.address = address_;
    info.size = SizeOf(type_).value_or(0);
    if (describe_) Describe(info);
    if (!type_.isVoid && dwarf_tag(&type_.die) == DW_TAG_array_type) {
      const auto dims = Dimensions(&type_.die);
      // The outermost dimension left: int a[3][4] has count 3 and size 48, and a[0] has count 4
      // and size 16.
      if (type_.dim < dims.size()) info.count = dims[type_.dim];
      if (!info.count) info.noCount = Quoted(whole) + " (" + info.typeName + ") has no known length";
    } else {
      // Not an error: the address is good, only there is no count to go with it.
      info.noCount = Quoted(whole) + " is not an array (it is " + info.typeName + ")";
    }
    out_.ok = true;
  }

  const VariablePath& path_;
  ISource& source_;
  VariableOutcome& out_;
  bool describe_;
  int pointerBytes_;
  std::size_t visits_ = 0;  // members looked at by this walk: bounded, however the types nest
  // address_ and type_ belong together: type_ is the type of what lies at address_. Steps that
  // change one must change the other.
  uint64_t address_ = 0;
  Type type_;
};

}  // namespace

// Found means that the variable is known here, not that the path worked: out then holds either the
// result or the error. With NotFound or NoDebugInfo out is left as it was.
DebugInfo::Resolved DebugInfo::Resolve(const VariablePath& path, ISource& source, uint64_t bias,
                                       VariableOutcome& out, bool describe) {
  // Held through the whole walk, including its reads from the process, as the walk uses libdw
  // throughout.
  const std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->Open();
  if (!impl_->symbols) return Resolved::NoDebugInfo;
  // The cheap test comes first: indexing a large module just to learn that the name is elsewhere
  // would be slow.
  if (!impl_->indexed && !impl_->MayHold(path.name)) return Resolved::NotFound;
  if (!impl_->indexed) impl_->Index();
  // Index may just have failed, which the earlier test of symbols could not foresee.
  if (!impl_->dwarf) return Resolved::NoDebugInfo;
  auto it = impl_->variables.find(path.name);
  if (it == impl_->variables.end()) return Resolved::NotFound;
  Dwarf_Die die = it->second;
  bool tls = false;
  // The symbol table is searched only when the debug information gives no location.
  const auto symbol = dwarf_hasattr(&die, DW_AT_location) ? std::nullopt : impl_->SymbolValue(path.name, tls);
  Walk(path, source, out, describe).Run(&die, bias, symbol, tls);
  return Resolved::Found;
}

}  // namespace model

#else  // no libdw: no debug information is read

namespace model {

// Empty but complete, as the unique_ptr in DebugInfo needs it to be.
struct DebugInfo::Impl {};

DebugInfo::DebugInfo(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
DebugInfo::~DebugInfo() = default;
// Null is also what the full build returns for a file it cannot open, so callers need no separate
// case.
std::shared_ptr<DebugInfo> DebugInfo::Of(const std::string&) {
  return nullptr;
}
void DebugInfo::ForgetAll() {}
std::optional<uint64_t> DebugInfo::LinkAddressOfFileOffset(uint64_t) const {
  return std::nullopt;
}
DebugInfo::Layout DebugInfo::LinkAddressIn(const std::string&, uint64_t) {
  return {};
}
const std::string& DebugInfo::SoName() const {
  // The function returns a reference, so the empty name must outlive the call.
  static const std::string kNone;
  return kNone;
}
bool DebugInfo::HasDebugInfo() {
  return false;
}
std::string DebugInfo::Problem() {
  return {};
}
// The same answer as for a module without debug information; out is not touched.
DebugInfo::Resolved DebugInfo::Resolve(const VariablePath&, ISource&, uint64_t, VariableOutcome&, bool) {
  return Resolved::NoDebugInfo;
}
std::vector<std::string> DebugInfo::VariableNames(std::string_view, std::size_t) {
  return {};
}

}  // namespace model

#endif
