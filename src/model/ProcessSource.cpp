/*
 * Reads another process's memory and symbols, the process being chosen by name or by id. Handle
 * opens it at the first need and remembers the result, good or bad, so all later calls on the
 * object see the same process. Read, CheckRange, Identity and the module functions go through
 * Handle; a failure is kept in openStatus_ and openError_, from which Read and WhyUnavailable
 * answer. Symbol questions go on to a ProcessModules entry, fetched once through ModuleCache.
 */
#include "model/ProcessSource.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "model/ProcessModules.h"
#include "model/Utf.h"
#include "os/ProcessMaps.h"

namespace model {

namespace {

// Only A to Z are changed; the bytes of other UTF-8 characters pass through, so accented letters
// must match exactly.
char FoldAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualFoldingAscii(std::string_view a, std::string_view b) {
  // The sizes are compared first because this form of std::equal reads as many characters from b
  // as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

std::string Quote(std::u16string_view text) {
  std::string quoted(1, '"');
  quoted += Utf16ToUtf8(text);
  quoted += '"';
  return quoted;
}

}  // namespace

os::ProcessHandle FindProcessByName(std::u16string_view name, uint32_t* matches) {
  if (matches) *matches = 0;
  const auto zero = name.find(u'\0');
  // Names may come from a fixed-size buffer, so the text ends at the first NUL; a name that starts
  // with one finds nothing.
  if (zero != std::u16string_view::npos) name = name.substr(0, zero);
  if (name.empty()) return {};
  const std::string wanted = Utf16ToUtf8(name);
  // A match whose memory this program may not read (another user's process, a ptrace policy)
  // is passed over for the next one; only when no match can be read is the first one given, so
  // that its read says why.
  // With matches asked for, the list is gone through to its end to count them.
  os::ProcessHandle firstMatch, chosen;
  for (const uint32_t id : os::ListProcessIds()) {
    const auto executable = os::ExecutableName(id);
    if (!executable || !EqualFoldingAscii(*executable, wanted)) continue;
    // Counted before the open, so matches includes processes that cannot be opened or read. If
    // 100, 200 and 300 share the name and only 200 and 300 are readable, 200 is chosen and the
    // count is 3.
    if (matches) ++*matches;
    // Once a process is chosen, the remaining ids are only counted.
    if (chosen.Valid()) continue;
    os::ProcessHandle handle = os::OpenProcess(id);
    if (!handle.Valid()) continue;
    // The id may have been reused between the name check and the open: check again.
    const auto again = os::ExecutableName(id);
    if (!again || !EqualFoldingAscii(*again, wanted)) continue;
    if (os::ProbeMemory(handle) == os::Error::None) {
      chosen = std::move(handle);
      // Without a count to finish, the first readable match ends the search.
      if (!matches) break;
    } else if (!firstMatch.Valid()) {
      firstMatch = std::move(handle);
    }
  }
  // When nothing matched or could be opened, firstMatch is still invalid, and that is what the
  // caller gets.
  return chosen.Valid() ? std::move(chosen) : std::move(firstMatch);
}

const os::ProcessHandle& ProcessSource::Handle() {
  if (opened_) return handle_;
  // Set before the attempt, so a failed open is not repeated by later calls.
  opened_ = true;
  switch (setting_.targetKind) {
    case 0:
      if (setting_.processName.Empty()) {
        openStatus_ = ReadStatus::EmptyProcessName;
        break;
      }
      // This handle can be valid although its memory is unreadable; the error then appears at the
      // read.
      handle_ = FindProcessByName(setting_.processName.View(), &matches_);
      if (!handle_.Valid()) openStatus_ = ReadStatus::ProcessNotFound;
      break;
    case 1:
      handle_ = os::OpenProcess(setting_.processId, &openError_);
      if (!handle_.Valid()) openStatus_ = ReadStatusOf(openError_);
      break;
    default:
      openStatus_ = ReadStatus::BadTargetKind;
      break;
  }
  return handle_;
}

ReadStatus ProcessSource::OpenStatus() {
  // openStatus_ means nothing until Handle has made its attempt.
  Handle();
  return openStatus_;
}

ReadOutcome ProcessSource::Read(uint64_t address, void* dest, std::size_t size) {
  ReadOutcome outcome;
  outcome.address = address;
  const os::ProcessHandle& handle = Handle();
  if (!handle.Valid()) {
    // Returned with wentAhead untouched, since no read was tried.
    outcome.status = openStatus_;
    return outcome;
  }
  outcome.wentAhead = true;
  outcome.processId = handle.Id();
  // Lets the caller tell that the name fitted several processes; the count is taken only for a
  // target given by name.
  outcome.processMatches = matches_;
  outcome.status = ReadStatusOf(os::ReadProcessMemory(handle, address, dest, size, &outcome.bytesCopied));
  return outcome;
}

RangeCheck ProcessSource::CheckRange(uint64_t address, std::size_t size) {
  const os::ProcessHandle& handle = Handle();
  if (!handle.Valid()) return {ReadStatus::Ok, size};  // the read says why
  const os::Error range = os::CheckRangeReadable(handle, address, size);
  if (range == os::Error::NotFound) {
    // It ended meanwhile: from now on the object is one whose process was not found.
    handle_.Close();
    openStatus_ = ReadStatus::ProcessNotFound;
    openError_ = os::Error::NotFound;
    return {ReadStatus::Ok, size};
  }
  if (range == os::Error::None) return {ReadStatus::Ok, size};
  // Zero usable bytes: the check itself found the range unreadable, unlike the cases above that
  // leave the verdict to the read.
  return {ReadStatusOf(range), 0};
}

// Uses handle_ directly and opens nothing, so the pid appears only after some other call has
// opened the process.
std::string ProcessSource::Describe() const {
  if (setting_.targetKind != 0) {
    // By id: named by its program once it is open (the handle keeps the id from being reused).
    const std::optional<std::string> name = handle_.Valid() ? os::ExecutableName(handle_.Id()) : std::nullopt;
    if (!name) return "process " + std::to_string(setting_.processId);
    return "process \"" + *name + "\" (pid " + std::to_string(handle_.Id()) + ")";
  }
  std::string text = "process " + Quote(setting_.processName.View());
  if (handle_.Valid()) text += " (pid " + std::to_string(handle_.Id()) + ")";
  return text;
}

std::string ProcessSource::WhyUnavailable() {
  // Opens the process if that has not been tried yet; an empty string means it is open, not that
  // every address is readable.
  if (Handle().Valid()) return {};
  switch (setting_.targetKind) {
    case 0:
      return setting_.processName.Empty()
                 ? "no process name was given"
                 : "no running process named " + Quote(setting_.processName.View()) + " can be read";
    case 1:
      return openError_ == os::Error::PermissionDenied
                 ? "process " + std::to_string(setting_.processId) + " may not be read: permission denied"
                 : "no process with id " + std::to_string(setting_.processId);
    default:
      return "the process is named neither by name nor by id";
  }
}

SourceIdentity ProcessSource::Identity() {
  SourceIdentity identity;
  identity.kind = SourceKind::Process;
  const os::ProcessHandle& handle = Handle();
  // A process that is not open leaves known, object and instance at their defaults.
  if (!handle.Valid()) return identity;
  identity.known = true;
  identity.object = handle.Id();
  identity.instance = os::ProcessInstance(handle);
  return identity;
}

ProcessModules* ProcessSource::ModuleCache() {
  const os::ProcessHandle& handle = Handle();
  if (!handle.Valid()) return nullptr;
  if (!modulesRead_) {
    // Set before the call, so a process whose mappings could not be read is not tried again by
    // this object.
    modulesRead_ = true;
    modules_ = ProcessModules::Of(handle.Id());
  }
  // The object shares ownership of the entry, so the pointer stays good even after the cache in
  // ProcessModules drops it.
  return modules_.get();
}

int ProcessSource::PointerBytes() {
  // The modules that a sym() of the same object looked up know it without another read.
  if (pointerBytes_ == 0 && modules_) pointerBytes_ = modules_->PointerBytes();
  // Reached when no modules were looked up or their executable gave 0. Every answer other than 4
  // counts as 8, and the result is kept.
  if (pointerBytes_ == 0) {
    const int bytes = os::ProcessPointerBytes(Handle());
    pointerBytes_ = bytes == 4 ? 4 : 8;
  }
  return pointerBytes_;
}

SymbolLookup ProcessSource::FindSymbol(std::string_view text) {
  ProcessModules* modules = ModuleCache();
  if (!modules) return {SymbolLookup::Found::Unavailable, 0};
  const ProcessModules::SymbolAddress a = modules->FindSymbol(text);
  switch (a.found) {
    case ProcessModules::Found::Symbol:
      return {SymbolLookup::Found::Address, a.address};
    case ProcessModules::Found::NoSymbol:
      // Still NoSymbol, but with the reason: the name may exist in a file whose symbols could not
      // be read.
      if (!a.unreadablePath.empty())
        return {SymbolLookup::Found::NoSymbol, 0,
                "cannot read symbols of \"" + a.unreadablePath + "\": " + a.unreadableWhy};
      return {SymbolLookup::Found::NoSymbol, 0};
    case ProcessModules::Found::NoModule:
      return {SymbolLookup::Found::NoModule, 0};
  }
  // Reached only if found holds none of the three values handled above.
  return {SymbolLookup::Found::NoSymbol, 0};
}

ModuleList ProcessSource::Modules() {
  ProcessModules* modules = ModuleCache();
  if (!modules) return {SymbolLookup::Found::Unavailable, {}};
  return {SymbolLookup::Found::Address, modules->Loaded()};
}

SymbolLookup ProcessSource::ModuleBase(std::string_view name) {
  ProcessModules* modules = ModuleCache();
  // Unavailable means the process or its mappings could not be read; NoModule means they were read
  // and hold no such module.
  if (!modules) return {SymbolLookup::Found::Unavailable, 0};
  if (const auto base = modules->ModuleBase(name)) return {SymbolLookup::Found::Address, *base};
  return {SymbolLookup::Found::NoModule, 0};
}

}  // namespace model
