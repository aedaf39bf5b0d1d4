#pragma once
// The debug information of one object file (an executable or a shared library): its variables by
// qualified name, their types, and the layout of its loadable segments. Read with elfutils' libdw
// from the file itself, or from its separate debug file (by build id under /usr/lib/debug, or by
// .gnu_debuglink beside it), with split DWARF units (.dwo files) and dwz's alternate file as libdw
// finds them, and compressed sections. The index of names is built once, at the first look-up,
// and kept while the file is unchanged (a cache keyed by its identity). Safe for several threads:
// each object serialises its own use of libdw.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/VariableLookup.h"
#include "model/VariablePath.h"

namespace model {

class ISource;

class DebugInfo {
 public:
  // The object file at path, kept while its identity (device, inode, size, time) stays the same;
  // null when it is no readable ELF file, or where this build reads no debug information.
  static std::shared_ptr<DebugInfo> Of(const std::string& path);
  // Empties the cache (for tests and benchmarks that measure a first look-up).
  static void ForgetAll();

  ~DebugInfo();
  DebugInfo(const DebugInfo&) = delete;
  DebugInfo& operator=(const DebugInfo&) = delete;

  // The address that file offset `offset` has in the file's own layout; nothing outside every
  // loadable segment.
  std::optional<uint64_t> LinkAddressOfFileOffset(uint64_t offset) const;

  // The same for the ELF file at path, from a cache of the files' segment layouts (kept while
  // each file is unchanged; no file is held open), for listing a process's loaded objects.
  // isElf: the file is a readable ELF file (false: a data file the program mapped).
  struct Layout {
    bool isElf = false;
    std::optional<uint64_t> address;
  };
  static Layout LinkAddressIn(const std::string& path, uint64_t offset);

  // The object's DT_SONAME ("libfoo.so.1"), or empty: a module! prefix may name it so.
  const std::string& SoName() const;

  // Whether the object has debug information (reads and indexes it at the first call); when not,
  // Problem() may say why beyond its absence (a debug file that does not match the object).
  bool HasDebugInfo();
  std::string Problem();

  enum class Resolved { Found, NotFound, NoDebugInfo };
  // Looks the path's name up; when found, walks the path's steps against the types (reading
  // pointers and containers through source; bias: where the object is loaded) into out.
  // describe: also what the type is made of (VariableInfo's members and element).
  Resolved Resolve(const VariablePath& path, ISource& source, uint64_t bias, VariableOutcome& out,
                   bool describe = false);

  // Up to max qualified variable names that start with prefix, sorted.
  std::vector<std::string> VariableNames(std::string_view prefix, std::size_t max);

  struct Impl;

 private:
  explicit DebugInfo(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace model
