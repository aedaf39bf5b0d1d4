/*
 * Keeps one shared connection per stub address and learns from the stub what its target is and
 * whether it runs. A caller gets the connection from For, takes its Mutex, calls Ensure and then
 * reads through the client, with Hold and Release around reads that need the target stopped.
 * Ensure goes through Handshake when there is no usable client, and Handshake rebuilds the target
 * facts from nothing. Run state changes by Resume, Stop and the stop notifications, which together
 * keep target_.running in step with the stub. The registry lock guards only the maps of
 * connections and errors and is held briefly, also by code that already holds a connection's lock.
 */
#include "model/GdbConnection.h"

#include <algorithm>
#include <cmath>

namespace model {

namespace {

// Guards both maps below. It is not recursive, so nothing that calls Fail may run while it is
// held.
std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}
std::map<std::string, std::shared_ptr<GdbConnection>>& Registry() {
  static std::map<std::string, std::shared_ptr<GdbConnection>> connections;
  return connections;
}
// Kept apart from the connections, so that the reason for a failure can still be read after
// CloseAll has emptied the registry.
std::map<std::string, std::string>& Errors() {
  static std::map<std::string, std::string> errors;
  return errors;
}

// "OK" and error replies such as "E01" give false, which is what ends the loop in DrainStops.
bool IsStopReply(std::string_view reply) {
  return !reply.empty() && (reply[0] == 'T' || reply[0] == 'S' || reply[0] == 'W' || reply[0] == 'X');
}

// Takes "0x1F" or "1f" alike (31). Empty text, a character that is no hex digit, or more than 16
// digits after the prefix gives nothing; the limit keeps the shifts within 64 bits.
std::optional<uint64_t> ParseHex(std::string_view text) {
  if (text.substr(0, 2) == "0x" || text.substr(0, 2) == "0X") text.remove_prefix(2);
  if (text.empty() || text.size() > 16) return std::nullopt;
  uint64_t value = 0;
  for (const char c : text) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    if (v < 0) return std::nullopt;
    value = value << 4 | static_cast<uint64_t>(v);
  }
  return value;
}

// The value of attribute name in one XML element's text; nothing when absent.
std::optional<std::string> Attribute(std::string_view element, std::string_view name) {
  // The leading space makes the key match a whole attribute name, not the tail of a longer one.
  std::string key(1, ' ');
  key.append(name);
  key.append("=\"");
  const std::size_t at = element.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t start = at + key.size();
  const std::size_t end = element.find('"', start);
  if (end == std::string_view::npos) return std::nullopt;
  std::string value(element.substr(start, end - start));
  // The entities a path may hold.
  for (const auto& [entity, c] : {std::pair<std::string_view, char>{"&amp;", '&'},
                                  {"&quot;", '"'},
                                  {"&apos;", '\''},
                                  {"&lt;", '<'},
                                  {"&gt;", '>'}}) {
    for (std::size_t p = value.find(entity); p != std::string::npos; p = value.find(entity, p + 1))
      value.replace(p, entity.size(), 1, c);
  }
  return value;
}

// The architectures GDB names that are big-endian whatever the board.
bool BigEndianArchitecture(std::string_view arch) {
  // Compared as prefixes, so "powerpc:common64" matches "powerpc:common" and, having no "le" in
  // it, counts as big-endian. A name that matches no entry counts as little-endian.
  for (const std::string_view big : {"m68k", "s390", "sparc", "powerpc:common", "or1k", "hppa"})
    if (arch.substr(0, big.size()) == big) return !(arch.find("le") != std::string_view::npos);
  return false;
}

}  // namespace

// The address alone is the key: baud matters only to the call that creates the entry, and later
// callers get the existing connection whatever rate they pass.
std::shared_ptr<GdbConnection> GdbConnection::For(const std::string& address, int baud) {
  const std::lock_guard lock(RegistryMutex());
  std::shared_ptr<GdbConnection>& entry = Registry()[address];
  if (!entry) entry = std::make_shared<GdbConnection>(address, baud);
  return entry;
}

void GdbConnection::CloseAll() {
  // The map is emptied under the registry lock, but the connections are closed after it is
  // released. Fail takes the registry lock while its caller holds a connection's lock, so taking
  // the two in the opposite order here could deadlock.
  std::map<std::string, std::shared_ptr<GdbConnection>> all;
  {
    const std::lock_guard lock(RegistryMutex());
    all.swap(Registry());
  }
  for (auto& [address, connection] : all) {
    const std::lock_guard lock(connection->Mutex());
    connection->Close();
  }
}

std::string GdbConnection::LastError(const std::string& address) {
  const std::lock_guard lock(RegistryMutex());
  const auto found = Errors().find(address);
  return found == Errors().end() ? std::string() : found->second;
}

GdbConnection::GdbConnection(std::string address, int baud) : address_(std::move(address)), baud_(baud) {}

GdbConnection::~GdbConnection() {
  Close();
}

// Returns false so that callers can write "return Fail(...)". The message goes both to the
// connection and to the map that LastError reads.
bool GdbConnection::Fail(const std::string& message) {
  error_ = message;
  const std::lock_guard lock(RegistryMutex());
  Errors()[address_] = message;
  return false;
}

bool GdbConnection::Ensure(int32_t runState) {
  if (!client_ || client_->Broken()) {
    // The dropped client goes first, so its link is closed before a new one is opened to a stub
    // that may take only one.
    client_.reset();
    if (!Handshake()) {
      // A half-made client must not stay, or the next Ensure would take it for an open connection.
      client_.reset();
      return false;
    }
    // The scope ends with this block, before the Fail below, which takes the same lock.
    const std::lock_guard lock(RegistryMutex());
    Errors().erase(address_);
    error_.clear();
  }
  // Resumed or paused: a target found stopped on connecting (by the stub's attach, or by
  // QEMU's connection; also when an earlier user of the connection left it so) runs, once: a
  // target that stops later by itself (a signal, a fault) is not resumed behind its back.
  if ((runState == GdbSetting::kResume || runState == GdbSetting::kPause) && !resumedOnce_ && holds_ == 0) {
    resumedOnce_ = true;
    if (!target_.running && !target_.exited && !Resume())
      return Fail("the GDB stub at " + address_ + " did not resume the target: " + client_->Error());
  }
  return true;
}

void GdbConnection::TakeStops() {
  if (!client_) return;
  for (const std::string& n : client_->TakeNotifications()) {
    if (n.rfind("Stop:", 0) != 0) continue;
    // The letter after "Stop:" tells the kind: "Stop:W00" marks the target as exited, "Stop:T05"
    // only as stopped.
    const char kind = n.size() > 5 ? n[5] : 'T';
    target_.running = false;
    target_.exited = kind == 'W' || kind == 'X';
    // In non-stop mode a stub holds back further stops until this one is acknowledged by vStopped.
    if (target_.nonStop) DrainStops();
  }
}

// Each vStopped acknowledges one stop and fetches the next queued one, until the stub answers
// "OK". The count bounds the loop against a stub that never stops reporting stops.
void GdbConnection::DrainStops() {
  std::string reply;
  for (int i = 0; i < 4096; ++i) {
    if (!client_->Request("vStopped", reply) || !IsStopReply(reply)) return;
  }
}

bool GdbConnection::Handshake() {
  std::string why;
  std::unique_ptr<os::GdbLink> link = os::OpenGdbLink(address_, baud_, why);
  if (!link) return Fail(why);
  client_ = std::make_unique<GdbClient>(std::move(link));
  if (!client_->Start()) return Fail("the GDB stub at " + address_ + " does not answer: " + client_->Error());
  // The count survives the reset of target_, so a user who remembers it can tell that the facts
  // come from a new connection.
  const uint64_t generation = target_.generation + 1;
  target_ = {};
  target_.generation = generation;
  symbols_.clear();
  holds_ = 0;
  resumedOnce_ = false;
  std::string reply;
  // Non-stop mode where offered: memory is then read also while the target runs.
  if (client_->Features().nonStop && client_->Request("QNonStop:1", reply) && reply == "OK")
    target_.nonStop = true;
  // A refused QNonStop just leaves all-stop mode in place; only a lost connection ends the
  // handshake here.
  if (client_->Broken()) return Fail(client_->Error());
  if (!client_->Request("?", reply)) return Fail(client_->Error());
  if (target_.nonStop) {
    // In non-stop mode "OK" to "?" means that no thread is stopped. Otherwise the reply is the
    // first of the stops, and the rest must be drained. An all-stop stub answers "?" only for a
    // stopped target.
    target_.running = reply == "OK";
    if (IsStopReply(reply)) DrainStops();
  } else {
    target_.running = false;
  }
  target_.exited = !reply.empty() && (reply[0] == 'W' || reply[0] == 'X');
  // The thread that memory reads go through (gdbserver answers none without one).
  if (client_->Request("qfThreadInfo", reply) && reply.size() > 1 && reply[0] == 'm') {
    // Takes the first thread id: in "m1f,20" the comma is at 3, so two characters from 1 give
    // "1f". Without a comma the count is huge and substr takes the rest.
    const std::string first = reply.substr(1, reply.find(',') - 1);
    std::string ignored;
    client_->Request("Hg" + first, ignored);
  }
  if (client_->Broken()) return Fail(client_->Error());
  ReadTargetFacts();
  return !client_->Broken() || Fail(client_->Error());
}

// Everything here is optional: what the stub does not offer or refuses keeps the default that
// Handshake set.
void GdbConnection::ReadTargetFacts() {
  const GdbFeatures& f = client_->Features();
  if (f.targetFeatures) {
    if (const auto xml = client_->Xfer("features", "target.xml")) {
      const std::size_t open = xml->find("<architecture>");
      const std::size_t close = xml->find("</architecture>");
      // 14 is the length of "<architecture>".
      if (open != std::string::npos && close != std::string::npos && close > open)
        target_.architecture = xml->substr(open + 14, close - open - 14);
      const std::string& a = target_.architecture;
      // "i386:x86-64" gives 8 and "i386" gives 4; without an architecture the size stays 0,
      // unknown.
      if (!a.empty()) target_.pointerBytes = a.find("64") != std::string::npos ? 8 : 4;
      target_.bigEndian = BigEndianArchitecture(a);
    }
  }
  if (f.execFile)
    if (const auto path = client_->Xfer("exec-file", "")) target_.execFile = *path;
  if (f.auxv)
    if (const auto auxv = client_->Xfer("auxv", "")) target_.auxv = *auxv;
  if (f.librariesSvr4)
    if (const auto xml = client_->Xfer("libraries-svr4", "")) {
      // The space after "<library" keeps the enclosing "<library-list-svr4" element from matching.
      for (std::size_t at = xml->find("<library "); at != std::string::npos;
           at = xml->find("<library ", at + 1)) {
        const std::size_t end = xml->find('>', at);
        if (end == std::string::npos) break;
        const std::string_view element(xml->data() + at, end - at);
        const auto name = Attribute(element, "name");
        const auto bias = Attribute(element, "l_addr");
        if (name && !name->empty())
          target_.libraries.push_back({*name, bias ? ParseHex(*bias).value_or(0) : 0});
      }
    }
  std::string reply;
  if (client_->Request("qOffsets", reply)) {
    // For "Text=4000;Data=4000" the value runs from 5 to the semicolon at 9, giving 0x4000.
    // TextSeg= is looked at only when there is no Text=.
    for (const std::string_view key : {"Text=", "TextSeg="}) {
      const std::size_t at = reply.find(key);
      if (at == std::string::npos) continue;
      const std::size_t end = reply.find(';', at);
      target_.textOffset =
          ParseHex(std::string_view(reply).substr(
                       at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size()))
              .value_or(0);
      break;
    }
  }
}

std::optional<uint64_t> GdbConnection::AuxvEntry(uint64_t type) const {
  // An unknown pointer size is read as 8 bytes.
  const std::size_t word = target_.pointerBytes == 4 ? 4 : 8;
  const std::string& v = target_.auxv;
  auto read = [&](std::size_t at) {
    uint64_t value = 0;
    for (std::size_t i = 0; i < word; ++i) {
      // Bytes are taken most significant first: from the front when big-endian, from the back
      // otherwise, so 06 00 00 00 reads as 6.
      const auto byte = static_cast<uint8_t>(v[at + (target_.bigEndian ? i : word - 1 - i)]);
      value = value << 8 | byte;
    }
    return value;
  };
  // The vector is a row of key and value words. Key 0 ends it, and an incomplete pair at the end
  // is not read.
  for (std::size_t at = 0; at + 2 * word <= v.size(); at += 2 * word) {
    const uint64_t key = read(at);
    if (key == 0) break;
    if (key == type) return read(at + word);
  }
  return std::nullopt;
}

bool GdbConnection::Resume() {
  std::string reply;
  if (target_.nonStop) {
    if (!client_->Request("vCont;c", reply) || reply != "OK") return false;
  } else if (!client_->Send("c")) {
    return false;
  } else {
    // Until it is interrupted, a stop the target comes to by itself is announced by a stop
    // reply out of turn.
    client_->ExpectStopsOutOfTurn(true);
  }
  target_.running = true;
  return true;
}

bool GdbConnection::Stop() {
  std::string reply;
  if (target_.nonStop) {
    if (!client_->Request("vCont;t", reply) || reply != "OK") return false;
    // The stop's notification may have come with the reply already.
    bool stopped = false;
    for (const std::string& n : client_->TakeNotifications()) stopped |= n.rfind("Stop:", 0) == 0;
    if (!stopped && !client_->WaitStop(reply, os::kGdbReplyTimeoutMs)) return false;
    DrainStops();
  } else {
    // A target that stopped by itself meanwhile has said so already; the interrupt would bring
    // no reply.
    bool stopped = false;
    for (const std::string& n : client_->TakeNotifications()) stopped |= n.rfind("Stop:", 0) == 0;
    if (!stopped && (!client_->Interrupt() || !client_->WaitStop(reply, os::kGdbReplyTimeoutMs)))
      return false;
    // A stopped target sends no more stops by itself, so the client goes back to taking what
    // arrives as the awaited answer.
    client_->ExpectStopsOutOfTurn(false);
  }
  target_.running = false;
  return true;
}

// Holds nest, and only the outermost one stops the target. The count rises even when Stop fails,
// so a Release must follow in that case too.
bool GdbConnection::Hold() {
  if (holds_++ > 0) return true;
  heldSince_ = std::chrono::steady_clock::now();
  stoppedByHold_ = false;
  if (!client_ || !target_.running) return true;
  if (!Stop()) return Fail("the GDB stub did not stop the target: " + client_->Error());
  stoppedByHold_ = true;
  return true;
}

void GdbConnection::Release() {
  // The count can already be 0 when a reconnection during the hold reset it; the Release is then
  // ignored.
  if (holds_ == 0 || --holds_ > 0) return;
  if (!stoppedByHold_) return;
  stoppedByHold_ = false;
  // A target that was already stopped before the hold never gets here, so it stays stopped.
  if (client_ && !client_->Broken() && !target_.running && !target_.exited) Resume();
  lastHeldMs_ =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - heldSince_).count();
}

void GdbConnection::Close() {
  // Makes a second call harmless, as when the destructor runs after CloseAll.
  if (!client_) return;
  // Detaching lets the target run as it did before a stub stopped it for the connection
  // (gdbserver's attach, QEMU's connection); a plain close would leave gdbserver holding the
  // program stopped, waiting for the next client.
  // In all-stop mode a running target takes no packet but the interrupt; closing leaves it
  // running.
  if (!client_->Broken() && (target_.nonStop || !target_.running)) {
    std::string reply;
    client_->Request("D", reply);
  }
  client_.reset();
}

std::shared_ptr<const os::ElfSymbols> GdbConnection::Symbols(const std::string& path) {
  const auto found = symbols_.find(path);
  if (found != symbols_.end()) return found->second;
  auto symbols = os::ElfSymbols::Load(path);
  // Whatever Load returned is kept until the next handshake clears the map, so a file changed in
  // between is not read again.
  symbols_[path] = symbols;
  return symbols;
}

std::string GdbConnection::StateText() const {
  if (!client_) return "not connected";
  if (target_.exited) return "exited";
  std::string text = target_.running ? "running" : "stopped";
  if (lastHeldMs_ >= 0) {
    // Rounded to whole tenths first: 1.24 ms becomes 12 and prints as "1.2".
    const long long tenths = std::llround(lastHeldMs_ * 10);
    text += ", held " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " ms a read";
  }
  return text;
}

}  // namespace model
