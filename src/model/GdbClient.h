#pragma once
// A client of the GDB remote serial protocol over one connection: acknowledgements (and the
// no-ack mode where a stub offers it), qSupported, memory reads by "m" or binary "x", qXfer
// reads, and the few packets that stop and resume a target. It only ever asks: every packet it
// sends is of a kind on its allow-list (GdbPacketAllowed), none of which writes memory or
// registers, sets a break- or watchpoint, kills or restarts the target.
// Used by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/GdbPacket.h"
#include "os/GdbLink.h"

namespace model {

// True for the packets the client may send: reads, queries, thread choice, stop and resume
// (vCont;t, vCont;c, c), detach.
bool GdbPacketAllowed(std::string_view payload);

// What a stub said of itself in reply to qSupported.
struct GdbFeatures {
  std::size_t packetSize = 400;  // the largest packet it takes and sends (400 when it does not say)
  bool noAck = false;            // QStartNoAckMode+
  bool nonStop = false;          // QNonStop+
  bool binaryUpload = false;     // binary-upload+ ("x" reads)
  bool execFile = false;         // qXfer:exec-file:read+
  bool librariesSvr4 = false;    // qXfer:libraries-svr4:read+
  bool auxv = false;             // qXfer:auxv:read+
  bool targetFeatures = false;   // qXfer:features:read+
  std::string reply;             // the reply as given
};

class GdbClient {
 public:
  GdbClient(std::unique_ptr<os::GdbLink> link, int timeoutMs = os::kGdbReplyTimeoutMs);

  // qSupported and the no-ack mode where offered; false with Error() when the stub does not
  // answer as a stub.
  bool Start();

  // Sends one packet and waits for its reply (notifications that come meanwhile are kept, see
  // TakeNotifications); a packet whose checksum does not match is asked for again. False with
  // Error() when the packet is not allowed, the stub is silent beyond the timeout, or the
  // connection dropped (then Broken()).
  bool Request(std::string_view payload, std::string& reply);
  // Sends a packet whose reply comes only later, if at all ("c" in all-stop mode).
  bool Send(std::string_view payload);
  // The interrupt byte (all-stop mode), and the stop reply that a stop brings (in non-stop
  // mode the payload of its "Stop:" notification).
  bool Interrupt();
  bool WaitStop(std::string& reply, int timeoutMs);

  struct MemoryRead {
    std::size_t copied = 0;  // bytes placed at the start of dest
    bool refused = false;    // the stub answered an error for the byte at dest + copied
    bool failed = false;     // no answer: Error() says why
  };
  // Reads size bytes from address in requests that fit the stub's packet size; where the stub
  // refuses a request, asks once more in small aligned pieces, so that a read that runs into an
  // unreadable range delivers what lies before it.
  MemoryRead ReadMemory(uint64_t address, uint8_t* dest, std::size_t size);

  // The whole of a qXfer object ("exec-file", "auxv", "features" with annex "target.xml");
  // nothing when the stub has none or refuses.
  std::optional<std::string> Xfer(std::string_view object, std::string_view annex);

  // While an all-stop target runs after "c", a stop reply that comes while another reply is
  // awaited is the target's stop: kept as a "Stop:" notification, and the wait goes on.
  void ExpectStopsOutOfTurn(bool expect) { stopsOutOfTurn_ = expect; }

  // The notifications received so far ("Stop:T05..."), oldest first.
  std::vector<std::string> TakeNotifications();

  const GdbFeatures& Features() const { return features_; }
  bool NoAck() const { return noAck_; }
  bool Broken() const { return broken_; }
  const std::string& Error() const { return error_; }
  // The largest request a memory read makes now (smaller after a stub refused a size).
  std::size_t ReadChunk() const;

 private:
  enum class Wait { Packet, Timeout, Dropped };
  bool Transmit(std::string_view payload);
  Wait Next(GdbPacketParser::Event& event, int timeoutMs);
  bool Fail(std::string message);
  bool ReadPiece(uint64_t address, uint8_t* dest, std::size_t size, std::size_t& got, bool& refused);

  std::unique_ptr<os::GdbLink> link_;
  int timeoutMs_;
  GdbPacketParser parser_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0, end_ = 0;  // the bytes of buffer_ not yet parsed
  GdbFeatures features_;
  bool noAck_ = false;
  bool useBinary_ = false;
  bool stopsOutOfTurn_ = false;
  bool broken_ = false;
  std::size_t chunkLimit_ = 0;  // 0: none beyond the packet size
  std::string error_;
  std::string lastFrame_;
  std::vector<std::string> notifications_;
};

}  // namespace model
