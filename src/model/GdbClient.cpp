/*
 * Talks to a GDB stub over a link it owns, sending packets from an allow-list only. Start comes
 * first: it settles the packet size, binary reads and acknowledgements that later calls build on.
 * A memory read runs from ReadMemory through ReadPiece and Request to Transmit, which frames and
 * sends the payload, while Next turns incoming bytes into parser events for whichever method is
 * waiting. Notifications met on the way are queued for TakeNotifications. A dropped link or a
 * timeout sets broken_, which nothing here clears, so later sends fail at once.
 */
#include "model/GdbClient.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <utility>

namespace model {

namespace {

constexpr std::size_t kBufferBytes = 64 * 1024;
constexpr int kResends = 3;  // how often a packet is sent again on a bad checksum or a "-"
// The pieces of the one retry after a refused request: aligned, so that a readable run that
// ends at a page boundary is delivered whole.
constexpr std::size_t kRetryPiece = 256;
// Upper bound, in memory bytes, for one read request, however large a packet the stub accepts.
constexpr std::size_t kLargestRequest = 1 << 16;

bool StartsWith(std::string_view text, std::string_view prefix) {
  // substr clamps the count, so a text shorter than the prefix compares unequal and does not
  // throw.
  return text.substr(0, prefix.size()) == prefix;
}

// "S05", "T05...", "W00", "X09": a stop reply (no memory read or object reply looks so).
bool IsStopPacket(std::string_view p) {
  const auto hex = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  return p.size() >= 3 && (p[0] == 'S' || p[0] == 'T' || p[0] == 'W' || p[0] == 'X') && hex(p[1]) &&
         hex(p[2]);
}

bool IsErrorReply(std::string_view reply) {
  // Memory in hexadecimal has an even number of digits, so a reply of three characters such as
  // "E01" cannot be mistaken for data.
  return reply.size() == 3 && reply[0] == 'E';
}

std::string Seconds(int ms) {
  // Rounds to the nearest tenth and drops a zero decimal: 1500 ms gives "1.5 s", 1960 ms gives 20
  // tenths and so "2 s".
  const int tenths = (ms + 50) / 100;
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) {
    text += '.';
    text += std::to_string(tenths % 10);
  }
  text += " s";
  return text;
}

}  // namespace

// Transmit asks this for each payload, so a new kind of packet must be admitted here before it can
// be sent. Whatever matches no rule is refused, among it the uppercase "M" and "X" that write
// memory.
bool GdbPacketAllowed(std::string_view p) {
  if (p.empty()) return false;
  // Exact packets: stop status, resume and stop (non-stop), continue (all-stop), queries.
  for (const std::string_view exact :
       {"?", "c", "D", "vCont?", "vCont;c", "vCont;t", "vStopped", "QStartNoAckMode", "QNonStop:0",
        "QNonStop:1", "qOffsets", "qfThreadInfo", "qsThreadInfo", "qC", "qAttached"})
    if (p == exact) return true;
  if (StartsWith(p, "qSupported")) return true;
  if (StartsWith(p, "Hg")) return true;
  if (StartsWith(p, "D;")) return true;
  // Memory reads: "m" / "x" ADDR,LENGTH in hexadecimal.
  if (p[0] == 'm' || p[0] == 'x') {
    // "m1000,40" passes; "m1000" has no comma, and "m1000,40:00" holds a colon, so both are
    // refused.
    const std::string_view rest = p.substr(1);
    return !rest.empty() && rest.find_first_not_of("0123456789abcdefABCDEF,") == std::string_view::npos &&
           std::count(rest.begin(), rest.end(), ',') == 1;
  }
  // Object reads: "qXfer:OBJECT:read:ANNEX:OFFSET,LENGTH".
  if (StartsWith(p, "qXfer:")) {
    // The search starts at 6, just after "qXfer:", and so finds the colon that ends the object
    // name. The operation behind it must be read, which keeps out qXfer writes.
    const std::size_t second = p.find(':', 6);
    return second != std::string_view::npos && p.substr(second, 6) == ":read:";
  }
  return false;
}

GdbClient::GdbClient(std::unique_ptr<os::GdbLink> link, int timeoutMs)
    : link_(std::move(link)), timeoutMs_(timeoutMs), buffer_(kBufferBytes) {}

bool GdbClient::Fail(std::string message) {
  // Returns false so that a caller can store the message and leave in one statement.
  error_ = std::move(message);
  return false;
}

std::size_t GdbClient::ReadChunk() const {
  // The reply holds two hex digits a byte, framed by "$", "#" and the checksum.
  const std::size_t size = features_.packetSize > 8 ? (features_.packetSize - 4) / 2 : 1;
  // A packet size of 4096 gives (4096 - 4) / 2 = 2046 bytes. chunkLimit_ is 0 until ReadMemory
  // learns that the stub refuses requests of that size, and the result is at least 1 so that a
  // read can advance.
  std::size_t chunk = std::min(size, kLargestRequest);
  if (chunkLimit_ != 0) chunk = std::min(chunk, chunkLimit_);
  return std::max<std::size_t>(chunk, 1);
}

GdbClient::Wait GdbClient::Next(GdbPacketParser::Event& event, int timeoutMs) {
  // The deadline is fixed once, so bytes that trickle in without completing an event do not extend
  // the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (begin_ < end_) {
      const char* next = buffer_.data() + begin_;
      // Feed moves next past what it consumed. One read may hold several events, and the remainder
      // stays between begin_ and end_ for the next call, which uses it up before it looks at the
      // clock or the link.
      event = parser_.Feed(next, buffer_.data() + end_);
      begin_ = static_cast<std::size_t>(next - buffer_.data());
      if (event != GdbPacketParser::Event::None) return Wait::Packet;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return Wait::Timeout;
    const long n = link_->Read(buffer_.data(), buffer_.size(), static_cast<int>(left.count()));
    if (n < 0) {
      broken_ = true;
      return Wait::Dropped;
    }
    begin_ = 0;
    end_ = static_cast<std::size_t>(n);
  }
}

bool GdbClient::Transmit(std::string_view payload) {
  // The first error is repeated, so the caller still learns why the connection was given up.
  if (broken_) return Fail(error_.empty() ? "the connection to the GDB stub is closed" : error_);
  if (!GdbPacketAllowed(payload)) {
    assert(!"a packet outside the allow-list");
    return Fail("refused to send a packet that is not a read");
  }
  // The frame is kept because a "-" from the stub asks for the same bytes again.
  lastFrame_ = GdbFrame(payload);
  if (!link_->Write(lastFrame_.data(), lastFrame_.size())) {
    broken_ = true;
    return Fail("the connection to the GDB stub dropped");
  }
  if (noAck_) return true;
  // The stub acknowledges the packet before anything else.
  for (int resend = 0;;) {
    GdbPacketParser::Event event{};
    const Wait wait = Next(event, timeoutMs_);
    if (wait == Wait::Dropped) return Fail("the connection to the GDB stub dropped");
    if (wait == Wait::Timeout) {
      // The connection is given up after a timeout: a reply arriving later would otherwise be
      // taken for the answer to the next request.
      broken_ = true;
      return Fail("the GDB stub did not answer within " + Seconds(timeoutMs_));
    }
    if (event == GdbPacketParser::Event::Ack) return true;
    if (event == GdbPacketParser::Event::Notification) {
      notifications_.push_back(parser_.Payload());
      continue;
    }
    if (event == GdbPacketParser::Event::Nak) {
      // Three refusals each lead to another sending; the fourth ends the attempt.
      if (++resend > kResends) return Fail("the GDB stub kept refusing a packet as garbled");
      if (!link_->Write(lastFrame_.data(), lastFrame_.size())) {
        broken_ = true;
        return Fail("the connection to the GDB stub dropped");
      }
    }
    // A packet before the ack (a late reply) is dropped.
  }
}

bool GdbClient::Send(std::string_view payload) {
  return Transmit(payload);
}

bool GdbClient::Interrupt() {
  if (broken_) return false;
  // The interrupt is a bare byte outside the packet framing, so it passes neither the allow-list
  // nor the wait for an acknowledgement. The stop it leads to is read separately, by WaitStop.
  const char interrupt = '\x03';
  if (!link_->Write(&interrupt, 1)) {
    broken_ = true;
    return Fail("the connection to the GDB stub dropped");
  }
  return true;
}

bool GdbClient::WaitStop(std::string& reply, int timeoutMs) {
  for (;;) {
    GdbPacketParser::Event event{};
    const Wait wait = Next(event, timeoutMs);
    if (wait == Wait::Dropped) return Fail("the connection to the GDB stub dropped");
    if (wait == Wait::Timeout) {
      broken_ = true;
      return Fail("the GDB stub did not stop the target within " + Seconds(timeoutMs));
    }
    if (event == GdbPacketParser::Event::Notification) {
      // In non-stop mode a stop comes as a notification.
      if (StartsWith(parser_.Payload(), "Stop:")) {
        // Cutting off "Stop:" gives the same form as an all-stop reply: "Stop:T05" becomes "T05".
        // Other notifications are queued, and packets that are no stop reply are acknowledged and
        // dropped.
        reply = parser_.Payload().substr(5);
        return true;
      }
      notifications_.push_back(parser_.Payload());
    } else if (event == GdbPacketParser::Event::Packet) {
      if (!noAck_) link_->Write("+", 1);
      const std::string& p = parser_.Payload();
      if (!p.empty() && (p[0] == 'T' || p[0] == 'S' || p[0] == 'W' || p[0] == 'X')) {
        reply = p;
        return true;
      }
    } else if (event == GdbPacketParser::Event::BadChecksum && !noAck_) {
      link_->Write("-", 1);
    }
  }
}

bool GdbClient::Request(std::string_view payload, std::string& reply) {
  // The attempts are shared by both kinds of repetition, sending the request again and asking for
  // the reply again with "-", so a mixture of the two also comes to an end.
  for (int attempt = 0; attempt <= kResends; ++attempt) {
    if (!Transmit(payload)) return false;
    for (;;) {
      GdbPacketParser::Event event{};
      const Wait wait = Next(event, timeoutMs_);
      if (wait == Wait::Dropped) return Fail("the connection to the GDB stub dropped");
      if (wait == Wait::Timeout) {
        broken_ = true;
        return Fail("the GDB stub did not answer within " + Seconds(timeoutMs_));
      }
      using E = GdbPacketParser::Event;
      if (event == E::Notification) {
        notifications_.push_back(parser_.Payload());
        continue;
      }
      if (event == E::Ack) continue;
      if (event == E::Packet) {
        if (!noAck_ && !link_->Write("+", 1)) {
          broken_ = true;
          return Fail("the connection to the GDB stub dropped");
        }
        // While stopsOutOfTurn_ is set, a stop packet is not the answer to this request. It is
        // queued in the form of a non-stop notification and the wait goes on; clearing the flag
        // means that only one packet is set aside this way.
        if (stopsOutOfTurn_ && IsStopPacket(parser_.Payload())) {
          notifications_.push_back("Stop:" + parser_.Payload());
          stopsOutOfTurn_ = false;
          continue;
        }
        reply = parser_.Payload();
        return true;
      }
      if (event == E::Overflow)
        return Fail("the GDB stub sent a packet larger than " + std::to_string(kGdbMaxPacketBytes) +
                    " bytes");
      if (event == E::BadChecksum && !noAck_) {
        // The stub sends it again on a "-".
        if (attempt++ >= kResends) return Fail("the GDB stub's replies kept arriving garbled");
        if (!link_->Write("-", 1)) {
          broken_ = true;
          return Fail("the connection to the GDB stub dropped");
        }
        continue;
      }
      // A garbled reply without acks, or a "-" for the request: the request goes again.
      break;
    }
  }
  return Fail("the GDB stub's replies kept arriving garbled");
}

bool GdbClient::Start() {
  // Whatever a stub sent before the client spoke (a console's greeting) is skipped by the parser.
  std::string reply;
  // The reply lists features separated by semicolons. Flags are compared as whole items, so
  // "QNonStop-" leaves its flag false.
  if (!Request("qSupported:swbreak+;hwbreak+;xmlRegisters=i386", reply)) return false;
  features_ = {};
  features_.reply = reply;
  std::string_view rest = reply;
  while (!rest.empty()) {
    const std::size_t semi = rest.find(';');
    const std::string_view item = rest.substr(0, semi);
    rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
    if (StartsWith(item, "PacketSize=")) {
      std::size_t size = 0;
      for (const char c : item.substr(11)) {
        const int v = (c >= '0' && c <= '9')   ? c - '0'
                      : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                      : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                               : -1;
        // The value is hexadecimal: "1000" means 4096. Stopping once the size is past the maximum
        // keeps the multiplication from overflowing on a long run of digits, and a result below 16
        // is ignored.
        if (v < 0 || size > kGdbMaxPacketBytes) break;
        size = size * 16 + static_cast<std::size_t>(v);
      }
      if (size >= 16) features_.packetSize = std::min(size, kGdbMaxPacketBytes);
    }
    if (item == "QStartNoAckMode+") features_.noAck = true;
    if (item == "QNonStop+") features_.nonStop = true;
    if (item == "binary-upload+") features_.binaryUpload = true;
    if (item == "qXfer:exec-file:read+") features_.execFile = true;
    if (item == "qXfer:libraries-svr4:read+") features_.librariesSvr4 = true;
    if (item == "qXfer:auxv:read+") features_.auxv = true;
    if (item == "qXfer:features:read+") features_.targetFeatures = true;
  }
  useBinary_ = features_.binaryUpload;
  if (features_.noAck) {
    if (!Request("QStartNoAckMode", reply)) return false;
    // Set only after the "OK", since the request that switches the mode and its reply are
    // themselves still acknowledged.
    if (reply == "OK") noAck_ = true;
  }
  return true;
}

// One request; got the bytes it delivered (a stub may send fewer than asked for).
bool GdbClient::ReadPiece(uint64_t address, uint8_t* dest, std::size_t size, std::size_t& got,
                          bool& refused) {
  // A false return means that the exchange failed; refused means that the stub answered but
  // delivered no bytes. ReadMemory retries only the second case.
  got = 0;
  refused = false;
  std::string reply;
  const std::string range = GdbHexNumber(address) + "," + GdbHexNumber(size);
  if (useBinary_) {
    if (!Request("x" + range, reply)) return false;
    if (!reply.empty() && reply[0] == 'b') {
      std::string bytes;
      // The size check comes before the copy, as dest has room for no more than size bytes.
      if (!GdbUnescape(std::string_view(reply).substr(1), bytes) || bytes.size() > size)
        return Fail("the GDB stub answered a memory read with a malformed packet");
      std::copy(bytes.begin(), bytes.end(), dest);
      got = bytes.size();
      refused = got == 0;
      return true;
    }
    if (IsErrorReply(reply)) {
      refused = true;
      return true;
    }
    // The same range is then asked for with "m" below, and later pieces skip the binary attempt.
    useBinary_ = false;  // an empty or other reply: no binary reads after all
  }
  if (!Request("m" + range, reply)) return false;
  if (IsErrorReply(reply) || reply.empty()) {
    refused = true;
    return true;
  }
  if (reply.size() % 2 != 0 || reply.size() / 2 > size || !GdbDecodeHex(reply, dest, reply.size() / 2))
    return Fail("the GDB stub answered a memory read with a malformed packet");
  got = reply.size() / 2;
  return true;
}

// Bytes are delivered from the start without gaps, so copied is valid whether the read ends
// complete, refused or failed. A short reply is no refusal here: the loop asks for the rest.
GdbClient::MemoryRead GdbClient::ReadMemory(uint64_t address, uint8_t* dest, std::size_t size) {
  MemoryRead result;
  while (result.copied < size) {
    const uint64_t at = address + result.copied;
    const std::size_t ask = std::min(ReadChunk(), size - result.copied);
    std::size_t got = 0;
    bool refused = false;
    if (!ReadPiece(at, dest + result.copied, ask, got, refused)) {
      result.failed = true;
      return result;
    }
    if (!refused) {
      result.copied += got;
      if (got == 0) {
        result.refused = true;
        return result;
      }
      continue;
    }
    // A request this small is not split. That also ends the shrinking of chunkLimit_: from 2046 it
    // goes to 1023, 511 and then 256.
    if (ask <= kRetryPiece) {
      result.refused = true;
      return result;
    }
    // The one retry: the same range in small aligned pieces, up to the first refused one.
    std::size_t done = 0;
    bool stopped = false;
    while (done < ask) {
      const uint64_t pieceAt = at + done;
      // The first piece runs to the next multiple of 256. From 0x1F80 it takes 128 bytes up to
      // 0x2000, so if the page there is unreadable, those 128 still arrive.
      const std::size_t piece = std::min<std::size_t>(kRetryPiece - pieceAt % kRetryPiece, ask - done);
      if (!ReadPiece(pieceAt, dest + result.copied + done, piece, got, refused)) {
        result.copied += done;
        result.failed = true;
        return result;
      }
      done += got;
      // Unlike in the outer loop, a short piece counts as the end of the readable run.
      if (refused || got < piece) {
        stopped = true;
        break;
      }
    }
    result.copied += done;
    if (stopped) {
      result.refused = true;
      return result;
    }
    // Every piece was read: the stub refused the size, not the bytes; later requests are smaller.
    chunkLimit_ = std::max(kRetryPiece, ask / 2);
  }
  return result;
}

std::optional<std::string> GdbClient::Xfer(std::string_view object, std::string_view annex) {
  std::string whole;
  // The five bytes left out are "$", the leading "m" or "l", "#" and the two checksum digits.
  const std::size_t length = features_.packetSize > 16 ? features_.packetSize - 5 : 16;
  for (;;) {
    std::string reply;
    const std::string request = "qXfer:" + std::string(object) + ":read:" + std::string(annex) + ":" +
                                GdbHexNumber(whole.size()) + "," + GdbHexNumber(length);
    if (!Request(request, reply)) return std::nullopt;
    if (reply.empty() || (reply[0] != 'm' && reply[0] != 'l')) return std::nullopt;
    std::string data;
    if (!GdbUnescape(std::string_view(reply).substr(1), data)) return std::nullopt;
    // Bounds the memory that a stub can make this object take by never sending its last part.
    if (whole.size() + data.size() > kGdbMaxPacketBytes * 4) return std::nullopt;
    whole += data;
    // "l" marks the last part and "m" says that more follows. An "m" without data ends the loop
    // too, since the offset would not move and the same request would repeat.
    if (reply[0] == 'l' || data.empty()) return whole;
  }
}

std::vector<std::string> GdbClient::TakeNotifications() {
  // Leaves an empty queue behind, so each notification is handed out once, including the stops
  // that Request set aside.
  return std::exchange(notifications_, {});
}

}  // namespace model
