#include "model/ExpressionSource.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

#include "model/ElementCodec.h"
#include "model/QuotedText.h"
#include "model/Settings.h"
#include "model/Source.h"
#include "model/VariableLookup.h"

namespace model {

struct ExpressionSourceScope::State {
  ISource* source = nullptr;       // what the names read: the scope's object, or owned
  std::unique_ptr<ISource> owned;  // the object made from the scope's record
  ExpressionFailure failure;
};

namespace {

thread_local ExpressionSourceScope* g_innermost = nullptr;  // each thread evaluates in its own scopes
const ExpressionFailure kNoFailure;                         // the first failure of a scope that has none

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// 64 bits take at most 16 hexadecimal digits, so the conversion always fits the array; 4096 gives
// 0x1000.
std::string Hex(uint64_t value) {
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, value, 16).ptr;
  return "0x" + std::string(text, end);
}

// Only the first failure is kept, because later ones often follow from its NaN: in u32(sym("x")) a
// missing symbol is noted first, then the peek fails on NaN as not an address, and that second
// reason is dropped. Outside every scope nothing is noted.
double Fail(ExpressionFailureKind kind, const std::string& message) {
  ExpressionSourceScope::State* s = ExpressionSourceScope::Current(true);
  if (s && s->failure.kind == ExpressionFailureKind::None) {
    try {
      s->failure = {kind, message};
    } catch (const std::bad_alloc&) {
      // The message could not be copied, so the kind alone is kept with an empty message; it still
      // blocks later failures from taking its place.
      s->failure.kind = kind;
    }
  }
  return kNaN;
}

// The current scope's source object; null (failure noted) outside every scope or without a
// source.
ISource* CurrentSource(std::string_view call) {
  ExpressionSourceScope::State* current = ExpressionSourceScope::Current(true);
  if (!current || !current->source) {
    Fail(ExpressionFailureKind::NoSource, std::string(call) + ": no source to read from");
    return nullptr;
  }
  return current->source;
}

// A name function's failure to look a name up at all: the source has no symbols, or cannot be
// read now. NaN.
double FailLookup(ISource& source, SymbolLookup::Found found, std::string_view call) {
  if (found == SymbolLookup::Found::NoSymbols)
    return Fail(ExpressionFailureKind::NotAProcess,
                std::string(call) + " needs a process: " + source.Describe() + " has no symbols");
  const std::string why = source.WhyUnavailable();
  if (!why.empty()) return Fail(ExpressionFailureKind::SourceUnavailable, why);
  return Fail(ExpressionFailureKind::SourceUnavailable,
              "the mappings of " + source.Describe() + " cannot be read");
}

const char* PeekName(expression_source::Peek peek) {
  static constexpr const char* kNames[] = {"u8",  "u16", "u32", "u64", "s8", "s16",
                                           "s32", "s64", "f32", "f64", "ptr"};
  // The table must keep the order of the Peek enumerators, since the value is the index: S8 is 4
  // and gives s8.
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
      // The one width that depends on the source; pointerBytes is ignored for all other peeks.
      return static_cast<std::size_t>(pointerBytes);
  }
  return 0;
}

// The value of n little-endian bytes read as the peek's type (a pointer: n is its width).
double Value(expression_source::Peek peek, const unsigned char* b, std::size_t n) {
  using expression_source::Peek;
  ElementType type = ElementType::UnsignedLongLong;
  switch (peek) {
    case Peek::U8:
      type = ElementType::UnsignedChar;
      break;
    case Peek::U16:
      type = ElementType::UnsignedShort;
      break;
    case Peek::U32:
      type = ElementType::UnsignedInt;
      break;
    case Peek::U64:
      type = ElementType::UnsignedLongLong;
      break;
    case Peek::S8:
      type = ElementType::Char;
      break;
    case Peek::S16:
      type = ElementType::Short;
      break;
    case Peek::S32:
      type = ElementType::Int;
      break;
    case Peek::S64:
      type = ElementType::LongLong;
      break;
    case Peek::F32:
      type = ElementType::Float;
      break;
    case Peek::F64:
      type = ElementType::Double;
      break;
    case Peek::Ptr:
      type = n == 4 ? ElementType::UnsignedInt : ElementType::UnsignedLongLong;
      break;
  }
  return ElementAsDouble(type, b);
}

}  // namespace

ExpressionSourceScope::ExpressionSourceScope(ISource* source) : object_(source), outer_(g_innermost) {
  if (outer_ && outer_->owner_->object_ == source && outer_->owner_->setting_ == nullptr)
    owner_ = outer_->owner_;
  g_innermost = this;
}

ExpressionSourceScope::ExpressionSourceScope(const SourceSetting* source)
    : setting_(source), outer_(g_innermost) {
  if (outer_ && outer_->owner_->setting_ == source && outer_->owner_->object_ == nullptr)
    owner_ = outer_->owner_;
  g_innermost = this;
}

ExpressionSourceScope::~ExpressionSourceScope() {
  // Scopes must end in the reverse order of their creation, as blocks do, or the top would point
  // to a scope that is gone.
  g_innermost = outer_;
}

ExpressionSourceScope::State* ExpressionSourceScope::Current(bool make) {
  if (!g_innermost) return nullptr;
  ExpressionSourceScope* owner = g_innermost->owner_;
  if (!owner->state_ && make) {
    auto state = std::make_unique<State>();
    if (owner->object_) {
      state->source = owner->object_;
    } else if (owner->setting_) {
      state->owned = OpenSource(*owner->setting_);
      state->source = state->owned.get();
    }
    owner->state_ = std::move(state);
  }
  return owner->state_.get();
}

const ExpressionFailure& ExpressionSourceScope::FirstFailure() const {
  // The reference may point into the owner's state, so it must not outlive that scope.
  return owner_->state_ ? owner_->state_->failure : kNoFailure;
}

NoExpressionSourceScope::NoExpressionSourceScope() : hidden_(g_innermost) {
  g_innermost = nullptr;
}

NoExpressionSourceScope::~NoExpressionSourceScope() {
  g_innermost = hidden_;
}

const ExpressionFailure* CurrentExpressionFailure() {
  if (!g_innermost) return nullptr;
  const ExpressionSourceScope::State* s = ExpressionSourceScope::Current(false);
  return s ? &s->failure : &kNoFailure;
}

ISource* ScopedSource(const SourceSetting& setting) {
  if (!g_innermost || g_innermost->owner_->setting_ != &setting) return nullptr;
  const ExpressionSourceScope::State* s = ExpressionSourceScope::Current(false);
  return s ? s->source : nullptr;
}

namespace expression_source {

double Symbol(std::string_view text) {
  try {
    const std::string call = "sym(" + Quoted(text) + ")";
    ISource* source = CurrentSource(call);
    if (!source) return kNaN;
    const SymbolLookup a = source->FindSymbol(text);
    switch (a.found) {
      case SymbolLookup::Found::Address:
        return static_cast<double>(a.address);
      case SymbolLookup::Found::NoModule:
        return Fail(
            ExpressionFailureKind::ModuleNotMapped,
            "module " + Quoted(text.substr(0, text.find('!'))) + " is not mapped in " + source->Describe());
      case SymbolLookup::Found::NoSymbol:
        // An object whose symbols cannot be read is said, not taken as one without the name.
        if (!a.unreadable.empty() && text.find('!') != std::string_view::npos)
          return Fail(ExpressionFailureKind::SymbolNotFound, a.unreadable + " in " + source->Describe());
        if (!a.unreadable.empty())
          return Fail(ExpressionFailureKind::SymbolNotFound, a.unreadable + ", and no other module of " +
                                                                 source->Describe() + " has " + Quoted(text));
        return Fail(ExpressionFailureKind::SymbolNotFound,
                    "symbol " + Quoted(text) + " not found in " + source->Describe());
      case SymbolLookup::Found::NoSymbols:
      case SymbolLookup::Found::Unavailable:
        return FailLookup(*source, a.found, call);
    }
    return kNaN;
  } catch (const std::bad_alloc&) {
    return Fail(ExpressionFailureKind::SymbolNotFound, "not enough memory to look up a symbol");
  }
}

double Module(std::string_view name) {
  try {
    const std::string call = "mod(" + Quoted(name) + ")";
    ISource* source = CurrentSource(call);
    if (!source) return kNaN;
    const SymbolLookup a = source->ModuleBase(name);
    switch (a.found) {
      case SymbolLookup::Found::Address:
        return static_cast<double>(a.address);
      case SymbolLookup::Found::NoModule:
      case SymbolLookup::Found::NoSymbol:
        return Fail(ExpressionFailureKind::ModuleNotMapped,
                    "module " + Quoted(name) + " is not mapped in " + source->Describe());
      case SymbolLookup::Found::NoSymbols:
      case SymbolLookup::Found::Unavailable:
        return FailLookup(*source, a.found, call);
    }
    return kNaN;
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
    ISource& source = *current->source;
    // Addresses are whole numbers from 0 up to 2^64; the fraction goes as in the read address.
    if (!(address >= 0 && address < 18446744073709551616.0))
      return Fail(ExpressionFailureKind::PeekUnreadable,
                  call + (std::isnan(address) ? std::string("NaN") : std::to_string(address)) +
                      ") could not be read: not an address");
    const auto at = static_cast<uint64_t>(address);
    unsigned char bytes[8] = {};
    const std::size_t n = PeekBytes(peek, source.PointerBytes());
    const ReadOutcome r = source.Read(at, bytes, n);
    if (r.status == ReadStatus::Ok) {
      // A big-endian target's integers and pointers: their bytes in the order Value reads.
      if (source.BigEndian()) std::reverse(bytes, bytes + n);
      return Value(peek, bytes, n);
    }
    if (!r.wentAhead) {
      const std::string why = source.WhyUnavailable();
      if (!why.empty()) return Fail(ExpressionFailureKind::SourceUnavailable, why);
    }
    const std::string what = call + Hex(at) + ") could not be read: ";
    switch (r.status) {
      case ReadStatus::ShortRead:
        return Fail(ExpressionFailureKind::PeekUnreadable, what + "past the end of " + source.Describe());
      case ReadStatus::FileMissing:
        return Fail(ExpressionFailureKind::PeekUnreadable, what + source.Describe() + " does not exist");
      case ReadStatus::FileUnreadable:
        return Fail(ExpressionFailureKind::PeekUnreadable, what + source.Describe() + " cannot be read");
      case ReadStatus::PermissionDenied:
        return Fail(ExpressionFailureKind::PeekUnreadable, what + "permission denied");
      case ReadStatus::ProcessNotFound:
        return Fail(ExpressionFailureKind::PeekUnreadable, what + source.Describe() + " has ended");
      case ReadStatus::StubUnavailable:
        return Fail(ExpressionFailureKind::PeekUnreadable, what + source.Describe() + " cannot be reached");
      case ReadStatus::Ok:
      case ReadStatus::NothingToRead:
      case ReadStatus::OutOfMemory:
      case ReadStatus::BadAddress:
      case ReadStatus::EmptyProcessName:
      case ReadStatus::BadTargetKind:
      case ReadStatus::Unreadable:
        break;
    }
    return Fail(ExpressionFailureKind::PeekUnreadable, what + "address not mapped");
  } catch (const std::bad_alloc&) {
    return Fail(ExpressionFailureKind::PeekUnreadable, "not enough memory for a peek");
  }
}

// Variables from debug information.
double Variable(VariableQuery query, std::string_view path) {
  try {
    static constexpr const char* kCalls[] = {"var", "len", "sizeof"};
    const std::string call = std::string(kCalls[static_cast<int>(query)]) + "(" + Quoted(path) + ")";
    ISource* source = CurrentSource(call);
    if (!source) return kNaN;
    const VariableOutcome found = LookUpVariable(*source, path);
    if (!found.ok) return Fail(ExpressionFailureKind::VariableUnresolved, found.error);
    switch (query) {
      case VariableQuery::Address:
        return static_cast<double>(found.info.address);
      case VariableQuery::Length:
        if (!found.info.count)
          return Fail(ExpressionFailureKind::VariableUnresolved, call + ": " + found.info.noCount);
        return static_cast<double>(*found.info.count);
      case VariableQuery::Size:
        if (found.info.size == 0 && !(found.info.count && *found.info.count == 0))
          return Fail(ExpressionFailureKind::VariableUnresolved,
                      call + ": " + Quoted(path) + " (" + found.info.typeName + ") has no known size");
        return static_cast<double>(found.info.size);
    }
    return kNaN;
  } catch (const std::bad_alloc&) {
    return Fail(ExpressionFailureKind::VariableUnresolved, "not enough memory to look up a variable");
  }
}

}  // namespace expression_source

}  // namespace model
