#pragma once
// A source of bytes as an object: something that can be read (another process, a file), which
// says what it is, what identifies it, how wide its pointers are and which modules and symbols
// it has. OpenSource makes the object of a source record; nothing is opened until the object is
// first used, and what it opens it holds for its life, so that everything read through one
// object (the peeks of the expressions and the read of one read cycle) reads the same process or
// file. Only ever reads: nothing here writes to a process or a file.
//
// One object is used by one thread at a time; different objects may be used on different
// threads at once, also on the same process or file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "model/Settings.h"
#include "os/Error.h"

namespace model {

// Why a read did or did not copy bytes.
enum class ReadStatus {
  Ok,                // all bytes copied
  NothingToRead,     // size 0 or less: buffer untouched
  OutOfMemory,       // the buffer could not be sized: buffer untouched
  BadAddress,        // the address expression gave no usable address
  ProcessNotFound,   // no process of that name / id among those the user may inspect
  EmptyProcessName,  // by name with an empty name
  BadTargetKind,     // targetKind other than 0 or 1
  PermissionDenied,  // the process exists but may not be read (ptrace rules)
  Unreadable,        // the range is not (wholly) mapped in the process
  FileMissing,       // the file does not exist
  FileUnreadable,    // the file exists but cannot be opened or read (rights, directory, ...)
  ShortRead,         // the file ended before size bytes: the rest of the buffer kept its bytes
};

// Plain-words description of a status, for messages.
std::string_view ReadStatusText(ReadStatus status);

// The status that an operating-system failure stands for in a read.
ReadStatus ReadStatusOf(os::Error error);

// What one read did. Every acquisition function answers with one.
struct ReadOutcome {
  // ReadSourceBytes: the buffer was sized and the source consulted (false: size 0 or less, or no
  // memory for the buffer; the buffer is unchanged). The single steps (ISource::Read): the
  // process or file was opened and the copy tried.
  bool wentAhead = false;
  ReadStatus status = ReadStatus::NothingToRead;
  uint64_t address = 0;         // the address or file position that was read
  std::size_t bytesCopied = 0;  // bytes placed at the start of the buffer by this read
  uint32_t processId = 0;       // the process that was opened for the copy (0: none)
};

// What a range of a source can deliver, looked at before a buffer is sized for it.
struct RangeCheck {
  // Not Ok: the range cannot be read at all (a process range that is not wholly mapped, or may
  // not be read); no buffer is sized for it.
  ReadStatus refused = ReadStatus::Ok;
  // The bytes from the address that the source can deliver at most: the size asked for when it
  // cannot tell (a device, a process that cannot be opened: its read then says why).
  uint64_t deliverable = 0;
};

// What identifies a source for caches: the same identity is the same process (the same program
// started once) or the same file. known is false while the source cannot be looked at.
struct SourceIdentity {
  SourceKind kind = SourceKind::Process;
  bool known = false;
  uint64_t object = 0;    // process: its id; file: its device (volume)
  uint64_t instance = 0;  // process: its program and start; file: its inode (file index)
  friend bool operator==(const SourceIdentity&, const SourceIdentity&) = default;
};

// A name looked up among the modules and symbols of a source.
struct SymbolLookup {
  enum class Found {
    Address,      // address holds it
    NoSymbol,     // no such symbol
    NoModule,     // no such module is mapped
    NoSymbols,    // the source has no modules and symbols at all (a file)
    Unavailable,  // the source, or the list of its modules, cannot be read now
  };
  Found found = Found::NoSymbols;
  uint64_t address = 0;
};

// A loaded object of a source: the file on this machine that its symbols and debug information
// are read from, and where it is loaded.
struct LoadedModule {
  std::string name;   // file name: the text after the last '/'
  std::string path;   // the file on this machine (empty: none is reachable)
  uint64_t bias = 0;  // run-time address minus the address that the file links it at
};
// The loaded objects of a source, the main program first. found: Address when the list is
// known (possibly empty), NoSymbols for a source without modules (a file), Unavailable when
// it cannot be read now.
struct ModuleList {
  SymbolLookup::Found found = SymbolLookup::Found::NoSymbols;
  std::vector<LoadedModule> modules;
};

// Everything that can be read. Implementable outside this library (a test source that wraps
// another one): plain virtual functions, none of them with a body here.
class ISource {
 public:
  virtual ~ISource() = default;

  virtual SourceKind Kind() const = 0;

  // Copies size bytes from address into dest. wentAhead: the source could be opened and the copy
  // was tried; status Ok when all bytes arrived, bytesCopied the run at the start of dest that
  // holds the source's bytes (the rest of dest keeps its bytes).
  virtual ReadOutcome Read(uint64_t address, void* dest, std::size_t size) = 0;

  // What the range of size bytes from address can deliver, without copying (see RangeCheck).
  virtual RangeCheck CheckRange(uint64_t address, std::size_t size) = 0;

  // What the source is, for messages: "process "app" (pid 123)" once a process found by name
  // has been opened (before: "process "app""), "process 123", "file "a.bin"".
  virtual std::string Describe() const = 0;

  // Why the source cannot be opened at all, in plain words ("no process with id 123"); empty when
  // it can be, or when it has nothing to open before a read (a file: the read says why).
  virtual std::string WhyUnavailable() = 0;

  virtual SourceIdentity Identity() = 0;

  // The width of a pointer in the source (what ptr() reads): 4 or 8.
  virtual int PointerBytes() = 0;

  // sym(): "name" in any module (the main program first), "module!name" in that module only.
  virtual SymbolLookup FindSymbol(std::string_view text) = 0;
  // mod(): where the module of that file name is mapped ("": the main program).
  virtual SymbolLookup ModuleBase(std::string_view name) = 0;
  // The loaded objects (see ModuleList), for look-ups that need the files themselves
  // (debug information).
  virtual ModuleList Modules() = 0;
  // True when the source's integers are big-endian (what the peeks and ptr() decode).
  virtual bool BigEndian() = 0;
};

// The source object of a record (one row per SourceKind); it refers to the record, which must
// outlive it. Null only for a record of a kind without a row.
std::unique_ptr<ISource> OpenSource(const SourceSetting& setting);

// The source object of a record made in place, for a single read that needs its own object
// without allocating one.
class LocalSource {
 public:
  static constexpr std::size_t kBytes = 256;  // room for the largest source object

  explicit LocalSource(const SourceSetting& setting);
  ~LocalSource();
  LocalSource(const LocalSource&) = delete;
  LocalSource& operator=(const LocalSource&) = delete;

  // Null only as OpenSource's.
  ISource* Get() const { return source_; }

 private:
  alignas(std::max_align_t) unsigned char storage_[kBytes];
  ISource* source_ = nullptr;
};

}  // namespace model
