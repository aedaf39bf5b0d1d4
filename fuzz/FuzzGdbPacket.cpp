// The GDB protocol's packet parser and the client over it, on any byte stream from a "stub":
// fed in pieces of any size, the parser gives the same events as fed whole, keeps its payloads
// within the bound, and a packet framed again from a payload parses back to it; the client's
// handshake and memory read on that stream never write past the buffer, never deliver more
// than asked for, and only ever send packets of the allow-list.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "model/GdbClient.h"
#include "model/GdbPacket.h"

namespace {

using model::GdbPacketParser;

struct Seen {
  std::vector<GdbPacketParser::Event> events;
  std::vector<std::string> payloads;
};

Seen ParseInPieces(const std::string& stream, const std::vector<std::size_t>& cuts) {
  GdbPacketParser parser;
  Seen seen;
  std::size_t at = 0;
  for (std::size_t k = 0; at < stream.size(); ++k) {
    const std::size_t step = cuts.empty() ? stream.size() : std::max<std::size_t>(1, cuts[k % cuts.size()]);
    const char* next = stream.data() + at;
    const char* end = stream.data() + std::min(stream.size(), at + step);
    while (next != end) {
      const auto e = parser.Feed(next, end);
      if (e == GdbPacketParser::Event::None) break;
      FUZZ_CHECK(parser.Payload().size() <= model::kGdbMaxPacketBytes);
      seen.events.push_back(e);
      seen.payloads.push_back(e == GdbPacketParser::Event::Packet ? parser.Payload() : std::string());
    }
    at = static_cast<std::size_t>(end - stream.data());
  }
  return seen;
}

// The stub's side of the connection: its bytes come from the input, in pieces of the input's
// choosing; what the client writes is checked to be framed packets of the allow-list.
class ScriptedLink final : public os::GdbLink {
 public:
  ScriptedLink(std::string stream, std::vector<std::size_t> cuts)
      : stream_(std::move(stream)), cuts_(std::move(cuts)) {}

  bool Write(const void* data, std::size_t size) override {
    const std::string text(static_cast<const char*>(data), size);
    if (text == "+" || text == "-" || text == "\x03") return true;
    const char* next = text.data();
    const auto e = parser_.Feed(next, text.data() + text.size());
    FUZZ_CHECK(e == GdbPacketParser::Event::Packet);
    std::string payload;
    FUZZ_CHECK(model::GdbUnescape(parser_.Payload(), payload));
    FUZZ_CHECK(model::GdbPacketAllowed(payload));
    return true;
  }
  long Read(void* data, std::size_t size, int /*timeoutMs*/) override {
    if (at_ >= stream_.size()) return -1;  // the stub is gone: no waiting
    std::size_t n = cuts_.empty() ? stream_.size() : std::max<std::size_t>(1, cuts_[k_++ % cuts_.size()]);
    n = std::min({n, size, stream_.size() - at_});
    std::memcpy(data, stream_.data() + at_, n);
    at_ += n;
    return static_cast<long>(n);
  }

 private:
  std::string stream_;
  std::vector<std::size_t> cuts_;
  std::size_t at_ = 0, k_ = 0;
  GdbPacketParser parser_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  std::vector<std::size_t> cuts;
  const int count = in.ConsumeIntegralInRange<int>(0, 8);
  for (int i = 0; i < count; ++i) cuts.push_back(in.ConsumeIntegralInRange<std::size_t>(1, 64));
  const std::size_t readSize = in.ConsumeIntegralInRange<std::size_t>(0, 5000);
  const uint64_t address = in.ConsumeIntegral<uint64_t>();
  const std::string stream = in.ConsumeRemainingBytesAsString();

  const Seen whole = ParseInPieces(stream, {});
  const Seen pieces = ParseInPieces(stream, cuts);
  FUZZ_CHECK(whole.events == pieces.events);
  FUZZ_CHECK(whole.payloads == pieces.payloads);
  for (const std::string& payload : whole.payloads) {
    if (payload.empty()) continue;
    // A payload's escapes undone, framed again, and parsed: the same payload.
    std::string plain;
    if (!model::GdbUnescape(payload, plain)) continue;
    const Seen again = ParseInPieces(model::GdbFrame(plain), {});
    FUZZ_CHECK(again.events.size() == 1 && again.events[0] == GdbPacketParser::Event::Packet);
    std::string back;
    FUZZ_CHECK(model::GdbUnescape(again.payloads[0], back) && back == plain);
  }

  model::GdbClient client(std::make_unique<ScriptedLink>(stream, cuts), 1000);
  if (client.Start()) {
    std::vector<uint8_t> buffer(readSize + 16, 0xA5);
    const model::GdbClient::MemoryRead r = client.ReadMemory(address, buffer.data(), readSize);
    FUZZ_CHECK(r.copied <= readSize);
    FUZZ_CHECK(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(readSize), buffer.end(),
                           [](uint8_t b) { return b == 0xA5; }));
    client.Xfer("features", "target.xml");
  }
  return 0;
}
