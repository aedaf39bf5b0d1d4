/*
 * Reads memory, symbols and target facts through a GDB remote stub. Work that needs the stub
 * follows one path: create the shared connection if there is none yet, lock its mutex, call Open,
 * and only then use the client or the target data. The connection has to come first because the
 * mutex belongs to it. Modules builds a module list from the settings or the stub's report, and
 * FindSymbol and ModuleBase search that list. BeginCycle can keep the mutex locked until EndCycle,
 * so it must allow calls in between to lock it again on the same thread.
 */
#include "model/GdbSource.h"

#include <filesystem>
#include <fstream>
#include <functional>

#include "model/GdbConnection.h"
#include "model/Utf.h"

namespace model {

namespace {

constexpr uint64_t kAuxvEntry = 9;  // AT_ENTRY

// A path without a slash comes back whole; one that ends in a slash gives an empty name.
std::string FileName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// path on the target as a file on this machine under sysroot; empty when there is none.
std::string LocalPath(const std::string& sysroot, const std::string& path) {
  if (path.empty()) return {};
  // Adds a slash only where path lacks one: "/srv/root" and "lib/x.so" give "/srv/root/lib/x.so".
  // Without a sysroot the target's path is tried unchanged on this machine.
  std::string local = sysroot.empty() ? path : sysroot + (path.front() == '/' ? "" : "/") + path;
  // With the error_code overload, a missing or inaccessible path gives false instead of an
  // exception.
  std::error_code ec;
  return std::filesystem::is_regular_file(local, ec) ? local : std::string();
}

// The multiplication is done before the xor, so the result depends on the order of the Mix calls.
// std::hash is only stable within one run of the program, so the result must not be stored for a
// later one.
uint64_t Mix(uint64_t h, std::string_view text) {
  return h * 1099511628211ULL ^ std::hash<std::string_view>{}(text);
}

}  // namespace

ElfHeader ReadElfHeader(const std::string& path) {
  ElfHeader header;
  std::ifstream in(path, std::ios::binary);
  // 32 bytes are enough for both classes: the entry point starts at byte 24 and takes 4 or 8
  // bytes. A shorter file fails the read and leaves pointerBytes at 0.
  unsigned char b[32] = {};
  if (!in.read(reinterpret_cast<char*>(b), sizeof b)) return header;
  if (b[0] != 0x7f || b[1] != 'E' || b[2] != 'L' || b[3] != 'F') return header;
  if ((b[4] != 1 && b[4] != 2) || (b[5] != 1 && b[5] != 2)) return header;
  header.pointerBytes = b[4] == 2 ? 8 : 4;
  header.bigEndian = b[5] == 2;
  for (int i = 0; i < header.pointerBytes; ++i) {
    // Picks the most significant byte first in either byte order. For a 32-bit little-endian file
    // the indexes run 27, 26, 25, 24, so the bytes 00 10 40 00 give 0x00401000.
    const int at = header.bigEndian ? 24 + i : 24 + header.pointerBytes - 1 - i;
    header.entry = header.entry << 8 | b[at];
  }
  return header;
}

// A cycle still open here would leave the mutex of a connection that other objects share locked.
GdbSource::~GdbSource() {
  if (holding_) EndCycle();
}

std::string GdbSource::Address() const {
  return Utf16ToUtf8(setting_.address.View());
}

bool GdbSource::Open() {
  if (!connection_) connection_ = GdbConnection::For(Address(), setting_.baud);
  return connection_->Ensure(setting_.runState);
}

ReadOutcome GdbSource::Read(uint64_t address, void* dest, std::size_t size) {
  ReadOutcome outcome;
  outcome.address = address;
  // An empty read returns before it creates or opens a connection.
  if (size == 0) return outcome;
  if (!connection_) connection_ = GdbConnection::For(Address(), setting_.baud);
  const std::lock_guard lock(connection_->Mutex());
  if (!Open()) {
    outcome.status = ReadStatus::StubUnavailable;
    return outcome;
  }
  outcome.wentAhead = true;
  const GdbClient::MemoryRead read =
      connection_->Client()->ReadMemory(address, static_cast<uint8_t*>(dest), size);
  // Stored before the outcome is judged, so the bytes that arrived before a failure or a refusal
  // are still reported.
  outcome.bytesCopied = read.copied;
  connection_->TakeStops();
  // A failed exchange counts against the connection and makes the stub unavailable; a refusal
  // concerns only this memory and leaves the connection in use.
  if (read.failed) {
    connection_->Fail(connection_->Client()->Error());
    outcome.status = ReadStatus::StubUnavailable;
  } else {
    outcome.status = read.refused ? ReadStatus::Unreadable : ReadStatus::Ok;
  }
  return outcome;
}

RangeCheck GdbSource::CheckRange(uint64_t /*address*/, std::size_t size) {
  return {ReadStatus::Ok, size};
}

std::string GdbSource::Describe() const {
  return "GDB stub " + Address();
}

std::string GdbSource::WhyUnavailable() {
  if (!connection_) connection_ = GdbConnection::For(Address(), setting_.baud);
  const std::lock_guard lock(connection_->Mutex());
  return Open() ? std::string() : connection_->Error();
}

SourceIdentity GdbSource::Identity() {
  SourceIdentity identity;
  identity.kind = SourceKind::Gdb;
  const std::string address = Address();
  identity.object = std::hash<std::string>{}(address);
  if (!connection_) connection_ = GdbConnection::For(address, setting_.baud);
  const std::lock_guard lock(connection_->Mutex());
  // Without a stub the identity keeps known at its default; only kind and object are filled in.
  if (!Open()) return identity;
  identity.known = true;
  const auto& t = connection_->TargetInfo();
  uint64_t h = Mix(14695981039346656037ULL, t.execFile);
  h = Mix(h, t.auxv);
  const std::string symbols = Utf16ToUtf8(setting_.symbols.View());
  if (!symbols.empty()) {
    // The path is mixed in even when the file cannot be examined, so a different --symbols setting
    // still changes the instance.
    h = Mix(h, symbols);
    // A symbol file replaced or rewritten under the same path changes the instance too. The colons
    // keep neighbouring numbers apart: 12 and 3 do not read like 1 and 23.
    if (const auto file = os::ElfSymbols::IdentityOf(symbols))
      h = Mix(h, std::to_string(file->inode) + ":" + std::to_string(file->size) + ":" +
                     std::to_string(file->modifiedNs));
  }
  identity.instance = h;
  return identity;
}

int GdbSource::PointerBytes() {
  if (pointerBytes_ == 0) Layout();
  // While the layout is unknown, callers get 8, but the field stays 0 so that the next call looks
  // again.
  return pointerBytes_ != 0 ? pointerBytes_ : 8;
}

bool GdbSource::BigEndian() {
  if (pointerBytes_ == 0) Layout();
  return bigEndian_;
}

// The pointer size and byte order: from --symbols, else the stub's target description, else
// the program file the stub names; looked up once per object (one read cycle).
void GdbSource::Layout() {
  const std::string symbols = Utf16ToUtf8(setting_.symbols.View());
  if (!symbols.empty())
    if (const ElfHeader h = ReadElfHeader(symbols); h.pointerBytes != 0) {
      // A readable symbol file settles both values without contacting the stub.
      pointerBytes_ = h.pointerBytes;
      bigEndian_ = h.bigEndian;
      return;
    }
  // The fallback when neither the stub nor the program file gives an answer: 8 bytes,
  // little-endian. Being non-zero, it also ends further look-ups by this object.
  pointerBytes_ = 8;
  bigEndian_ = false;
  if (!connection_) connection_ = GdbConnection::For(Address(), setting_.baud);
  const std::lock_guard lock(connection_->Mutex());
  if (!Open()) {
    pointerBytes_ = 0;  // asked again once the stub answers
    return;
  }
  const GdbConnection::Target& t = connection_->TargetInfo();
  if (t.pointerBytes != 0) {
    pointerBytes_ = t.pointerBytes;
    bigEndian_ = t.bigEndian;
    return;
  }
  const std::string exec = LocalPath(Utf16ToUtf8(setting_.sysroot.View()), t.execFile);
  // An empty path, when the program has no local copy, fails to open and keeps the defaults.
  if (const ElfHeader h = ReadElfHeader(exec); h.pointerBytes != 0) {
    pointerBytes_ = h.pointerBytes;
    bigEndian_ = h.bigEndian;
  }
}

ModuleList GdbSource::Modules() {
  ModuleList list;
  if (!connection_) connection_ = GdbConnection::For(Address(), setting_.baud);
  const std::lock_guard lock(connection_->Mutex());
  if (!Open()) {
    list.found = SymbolLookup::Found::Unavailable;
    return list;
  }
  list.found = SymbolLookup::Found::Address;
  // A reference into the shared connection, so it is used only while the lock is held; the
  // returned list has its own copies.
  const GdbConnection::Target& t = connection_->TargetInfo();
  const std::string symbols = Utf16ToUtf8(setting_.symbols.View());
  if (!symbols.empty()) {
    // With --symbols this is the whole list: the program and libraries that the stub reports are
    // left out.
    list.modules.push_back({FileName(symbols), symbols, t.textOffset});
    return list;
  }
  const std::string sysroot = Utf16ToUtf8(setting_.sysroot.View());
  if (!t.execFile.empty()) {
    LoadedModule main{FileName(t.execFile), LocalPath(sysroot, t.execFile), 0};
    // A position-independent program is loaded where its entry point is now.
    if (const auto entry = connection_->AuxvEntry(kAuxvEntry); entry && !main.path.empty()) {
      // The bias is the run-time entry point minus the one in the file: 0x555555555060 - 0x1060 =
      // 0x555555554000. A program loaded at its linked address gets 0.
      const ElfHeader header = ReadElfHeader(main.path);
      if (header.pointerBytes != 0) main.bias = *entry - header.entry;
    }
    list.modules.push_back(std::move(main));
  }
  // A library without a local file is still listed, with an empty path, which the look-ups test
  // before loading symbols.
  for (const GdbConnection::Target::Library& library : t.libraries)
    list.modules.push_back({FileName(library.path), LocalPath(sysroot, library.path), library.bias});
  return list;
}

SymbolLookup GdbSource::FindSymbol(std::string_view text) {
  // Modules takes and releases the lock itself; list is a copy, so it stays usable until the lock
  // is taken again below.
  const ModuleList list = Modules();
  if (list.found != SymbolLookup::Found::Address) return {list.found, 0};
  const std::size_t bang = text.find('!');
  const std::string_view module = bang == std::string_view::npos ? std::string_view{} : text.substr(0, bang);
  // "libc.so.6!malloc" splits into "libc.so.6" and "malloc". Without a "!" the whole text is the
  // symbol and every module with a local file is searched in list order.
  const std::string_view name = bang == std::string_view::npos ? text : text.substr(bang + 1);
  const std::lock_guard lock(connection_->Mutex());
  bool moduleFound = bang == std::string_view::npos;
  for (std::size_t i = 0; i < list.modules.size(); ++i) {
    const LoadedModule& m = list.modules[i];
    if (m.path.empty()) continue;
    const auto symbols = connection_->Symbols(m.path);
    if (bang != std::string_view::npos) {
      // An empty module name, as in "!main", means the first entry. Otherwise the file name or the
      // SONAME must match exactly.
      const bool named =
          module.empty() ? i == 0 : (m.name == module || (symbols && symbols->SoName() == module));
      if (!named) continue;
      moduleFound = true;
    }
    if (!symbols) continue;
    // A miss goes on to the next module, so when several share a name, the first one that has the
    // symbol wins.
    if (const auto address = symbols->Find(name)) return {SymbolLookup::Found::Address, *address + m.bias};
  }
  return {moduleFound ? SymbolLookup::Found::NoSymbol : SymbolLookup::Found::NoModule, 0};
}

SymbolLookup GdbSource::ModuleBase(std::string_view name) {
  const ModuleList list = Modules();
  if (list.found != SymbolLookup::Found::Address) return {list.found, 0};
  const std::lock_guard lock(connection_->Mutex());
  for (std::size_t i = 0; i < list.modules.size(); ++i) {
    const LoadedModule& m = list.modules[i];
    const auto symbols = m.path.empty() ? nullptr : connection_->Symbols(m.path);
    const bool named = name.empty() ? i == 0 : (m.name == name || (symbols && symbols->SoName() == name));
    if (!named) continue;
    // The linked address of file offset 0 plus the bias: a program linked at 0x400000 and not
    // moved gives 0x400000 + 0. Without symbols the bias alone is the base.
    const uint64_t linked = symbols ? symbols->AddressOfFileOffset(0).value_or(0) : 0;
    return {SymbolLookup::Found::Address, linked + m.bias};
  }
  return {SymbolLookup::Found::NoModule, 0};
}

void GdbSource::BeginCycle() {
  // Testing holding_ keeps a repeated call from locking twice, since EndCycle unlocks only once.
  if (setting_.runState != GdbSetting::kPause || holding_) return;
  if (!connection_) connection_ = GdbConnection::For(Address(), setting_.baud);
  // Locked without a guard because the lock must outlive this call. The thread that begins the
  // cycle has to end it.
  connection_->Mutex().lock();
  // Set even if Open then fails, so that EndCycle still unlocks the mutex.
  holding_ = true;
  if (Open()) connection_->Hold();
}

void GdbSource::EndCycle() {
  if (!holding_) return;
  holding_ = false;
  // Released while the mutex is still locked, so no other user of the connection gets in before
  // that is done.
  connection_->Release();
  connection_->Mutex().unlock();
}

std::string GdbSource::StateText() {
  // Creates no connection and does not call Open, so asking for the state never starts contact
  // with the stub.
  if (!connection_) return "not connected";
  const std::lock_guard lock(connection_->Mutex());
  return connection_->StateText();
}

std::string GdbSource::StubReport() {
  if (!connection_) connection_ = GdbConnection::For(Address(), setting_.baud);
  const std::lock_guard lock(connection_->Mutex());
  // Features and target data are read only after Open succeeds; otherwise the connection's error
  // is the report.
  if (!Open()) return connection_->Error();
  const GdbConnection::Target& t = connection_->TargetInfo();
  const GdbFeatures& f = connection_->Client()->Features();
  std::string report = "target " + connection_->StateText();
  report += t.nonStop ? ", non-stop mode" : ", all-stop mode";
  if (!t.architecture.empty()) report += ", architecture " + t.architecture;
  if (!t.execFile.empty()) report += ", program " + t.execFile;
  report += "\npacket size " + std::to_string(f.packetSize);
  report += connection_->Client()->NoAck() ? ", no-ack mode" : ", acknowledged packets";
  report += f.binaryUpload ? ", binary reads" : ", hex reads";
  if (!t.libraries.empty()) report += ", " + std::to_string(t.libraries.size()) + " libraries";
  return report;
}

}  // namespace model
