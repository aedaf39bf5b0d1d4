#pragma once
// A GDB remote stub of the tests' own, on a TCP port of 127.0.0.1 (or on a file descriptor such
// as a pseudo-terminal's master side), serving a block of memory at a base address. Its faults
// are chosen per test: small packets, run-length replies, replies garbled on the first try, no
// no-ack mode, refused sizes, error replies, silence, dropped connections, OpenOCD-like
// zero-filled reads. It records every packet it received. Linux only; its framing is written
// apart from the client's, so that the two check each other.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace support {

struct FakeStubOptions {
  std::size_t packetSize = 0x1000;
  bool offerNoAck = true;
  bool offerBinary = false;     // binary-upload+ and "x" reads
  bool runLength = false;       // replies use "X*N" repeats
  int garbleEvery = 0;          // every Nth reply goes out first with a wrong checksum (0: never)
  std::size_t refuseAbove = 0;  // "m" requests for more bytes are answered E01 (0: none are)
  bool zeroFill = false;        // unreadable bytes are answered as zeros, as OpenOCD does by default
  bool silentReads = false;     // memory reads get no answer at all
  int dropAfterReads = -1;      // the connection is closed after this many memory reads (-1: never)
  std::string stopReply = "S05";
  bool stopsByItself =
      false;              // after "c", the target stops at the next memory read (a stop reply out of turn)
  std::string targetXml;  // qXfer:features:read (empty: not offered)
  std::string qOffsets;   // qOffsets' reply
  uint64_t base = 0x20000000;
  std::vector<uint8_t> memory;
};

class FakeGdbStub {
 public:
  explicit FakeGdbStub(FakeStubOptions options) : o_(std::move(options)) {
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 4) != 0) return;
    socklen_t length = sizeof a;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { AcceptLoop(); });
  }
  // Serves one connection on fd (the master side of a pseudo-terminal), closing it at the end.
  FakeGdbStub(FakeStubOptions options, int fd) : o_(std::move(options)) {
    thread_ = std::thread([this, fd] {
      Serve(fd);
      close(fd);
    });
  }
  ~FakeGdbStub() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listen_ >= 0) close(listen_);
  }
  FakeGdbStub(const FakeGdbStub&) = delete;
  FakeGdbStub& operator=(const FakeGdbStub&) = delete;

  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  int Connections() const { return connections_; }
  std::vector<std::string> Received() {
    const std::lock_guard lock(mutex_);
    return received_;
  }
  // The largest memory request asked for.
  std::size_t LargestRead() const { return largestRead_; }

 private:
  static constexpr char kHex[] = "0123456789abcdef";

  void AcceptLoop() {
    while (!stop_) {
      pollfd p{listen_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      ++connections_;
      Serve(fd);
      close(fd);
    }
  }

  std::string Frame(const std::string& body, bool garble) const {
    unsigned sum = 0;
    for (const char c : body) sum += static_cast<unsigned char>(c);
    if (garble) ++sum;
    sum &= 0xff;
    return "$" + body + "#" + kHex[sum >> 4] + kHex[sum & 15];
  }

  // The repeats a stub may make: a run of 4 or more the same, never a count of '#' or '$'.
  static std::string RunLength(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
      std::size_t run = 1;
      while (i + run < text.size() && text[i + run] == text[i] && run < 98) ++run;
      std::size_t repeats = run - 1;
      if (repeats == 6 || repeats == 7) repeats = 5;
      if (repeats >= 3) {
        out += text[i];
        out += '*';
        out += static_cast<char>(repeats + 29);
        i += repeats + 1;
      } else {
        out += text[i++];
      }
    }
    return out;
  }

  static std::string Escape(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
      if (c == '$' || c == '#' || c == '}' || c == '*') {
        out += '}';
        out += static_cast<char>(c ^ 0x20);
      } else {
        out += c;
      }
    }
    return out;
  }

  bool Send(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = write(fd, text.data() + done, text.size() - done);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  bool Reply(int fd, const std::string& body) {
    std::string wire = o_.runLength ? RunLength(body) : body;
    ++replies_;
    const bool garble = o_.garbleEvery > 0 && replies_ % o_.garbleEvery == 0;
    lastReply_ = Frame(wire, false);
    return Send(fd, Frame(wire, garble));
  }

  std::string Memory(uint64_t address, std::size_t length, bool& refused) {
    std::string bytes;
    refused = false;
    for (std::size_t i = 0; i < length; ++i) {
      const uint64_t at = address + i;
      if (at >= o_.base && at - o_.base < o_.memory.size()) {
        bytes += static_cast<char>(o_.memory[at - o_.base]);
      } else if (o_.zeroFill) {
        bytes += '\0';
      } else {
        refused = true;
        return {};
      }
    }
    return bytes;
  }

  // false: the connection is to be closed.
  bool Answer(int fd, const std::string& p) {
    if (p.rfind("qSupported", 0) == 0) {
      char size[32];
      std::snprintf(size, sizeof size, "PacketSize=%zx", o_.packetSize);
      std::string features = size;
      if (o_.offerNoAck) features += ";QStartNoAckMode+";
      if (o_.offerBinary) features += ";binary-upload+";
      if (!o_.targetXml.empty()) features += ";qXfer:features:read+";
      return Reply(fd, features);
    }
    if (p == "QStartNoAckMode") {
      const bool sent = Reply(fd, "OK");
      noAck_ = true;
      return sent;
    }
    if (p == "?") return Reply(fd, o_.stopReply);
    if (p == "c") {
      running_ = true;
      return true;  // no reply until the target stops
    }
    if (p == "qfThreadInfo") return Reply(fd, "m1");
    if (p == "qsThreadInfo") return Reply(fd, "l");
    if (p.rfind("Hg", 0) == 0 || p == "D") return Reply(fd, "OK");
    if (p == "qOffsets") return Reply(fd, o_.qOffsets);
    if (p.rfind("qXfer:features:read:target.xml:", 0) == 0 && !o_.targetXml.empty()) {
      const std::string range = p.substr(31);
      const std::size_t offset = std::stoul(range, nullptr, 16);
      const std::size_t length = std::stoul(range.substr(range.find(',') + 1), nullptr, 16);
      if (offset >= o_.targetXml.size()) return Reply(fd, "l");
      const std::string part = o_.targetXml.substr(offset, length);
      std::string reply(1, offset + part.size() >= o_.targetXml.size() ? 'l' : 'm');
      reply += Escape(part);
      return Reply(fd, reply);
    }
    if ((p[0] == 'm' || p[0] == 'x') && p.find(',') != std::string::npos) {
      const uint64_t address = std::stoull(p.substr(1), nullptr, 16);
      const std::size_t length = std::stoul(p.substr(p.find(',') + 1), nullptr, 16);
      if (length > largestRead_) largestRead_ = length;
      if (o_.stopsByItself && running_) {
        running_ = false;
        if (!Reply(fd, "S05")) return false;
      }
      if (o_.dropAfterReads >= 0 && reads_++ >= o_.dropAfterReads) return false;
      if (o_.silentReads) return true;
      if (p[0] == 'x' && !o_.offerBinary) return Reply(fd, "");
      if (o_.refuseAbove != 0 && length > o_.refuseAbove) return Reply(fd, "E01");
      bool refused = false;
      const std::string bytes = Memory(address, length, refused);
      if (refused) return Reply(fd, "E01");
      if (p[0] == 'x') {
        std::string reply(1, 'b');
        reply += Escape(bytes);
        return Reply(fd, reply);
      }
      std::string hex;
      for (const char c : bytes) {
        hex += kHex[static_cast<unsigned char>(c) >> 4];
        hex += kHex[static_cast<unsigned char>(c) & 15];
      }
      return Reply(fd, hex);
    }
    return Reply(fd, "");  // not supported
  }

  void Serve(int fd) {
    noAck_ = false;
    reads_ = 0;
    std::string packet;
    enum { Idle, Body, Sum1, Sum2 } state = Idle;
    char chunk[4096];
    while (!stop_) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = read(fd, chunk, sizeof chunk);
      if (n <= 0) return;
      for (ssize_t i = 0; i < n; ++i) {
        const char c = chunk[i];
        if (state == Idle) {
          if (c == '$') {
            state = Body;
            packet.clear();
          } else if (c == '-' && !lastReply_.empty()) {
            if (!Send(fd, lastReply_)) return;
          } else if (c == '\x03') {
            {
              const std::lock_guard lock(mutex_);
              received_.emplace_back("\x03");
            }
            // The target stops at once.
            running_ = false;
            if (!Reply(fd, "S02")) return;
          }
        } else if (state == Body) {
          if (c == '#')
            state = Sum1;
          else
            packet += c;
        } else if (state == Sum1) {
          state = Sum2;
        } else {
          state = Idle;
          std::string payload;
          for (std::size_t k = 0; k < packet.size(); ++k)
            payload +=
                packet[k] == '}' && k + 1 < packet.size() ? static_cast<char>(packet[++k] ^ 0x20) : packet[k];
          {
            const std::lock_guard lock(mutex_);
            received_.push_back(payload);
          }
          if (!noAck_ && !Send(fd, "+")) return;
          if (!Answer(fd, payload)) return;
        }
      }
    }
  }

  FakeStubOptions o_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::atomic<std::size_t> largestRead_{0};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> received_;
  bool noAck_ = false;
  bool running_ = false;
  int replies_ = 0;
  int reads_ = 0;
  std::string lastReply_;
};

}  // namespace support
