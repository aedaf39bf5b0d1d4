// The GDB protocol's framing and the client's allow-list: packets built and taken apart byte by
// byte, repeats, escapes, garbled and oversized packets, and the packets that must never go out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/GdbClient.h"
#include "model/GdbPacket.h"

namespace {

using model::GdbPacketParser;
using Event = GdbPacketParser::Event;

// The two lists run in parallel: payloads[i] belongs to events[i], and is empty for an event that
// carries no payload, so a test can compare both lists whole.
struct Parsed {
  std::vector<Event> events;
  std::vector<std::string> payloads;
};

// Feeds the stream in pieces of step bytes, noting every event.
Parsed Parse(const std::string& stream, std::size_t step) {
  GdbPacketParser parser;
  Parsed out;
  for (std::size_t at = 0; at < stream.size(); at += step) {
    const char* next = stream.data() + at;
    // The last piece may be shorter than step, so its end is held to the stream's end.
    const char* end = stream.data() + std::min(stream.size(), at + step);
    // One piece may hold several events. Feed moves next past what it consumed and returns at each
    // event, so it is called again on the rest of the piece.
    while (next != end) {
      const Event e = parser.Feed(next, end);
      // The piece is used up without completing anything; a packet begun in it stays in the parser
      // and goes on with the next piece.
      if (e == Event::None) break;
      out.events.push_back(e);
      out.payloads.push_back(e == Event::Packet || e == Event::Notification ? parser.Payload() : "");
    }
  }
  return out;
}

TEST(GdbPacket, FramesWithChecksumAndEscapes) {
  // The checksum is the low byte of the payload's sum, without '$' and '#': 0x4f + 0x4b = 0x9a.
  EXPECT_EQ(model::GdbFrame("OK"), "$OK#9a");
  EXPECT_EQ(model::GdbFrame("?"), "$?#3f");
  EXPECT_EQ(model::GdbFrame("m0,4"), "$m0,4#fd");
  // '$', '#', '}' and '*' go as '}' and the byte xor 0x20; the checksum counts what is sent.
  EXPECT_EQ(model::GdbFrame("a$#}*"), "$a}\x04}\x03}]}\x0a#" + std::string("c3"));
  // The round trip shows that the parser checks the packet but leaves its escapes in the payload;
  // turning them back is GdbUnescape's work.
  const std::string frame = model::GdbFrame("a$#}*");
  const Parsed p = Parse(frame, 1);
  ASSERT_EQ(p.events, std::vector<Event>{Event::Packet});
  std::string plain;
  ASSERT_TRUE(model::GdbUnescape(p.payloads[0], plain));
  EXPECT_EQ(plain, "a$#}*");
  // An escape with no byte after it is an error, not a literal '}'.
  EXPECT_FALSE(model::GdbUnescape("ab}", plain));
}

TEST(GdbPacket, StreamsInAnyPieces) {
  struct Case {
    const char* name;
    std::string stream;
    std::vector<Event> events;
    std::vector<std::string> payloads;
  };
  // A repeat with nothing before it is reported as BadChecksum although its digits are right (42 +
  // 34 = 0x4c). A packet cut off by a new '$' gives no event of its own. The notification borrows
  // its two digits from a '$' frame, since the leading character is not summed.
  const std::vector<Case> cases = {
      {"ack, packet, nak", "+$OK#9a-", {Event::Ack, Event::Packet, Event::Nak}, {"", "OK", ""}},
      {"noise between packets is skipped", "xyz\r\n$OK#9a", {Event::Packet}, {"OK"}},
      {"upper-case checksum digits", "$m0,4#FD", {Event::Packet}, {"m0,4"}},
      {"wrong checksum", "$OK#9b$OK#9a", {Event::BadChecksum, Event::Packet}, {"", "OK"}},
      {"checksum that is no hex", "$OK#zz", {Event::BadChecksum}, {""}},
      {"notification",
       "%Stop:T05#" + model::GdbFrame("Stop:T05").substr(10),
       {Event::Notification},
       {"Stop:T05"}},
      // "0*\"" is "0" and 5 more ('"' is 34 = 29 + 5).
      {"run-length repeats",
       model::GdbFrame("").substr(0, 1) + "0*\"1#" +
           [] {
             // Summed by hand because GdbFrame would escape the '*'. The sum covers the bytes as
             // sent, not the expanded zeros: 48 + 42 + 34 + 49 = 173, so "ad".
             unsigned sum = '0' + '*' + '"' + '1';
             const char* hex = "0123456789abcdef";
             return std::string{hex[(sum >> 4) & 15], hex[sum & 15]};
           }(),
       {Event::Packet},
       {"0000001"}},
      {"a repeat with nothing before it", "$*\"#4c", {Event::BadChecksum}, {""}},
      {"a packet cut off by the next", "$abc$OK#9a", {Event::Packet}, {"OK"}},
      {"'%' inside a packet is data", model::GdbFrame("b%x"), {Event::Packet}, {"b%x"}},
  };
  for (const Case& c : cases) {
    // Single bytes put a cut at every place, also between '#' and its digits; the whole stream at
    // once makes several events come out of one buffer.
    for (const std::size_t step : {std::size_t{1}, std::size_t{3}, c.stream.size()}) {
      const Parsed p = Parse(c.stream, step);
      EXPECT_EQ(p.events, c.events) << c.name << ", pieces of " << step;
      EXPECT_EQ(p.payloads, c.payloads) << c.name << ", pieces of " << step;
    }
  }
}

TEST(GdbPacket, OversizedPacketsAndRepeatsAreBounded) {
  // The valid packet behind the oversized one shows that the parser finds its way back to the next
  // '$' after an overflow, which it reports once.
  std::string huge = "$" + std::string(model::kGdbMaxPacketBytes + 10, 'a') + "#00$OK#9a";
  Parsed p = Parse(huge, 65536);
  ASSERT_EQ(p.events, (std::vector<Event>{Event::Overflow, Event::Packet}));
  EXPECT_EQ(p.payloads[1], "OK");
  // Repeats that would expand beyond the bound: refused, not allocated.
  std::string body;
  // '~' is 126 = 29 + 97, so each three bytes stand for 98: 60,000 bytes sent would become
  // 1,960,000.
  for (int i = 0; i < 20000; ++i) body += "a*~";
  unsigned sum = 0;
  for (const char c : body) sum += static_cast<unsigned char>(c);
  const char* hex = "0123456789abcdef";
  // The digits are right for the body, so BadChecksum can only come from the refused expansion.
  // Pieces of 4096 also cut some of the three-byte repeats apart.
  p = Parse("$" + body + "#" + hex[(sum >> 4) & 15] + hex[sum & 15], 4096);
  EXPECT_EQ(p.events, std::vector<Event>{Event::BadChecksum});
}

TEST(GdbPacket, HexNumbersAndBytes) {
  // Numbers go out in lower case without prefix or leading zeros, yet zero keeps one digit.
  EXPECT_EQ(model::GdbHexNumber(0), "0");
  EXPECT_EQ(model::GdbHexNumber(0x47ff), "47ff");
  EXPECT_EQ(model::GdbHexNumber(~0ULL), "ffffffffffffffff");
  uint8_t b[3] = {};
  ASSERT_TRUE(model::GdbDecodeHex("00fFa5", b, 3));
  EXPECT_EQ(b[1], 0xff);
  EXPECT_EQ(b[2], 0xa5);
  // The last argument counts bytes, so two bytes need exactly four digits; three are refused.
  EXPECT_FALSE(model::GdbDecodeHex("00f", b, 2));
  EXPECT_FALSE(model::GdbDecodeHex("0g", b, 1));
}

// The first letter alone does not decide: "QNonStop:1" passes and "QNonStop:2" does not, "vCont;c"
// passes and "vCont;s" does not, and a qXfer passes as a read but not as a write.
TEST(GdbPacket, OnlyReadsAndRunControlAreAllowed) {
  for (const char* allowed :
       {"qSupported:swbreak+", "QStartNoAckMode", "?", "m10000000,100", "x0,10",
        "qXfer:features:read:target.xml:0,ffb", "qXfer:exec-file:read::0,100", "qOffsets", "QNonStop:1",
        "vStopped", "Hg1a2b", "vCont;c", "vCont;t", "c", "D", "qfThreadInfo"})
    EXPECT_TRUE(model::GdbPacketAllowed(allowed)) << allowed;
  // Writes of memory and registers, break- and watchpoints, kill, restart, run, file I/O, and a
  // read packet with more after it.
  for (const char* refused : {"M10000000,1:00",
                              "X10000000,1:a",
                              "G00",
                              "P1=00",
                              "Z0,1000,1",
                              "z0,1000,1",
                              "Z2,1000,4",
                              "k",
                              "vKill;1",
                              "R00",
                              "r",
                              "vRun;",
                              "vAttach;1",
                              "vFile:open:",
                              "qXfer:memory-map:write::0:",
                              "QNonStop:2",
                              "m10,4;M10,1:00",
                              "vCont;s",
                              "s",
                              "T1",
                              "A",
                              "",
                              "qRcmd,7265736574"})
    EXPECT_FALSE(model::GdbPacketAllowed(refused)) << refused;
}

}  // namespace
