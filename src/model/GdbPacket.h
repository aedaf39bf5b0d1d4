#pragma once
// The framing of the GDB remote serial protocol: "$payload#cs" packets with a two-digit
// checksum, "%payload#cs" notifications, "+" / "-" acknowledgements, '}' escapes and "X*N"
// run-length repeats. The parser takes the stream in pieces of any size and keeps every buffer
// within kGdbMaxPacketBytes, so that a stub that sends garbage or an endless packet costs
// bounded memory.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace model {

// The largest packet taken from a stub, before and after its repeats are expanded.
inline constexpr std::size_t kGdbMaxPacketBytes = std::size_t{1} << 20;

// "$" + payload with '$', '#', '}' and '*' escaped + "#" + checksum.
std::string GdbFrame(std::string_view payload);

// Undoes the '}' escapes of a binary payload; false on a '}' at its end.
bool GdbUnescape(std::string_view escaped, std::string& out);

// Lower-case hexadecimal digits of a number, without leading zeros.
std::string GdbHexNumber(uint64_t value);

// Two hexadecimal digits per byte into out (size bytes); false on any other character or a
// text of another length.
bool GdbDecodeHex(std::string_view hex, uint8_t* out, std::size_t size);

class GdbPacketParser {
 public:
  enum class Event {
    None,          // every byte given was taken, nothing complete yet
    Ack,           // '+'
    Nak,           // '-': the stub asks for the last packet again
    Packet,        // a packet whose checksum matched: Payload()
    BadChecksum,   // a packet whose checksum did not match (or whose repeats were malformed)
    Notification,  // an asynchronous notification ("Stop:T05..."): Payload()
    Overflow,      // a packet longer than kGdbMaxPacketBytes: dropped
  };

  // Takes bytes from [*next, end) until an event completes; *next moves past what was taken.
  Event Feed(const char*& next, const char* end);

  // The last packet's or notification's payload, its repeats expanded (escapes kept).
  const std::string& Payload() const { return payload_; }

  // Forgets a partly received packet.
  void Reset();

 private:
  enum class State { Idle, Body, Sum1, Sum2 };
  Event Finish();

  State state_ = State::Idle;
  bool notification_ = false;
  bool overflow_ = false;
  uint8_t sum_ = 0;
  int given_ = 0;
  std::string raw_;
  std::string payload_;
};

}  // namespace model
