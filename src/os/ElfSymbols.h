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

  // Reads the file at path: its .symtab, or its .dynsym when it has no .symtab (a stripped
  // file), unless a separate debug file found by its build id under /usr/lib/debug holds a
  // .symtab. Nothing when it is no regular ELF file or cannot be read.
  // debugRoot is where the debug files lie (debugRoot/.build-id/ab/cdef....debug).
  static std::shared_ptr<const ElfSymbols> Load(const std::string& path,
                                                const std::string& debugRoot = "/usr/lib/debug");

  // The value of the first defined data or function symbol of that name: the mangled name, or
  // for C++ names the demangled one without its parameter list ("ns::g_frame", "ns::f").
  std::optional<uint64_t> Find(std::string_view name) const;

  // The address that file offset `offset` has in the file's own layout (the segment that holds
  // it); the load bias of a mapping is its start minus this. Nothing outside every segment.
  std::optional<uint64_t> AddressOfFileOffset(uint64_t offset) const;

  // The object's DT_SONAME ("libfoo.so.1"), or empty.
  const std::string& SoName() const { return soname_; }
  const Identity& FileIdentity() const { return identity_; }
  bool Is64Bit() const { return is64_; }
  std::size_t SymbolCount() const { return symbols_.size(); }

 private:
  struct Segment {
    uint64_t offset, address, fileSize;
  };
  Identity identity_;
  bool is64_ = true;
  std::string soname_;
  std::vector<Segment> segments_;
  std::unordered_map<std::string, uint64_t> symbols_;
  // Demangled names without parameters, made once, by the first look-up that needs them (a
  // table is shared by the threads that look names up).
  mutable std::unordered_map<std::string, uint64_t> demangled_;
  mutable std::once_flag demangledOnce_;
};

}  // namespace os
