#pragma once
// The data and function symbols of one ELF file and the layout of its loadable segments, read
// once from the file (opened read-only) and kept in memory. Look-ups may come from several threads.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace os {

class ElfSymbols {
 public:
  // What identifies the file's contents: a file replaced or rewritten in place differs in one.
  struct Identity {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modifiedNs = 0;
    friend bool operator==(const Identity&, const Identity&) = default;
  };

  // The identity of the file at path now; nothing when it is no regular file.
  static std::optional<Identity> IdentityOf(const std::string& path);

  // Reads the file at path: its .symtab (or, for a stripped file, the .symtab of a separate
  // debug file found by its build id under debugRoot: debugRoot/.build-id/ab/cdef....debug) and
  // its .dynsym. Nothing when it is no regular ELF file or its symbols cannot be read; why then
  // says, for an ELF file, what is wrong with its symbols ("its symbol names overlap too much"),
  // and stays empty for a file that is no ELF file at all (a mapped font, say).
  static std::shared_ptr<const ElfSymbols> Load(const std::string& path,
                                                const std::string& debugRoot = "/usr/lib/debug",
                                                std::string* why = nullptr);

  // The value of the defined data, function or IFUNC symbol of that name (an IFUNC's own
  // address, as nm gives it). A name is found as the table spells it ("name@VERSION",
  // "name@@VERSION") and by its plain name, which gives the symbol of that name without a
  // version first, then the default version (@@), then any other; C++ names also demangled
  // without their parameter list ("ns::g_frame", "ns::f"). The .symtab comes before the .dynsym.
  std::optional<uint64_t> Find(std::string_view name) const;

  // The address that file offset `offset` has in the file's own layout (the segment that holds
  // it); the load bias of a mapping is its start minus this. Nothing outside every segment.
  std::optional<uint64_t> AddressOfFileOffset(uint64_t offset) const;

  // The object's DT_SONAME ("libfoo.so.1"), or empty.
  const std::string& SoName() const { return soname_; }
  const Identity& FileIdentity() const { return identity_; }
  bool Is64Bit() const { return is64_; }
  std::size_t SymbolCount() const { return symbols_.size(); }

  struct Symbol {
    uint64_t value = 0;
    int rank = 0;  // lower wins: 0 the name as spelled, 1 a default version, 2 any other version
  };

 private:
  friend class ElfSymbolsReader;
  struct Segment {
    uint64_t offset, address, fileSize;
  };
  Identity identity_;
  bool is64_ = true;
  std::string soname_;
  std::vector<Segment> segments_;
  // The string tables of the symbol sections read, kept whole: the names below are views into
  // them, so a table whose names overlap costs no more than its own bytes.
  std::vector<std::unique_ptr<char[]>> strings_;
  std::unordered_map<std::string_view, Symbol> symbols_;
  // Demangled names without parameters, made once, by the first look-up that needs them (a
  // table is shared by the threads that look names up).
  mutable std::unordered_map<std::string, Symbol> demangled_;
  mutable std::once_flag demangledOnce_;
};

}  // namespace os
