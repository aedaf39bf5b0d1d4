/*
 * Turns payloads into framed packets and a received byte stream back into payloads. The parser is
 * a state machine that keeps its place between calls, so a packet may arrive split anywhere. Feed
 * collects the raw body and its checksum, and Finish expands the repeats once the checksum has
 * matched. Escapes are left in the payload, since only the caller knows whether it is binary and
 * needs GdbUnescape.
 */
#include "model/GdbPacket.h"

namespace model {

namespace {

constexpr char kDigits[] = "0123456789abcdef";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The checksum is the sum modulo 256 of the bytes as sent, escapes included: "OK" is 0x4f + 0x4b =
// 0x9a, so the frame is "$OK#9a".
std::string GdbFrame(std::string_view payload) {
  std::string out;
  out.reserve(payload.size() + 4);
  out += '$';
  uint8_t sum = 0;
  for (const char c : payload) {
    if (c == '$' || c == '#' || c == '}' || c == '*') {
      out += '}';
      sum = static_cast<uint8_t>(sum + '}');
      // '#' (0x23) goes out as '}' and 0x03; GdbUnescape reverses this with the same exclusive or.
      const char escaped = static_cast<char>(c ^ 0x20);
      out += escaped;
      sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(escaped));
    } else {
      out += c;
      sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    }
  }
  out += '#';
  out += kDigits[sum >> 4];
  out += kDigits[sum & 15];
  return out;
}

bool GdbUnescape(std::string_view escaped, std::string& out) {
  // The output is cleared before the input is read, so escaped must not be a view of out.
  out.clear();
  out.reserve(escaped.size());
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] != '}') {
      out += escaped[i];
      continue;
    }
    if (++i == escaped.size()) return false;
    out += static_cast<char>(escaped[i] ^ 0x20);
  }
  return true;
}

std::string GdbHexNumber(uint64_t value) {
  char digits[16];
  std::size_t n = 0;
  do {
    // Digits are filled in from the right: 0x1f puts 'f' at 15 and '1' at 14, and the string
    // starts at 16 - 2. The do loop gives "0" for zero.
    digits[15 - n++] = kDigits[value & 15];
    value >>= 4;
  } while (value != 0);
  return std::string(digits + 16 - n, n);
}

bool GdbDecodeHex(std::string_view hex, uint8_t* out, std::size_t size) {
  if (hex.size() != size * 2) return false;
  for (std::size_t i = 0; i < size; ++i) {
    const int high = HexValue(hex[2 * i]);
    const int low = HexValue(hex[2 * i + 1]);
    // Bytes before the bad digit are already in out, so out is not to be used after false.
    if (high < 0 || low < 0) return false;
    out[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return true;
}

void GdbPacketParser::Reset() {
  state_ = State::Idle;
  raw_.clear();
  overflow_ = false;
}

// Expands the repeats of the raw body: "X*N" stands for X followed by N - 29 more X.
GdbPacketParser::Event GdbPacketParser::Finish() {
  const bool notification = notification_;
  state_ = State::Idle;
  // Checked even though the checksum matched, because raw_ lacks the bytes beyond the limit.
  if (overflow_) {
    overflow_ = false;
    raw_.clear();
    return Event::Overflow;
  }
  payload_.clear();
  bool bad = false;
  for (std::size_t i = 0; i < raw_.size(); ++i) {
    const char c = raw_[i];
    if (c != '*') {
      payload_ += c;
      continue;
    }
    // A '*' needs a character before it to repeat and a count after it.
    if (payload_.empty() || i + 1 == raw_.size()) {
      bad = true;
      break;
    }
    // In "0* " the space is 32, so 3 more zeros follow and the payload is "0000". The size check
    // comes before the append, so a short body cannot grow past the limit.
    const int count = static_cast<unsigned char>(raw_[++i]) - 29;
    if (count < 0 || payload_.size() + static_cast<std::size_t>(count) > kGdbMaxPacketBytes) {
      bad = true;
      break;
    }
    payload_.append(static_cast<std::size_t>(count), payload_.back());
  }
  raw_.clear();
  if (bad) {
    payload_.clear();
    return Event::BadChecksum;
  }
  return notification ? Event::Notification : Event::Packet;
}

// Returns at the first completed event, perhaps with bytes left, so the caller has to call again
// until None. Payload() should be taken before that, as the next packet overwrites it.
GdbPacketParser::Event GdbPacketParser::Feed(const char*& next, const char* end) {
  while (next != end) {
    const char c = *next++;
    switch (state_) {
      case State::Idle:
        // Acknowledgements count only between packets; inside a body '+' and '-' are data.
        if (c == '+') return Event::Ack;
        if (c == '-') return Event::Nak;
        if (c == '$' || c == '%') {
          notification_ = c == '%';
          state_ = State::Body;
          sum_ = 0;
          raw_.clear();
          overflow_ = false;
        }
        // Anything else between packets (line noise, a console's output) is skipped.
        break;
      case State::Body:
        if (c == '#') {
          state_ = State::Sum1;
        } else if (c == '$') {
          // A packet start inside a packet ('$' is always escaped within one): the one before
          // was cut off; begin again. ('%' is not escaped in binary data.)
          notification_ = false;
          sum_ = 0;
          raw_.clear();
          overflow_ = false;
        } else {
          // Bytes beyond the limit are still summed though not stored, so the packet is followed
          // to its end and the stream stays in step.
          sum_ = static_cast<uint8_t>(sum_ + static_cast<uint8_t>(c));
          if (raw_.size() < kGdbMaxPacketBytes)
            raw_ += c;
          else
            overflow_ = true;
        }
        break;
      case State::Sum1:
        given_ = HexValue(c);
        state_ = State::Sum2;
        // Carries a bad first digit into the next state: even with a low digit of 15 the result is
        // -4081, which is rejected there.
        if (given_ < 0) given_ = -256;
        break;
      case State::Sum2: {
        const int low = HexValue(c);
        const int given = given_ * 16 + low;
        if (low < 0 || given < 0 || given != sum_) {
          state_ = State::Idle;
          raw_.clear();
          // An oversized packet is reported as such even when its checksum is wrong too.
          if (overflow_) {
            overflow_ = false;
            return Event::Overflow;
          }
          return Event::BadChecksum;
        }
        return Finish();
      }
    }
  }
  return Event::None;
}

}  // namespace model
