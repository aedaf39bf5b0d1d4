#include "model/ExpressionSource.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

#include "model/Acquisition.h"
#include "model/ElementCodec.h"
#include "model/ProcessModules.h"
#include "model/Settings.h"
#include "model/Utf.h"
#include "os/File.h"

namespace model {

struct ExpressionSourceScope::State {
  const SourceSetting* source = nullptr;
  const ProcessSetting* process = nullptr;  // the source when it is a process, else null
  const FileSetting* file = nullptr;        // the source when it is a file, else null
  bool opened = false;                      // the process was looked for
  os::ProcessHandle handle;
  os::Error openError = os::Error::None;
  std::shared_ptr<ProcessModules> modules;  // looked up once per state
  bool modulesRead = false;
  int pointerBytes = 0;  // 0: not known yet
  ExpressionFailure failure;
};

namespace {

ExpressionSourceScope* g_innermost = nullptr;
const ExpressionFailure kNoFailure;  // the first failure of a scope that has none

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string Quote(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted.push_back('"');
  quoted.append(text);
  quoted.push_back('"');
  return quoted;
}

std::string Hex(uint64_t value) {
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, value, 16).ptr;
  return "0x" + std::string(text, end);
}

// "process "app" (pid 123)", "process 123" or "file "a.bin"".
std::string Describe(const ExpressionSourceScope::State& s) {
  if (s.file) return "file " + Quote(Utf16ToUtf8(s.file->path.View()));
  if (!s.process) return "the source";
  if (s.process->targetKind == 0) {
    std::string text = "process " + Quote(Utf16ToUtf8(s.process->processName.View()));
    if (s.handle.Valid()) text += " (pid " + std::to_string(s.handle.Id()) + ")";
    return text;
  }
  return "process " + std::to_string(s.process->processId);
}

double Fail(ExpressionFailureKind kind, const std::string& message) {
  ExpressionSourceScope::State* s = ExpressionSourceScope::Current(true);
  if (s && s->failure.kind == ExpressionFailureKind::None) {
    try {
      s->failure = {kind, message};
    } catch (const std::bad_alloc&) {
      s->failure.kind = kind;
    }
  }
  return kNaN;
}

// The current scope's process, opened on first use; null (failure noted) when it cannot be.
const os::ProcessHandle* Process(ExpressionSourceScope::State& s) {
  if (!s.opened) {
    s.opened = true;
    if (s.process->targetKind == 0) {
      if (!s.process->processName.Empty()) s.handle = FindProcessByName(s.process->processName.View());
      s.openError = os::Error::NotFound;
    } else if (s.process->targetKind == 1) {
      s.handle = os::OpenProcess(s.process->processId, &s.openError);
    } else {
      s.openError = os::Error::NotFound;
    }
  }
  if (s.handle.Valid()) return &s.handle;
  std::string why;
  if (s.process->targetKind == 0)
    why = s.process->processName.Empty()
              ? "no process name was given"
              : "no running process named " + Quote(Utf16ToUtf8(s.process->processName.View())) +
                    " can be read";
  else if (s.process->targetKind == 1)
    why = s.openError == os::Error::PermissionDenied
              ? "process " + std::to_string(s.process->processId) + " may not be read: permission denied"
              : "no process with id " + std::to_string(s.process->processId);
  else
    why = "the process is named neither by name nor by id";
  Fail(ExpressionFailureKind::SourceUnavailable, why);
  return nullptr;
}

// The current scope's process modules; null (failure noted) when there are none.
ProcessModules* Modules(std::string_view call) {
  ExpressionSourceScope::State* current = ExpressionSourceScope::Current(true);
  if (!current || !current->source) {
    Fail(ExpressionFailureKind::NoSource, std::string(call) + ": no source to read from");
    return nullptr;
  }
  ExpressionSourceScope::State& s = *current;
  if (!s.process) {
    Fail(ExpressionFailureKind::NotAProcess,
         std::string(call) + " needs a process: " + Describe(s) + " has no symbols");
    return nullptr;
  }
  const os::ProcessHandle* handle = Process(s);
  if (!handle) return nullptr;
  if (!s.modulesRead) {
    s.modulesRead = true;
    s.modules = ProcessModules::Of(handle->Id());
  }
  if (!s.modules)
    Fail(ExpressionFailureKind::SourceUnavailable, "the mappings of " + Describe(s) + " cannot be read");
  return s.modules.get();
}

const char* PeekName(expression_source::Peek peek) {
  static constexpr const char* kNames[] = {"u8",  "u16", "u32", "u64", "s8", "s16",
                                           "s32", "s64", "f32", "f64", "ptr"};
  return kNames[static_cast<int>(peek)];
}

std::size_t PeekBytes(expression_source::Peek peek, int pointerBytes) {
  using expression_source::Peek;
  switch (peek) {
    case Peek::U8:
    case Peek::S8:
      return 1;
    case Peek::U16:
    case Peek::S16:
      return 2;
    case Peek::U32:
    case Peek::S32:
    case Peek::F32:
      return 4;
    case Peek::U64:
    case Peek::S64:
    case Peek::F64:
      return 8;
    case Peek::Ptr:
      return static_cast<std::size_t>(pointerBytes);
  }
  return 0;
}

// The value of n little-endian bytes read as the peek's type (a pointer: n is its width).
double Value(expression_source::Peek peek, const unsigned char* b, std::size_t n) {
  using expression_source::Peek;
  ElementType type = ElementType::UnsignedLongLong;
  switch (peek) {
    case Peek::U8: type = ElementType::UnsignedChar; break;
    case Peek::U16: type = ElementType::UnsignedShort; break;
    case Peek::U32: type = ElementType::UnsignedInt; break;
    case Peek::U64: type = ElementType::UnsignedLongLong; break;
    case Peek::S8: type = ElementType::Char; break;
    case Peek::S16: type = ElementType::Short; break;
    case Peek::S32: type = ElementType::Int; break;
    case Peek::S64: type = ElementType::LongLong; break;
    case Peek::F32: type = ElementType::Float; break;
    case Peek::F64: type = ElementType::Double; break;
    case Peek::Ptr: type = n == 4 ? ElementType::UnsignedInt : ElementType::UnsignedLongLong; break;
  }
  return ElementAsDouble(type, b);
}

// Pointer width of the process: the class byte of its executable's ELF header.
int PointerBytes(ExpressionSourceScope::State& s, uint32_t id) {
  // The modules that a sym in the same scope looked up know it without another read.
  if (s.pointerBytes == 0 && s.modules) s.pointerBytes = s.modules->PointerBytes();
  if (s.pointerBytes == 0) {
    unsigned char ident[5] = {};
    const os::FileReadResult r =
        os::ReadFileAt(("/proc/" + std::to_string(id) + "/exe").c_str(), 0, ident, sizeof ident);
    s.pointerBytes = (r.error == os::Error::None &&
                      std::memcmp(ident,
                                  "\x7f"
                                  "ELF",
                                  4) == 0 &&
                      ident[4] == 1)
                         ? 4
                         : 8;
  }
  return s.pointerBytes;
}

}  // namespace

ExpressionSourceScope::ExpressionSourceScope(const SourceSetting* source)
    : source_(source), outer_(g_innermost) {
  if (outer_ && outer_->owner_->source_ == source) owner_ = outer_->owner_;
  g_innermost = this;
}

ExpressionSourceScope::~ExpressionSourceScope() {
  g_innermost = outer_;
}

ExpressionSourceScope::State* ExpressionSourceScope::Current(bool make) {
  if (!g_innermost) return nullptr;
  ExpressionSourceScope* owner = g_innermost->owner_;
  if (!owner->state_ && make) {
    owner->state_ = std::make_unique<State>();
    owner->state_->source = owner->source_;
    const SourceSetting* source = owner->source_;
    const bool process = source != nullptr && source->Kind() == SourceKind::Process;
    const bool file = source != nullptr && source->Kind() == SourceKind::File;
    owner->state_->process = process ? static_cast<const ProcessSetting*>(source) : nullptr;
    owner->state_->file = file ? static_cast<const FileSetting*>(source) : nullptr;
  }
  return owner->state_.get();
}

const ExpressionFailure& ExpressionSourceScope::FirstFailure() const {
  return owner_->state_ ? owner_->state_->failure : kNoFailure;
}

const ExpressionFailure* CurrentExpressionFailure() {
  if (!g_innermost) return nullptr;
  const ExpressionSourceScope::State* s = ExpressionSourceScope::Current(false);
  return s ? &s->failure : &kNoFailure;
}

const os::ProcessHandle* ScopedProcess(const ProcessSetting& process) {
  const ExpressionSourceScope::State* s = ExpressionSourceScope::Current(false);
  if (!s || s->process != &process || !s->handle.Valid()) return nullptr;
  return &s->handle;
}

namespace expression_source {

double Symbol(std::string_view text) {
  const std::string call = "sym(" + Quote(text) + ")";
  try {
    ProcessModules* modules = Modules(call);
    if (!modules) return kNaN;
    const ProcessModules::SymbolAddress a = modules->FindSymbol(text);
    if (a.found == ProcessModules::Found::Symbol) return static_cast<double>(a.address);
    if (a.found == ProcessModules::Found::NoModule)
      return Fail(ExpressionFailureKind::ModuleNotMapped,
                  "module " + Quote(text.substr(0, text.find('!'))) + " is not mapped in " +
                      Describe(*ExpressionSourceScope::Current(true)));
    return Fail(ExpressionFailureKind::SymbolNotFound,
                "symbol " + Quote(text) + " not found in " + Describe(*ExpressionSourceScope::Current(true)));
  } catch (const std::bad_alloc&) {
    return Fail(ExpressionFailureKind::SymbolNotFound, "not enough memory to look up a symbol");
  }
}

double Module(std::string_view name) {
  try {
    ProcessModules* modules = Modules("mod(" + Quote(name) + ")");
    if (!modules) return kNaN;
    if (const auto base = modules->ModuleBase(name)) return static_cast<double>(*base);
    return Fail(ExpressionFailureKind::ModuleNotMapped, "module " + Quote(name) + " is not mapped in " +
                                                            Describe(*ExpressionSourceScope::Current(true)));
  } catch (const std::bad_alloc&) {
    return Fail(ExpressionFailureKind::ModuleNotMapped, "not enough memory to look up a module");
  }
}

double Read(Peek peek, double address) {
  try {
    const std::string call = std::string(PeekName(peek)) + "(";
    ExpressionSourceScope::State* current = ExpressionSourceScope::Current(true);
    if (!current || !current->source)
      return Fail(ExpressionFailureKind::NoSource, call + "...): no source to read from");
    ExpressionSourceScope::State& s = *current;
    // Addresses are whole numbers from 0 up to 2^64; the fraction goes as in the read address.
    if (!(address >= 0 && address < 18446744073709551616.0))
      return Fail(ExpressionFailureKind::PeekUnreadable,
                  call + (std::isnan(address) ? std::string("NaN") : std::to_string(address)) +
                      ") could not be read: not an address");
    const auto at = static_cast<uint64_t>(address);
    const std::string what = call + Hex(at) + ") could not be read: ";
    unsigned char bytes[8] = {};
    if (s.file) {
      const std::size_t n = PeekBytes(peek, 8);
      const os::FileReadResult r = os::ReadFileAt(SystemPath(s.file->path.View()).Get(), at, bytes, n);
      if (r.error == os::Error::None) return Value(peek, bytes, n);
      if (r.error == os::Error::EndOfData)
        return Fail(ExpressionFailureKind::PeekUnreadable, what + "past the end of " + Describe(s));
      return Fail(
          ExpressionFailureKind::PeekUnreadable,
          what + Describe(s) + (r.error == os::Error::FileMissing ? " does not exist" : " cannot be read"));
    }
    if (!s.process) return Fail(ExpressionFailureKind::NoSource, what + "no source to read from");
    const os::ProcessHandle* handle = Process(s);
    if (!handle) return kNaN;
    const std::size_t n = PeekBytes(peek, PointerBytes(s, handle->Id()));
    const os::Error error = os::ReadProcessMemory(*handle, at, bytes, n);
    if (error == os::Error::None) return Value(peek, bytes, n);
    if (error == os::Error::PermissionDenied)
      return Fail(ExpressionFailureKind::PeekUnreadable, what + "permission denied");
    if (error == os::Error::NotFound)
      return Fail(ExpressionFailureKind::PeekUnreadable, what + Describe(s) + " has ended");
    return Fail(ExpressionFailureKind::PeekUnreadable, what + "address not mapped");
  } catch (const std::bad_alloc&) {
    return Fail(ExpressionFailureKind::PeekUnreadable, "not enough memory for a peek");
  }
}

}  // namespace expression_source

}  // namespace model
