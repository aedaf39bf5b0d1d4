// Winsock's headers come before windows.h, which the standard headers of mingw-w64 bring in.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
// clang-format on

#include "os/GdbLink.h"

#include <mutex>

namespace os {

namespace {

// Opens a byte link to a GDB stub, over TCP or a serial line, and moves bytes across it with time
// limits. OpenGdbLink picks the kind from the address; OpenTcp or OpenCom then sets up the handle
// and gives it to a link object, which closes it when destroyed. On failure they return null and
// put the reason in error. Both kinds keep one contract: Write sends the whole buffer or returns
// false, and Read returns a byte count, 0 when nothing came in time, or -1 when the link failed.
std::string Seconds(int ms) {
  return std::to_string(ms / 1000) + " s";
}

class SocketLink final : public GdbLink {
 public:
  // Takes over a connected socket that OpenTcp left non-blocking, which is why both transfers wait
  // in select first.
  explicit SocketLink(SOCKET s) : s_(s) {}
  ~SocketLink() override { closesocket(s_); }

  bool Write(const void* data, std::size_t size) override {
    const auto* p = static_cast<const char*>(data);
    // The time limit applies to each wait for buffer space, not to the whole transfer, so a slow
    // but moving link does not fail.
    while (size > 0) {
      fd_set set;
      FD_ZERO(&set);
      FD_SET(s_, &set);
      timeval tv{kGdbReplyTimeoutMs / 1000, (kGdbReplyTimeoutMs % 1000) * 1000};
      if (select(0, nullptr, &set, nullptr, &tv) <= 0) return false;
      const int n = send(s_, p, static_cast<int>(size > 65536 ? 65536 : size), 0);
      // A socket reported ready can still refuse the data; wait again instead of failing.
      if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) continue;
      if (n <= 0) return false;
      p += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  long Read(void* data, std::size_t size, int timeoutMs) override {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s_, &set);
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    const int ready = select(0, &set, nullptr, nullptr, &tv);
    if (ready == SOCKET_ERROR) return -1;
    if (ready == 0) return 0;
    const int n = recv(s_, static_cast<char*>(data), static_cast<int>(size > 65536 ? 65536 : size), 0);
    if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) return 0;
    // A recv of 0 bytes means that the peer closed the connection. It becomes -1, since 0 already
    // stands for a timeout.
    return n <= 0 ? -1 : n;
  }

 private:
  SOCKET s_;
};

class ComLink final : public GdbLink {
 public:
  explicit ComLink(HANDLE h) : h_(h) {}
  ~ComLink() override { CloseHandle(h_); }

  bool Write(const void* data, std::size_t size) override {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
      DWORD n = 0;
      if (!WriteFile(h_, p, static_cast<DWORD>(size > 65536 ? 65536 : size), &n, nullptr) || n == 0)
        return false;
      p += n;
      size -= n;
    }
    return true;
  }

  long Read(void* data, std::size_t size, int timeoutMs) override {
    COMMTIMEOUTS t{};
    // MAXDWORD in these two fields with a constant above zero makes ReadFile return at once with
    // what has arrived, or else wait up to the constant for the first byte. Hence a timeout of 0
    // is raised to 1 ms.
    t.ReadIntervalTimeout = MAXDWORD;
    t.ReadTotalTimeoutMultiplier = MAXDWORD;
    t.ReadTotalTimeoutConstant = static_cast<DWORD>(timeoutMs > 0 ? timeoutMs : 1);
    // SetCommTimeouts replaces all the limits together; left at zero, this one would let a write
    // wait forever.
    t.WriteTotalTimeoutConstant = kGdbReplyTimeoutMs;
    SetCommTimeouts(h_, &t);
    DWORD n = 0;
    if (!ReadFile(h_, data, static_cast<DWORD>(size > 65536 ? 65536 : size), &n, nullptr)) return -1;
    return static_cast<long>(n);
  }

 private:
  HANDLE h_;
};

bool StartWinsock() {
  // Threads arriving together wait for the one start, and its outcome is kept: a failure is not
  // tried again.
  static std::once_flag once;
  static bool started = false;
  std::call_once(once, [] {
    WSADATA data;
    started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  });
  return started;
}

std::unique_ptr<GdbLink> OpenTcp(const std::string& address, std::string& error) {
  // The last colon splits off the port, so "[::1]:1234" gives "[::1]" and "1234"; the brackets
  // come off below, as getaddrinfo expects the bare address.
  const std::size_t colon = address.rfind(':');
  if (colon == std::string::npos || colon + 1 == address.size()) {
    error = "the GDB stub address \"" + address + "\" is neither HOST:PORT nor a device";
    return nullptr;
  }
  if (!StartWinsock()) {
    error = "cannot start Windows sockets";
    return nullptr;
  }
  std::string host = address.substr(0, colon);
  const std::string port = address.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host.empty()) host = "localhost";
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) {
    error = "cannot find the GDB stub's host \"" + host + "\"";
    return nullptr;
  }
  // Holds the reason of the latest failed attempt, for the message after the last address.
  std::string why = "no address";
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    const SOCKET s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (s == INVALID_SOCKET) continue;
    // A blocking connect could wait far longer than the limit; this way it returns at once and
    // select bounds the wait, anew for each address.
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    int rc = connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen));
    if (rc == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
      fd_set writable, failed;
      FD_ZERO(&writable);
      FD_SET(s, &writable);
      // Winsock reports a failed connect in the exception set, not as writable; without this set a
      // refusal would look like a timeout.
      FD_ZERO(&failed);
      FD_SET(s, &failed);
      timeval tv{kGdbConnectTimeoutMs / 1000, 0};
      const int ready = select(0, nullptr, &writable, &failed, &tv);
      if (ready == 0) {
        why = "no answer within " + Seconds(kGdbConnectTimeoutMs);
        closesocket(s);
        continue;
      }
      rc = FD_ISSET(s, &writable) ? 0 : SOCKET_ERROR;
      if (rc != 0) why = "connection refused";
    } else if (rc != 0) {
      why = "connection refused";
    }
    if (rc != 0) {
      closesocket(s);
      continue;
    }
    // Sends small packets at once instead of holding them back until earlier data is acknowledged,
    // which would slow an exchange of short requests and replies.
    BOOL one = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    freeaddrinfo(found);
    return std::make_unique<SocketLink>(s);
  }
  freeaddrinfo(found);
  error = "cannot connect to the GDB stub at " + address + ": " + why;
  return nullptr;
}

std::unique_ptr<GdbLink> OpenCom(const std::string& name, int baud, std::string& error) {
  // Port names above COM9 open only with the device prefix; a name that already has it is kept.
  const std::string path = name.rfind("\\\\.\\", 0) == 0 ? name : "\\\\.\\" + name;
  const HANDLE h =
      CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = "cannot open the serial line " + name;
    return nullptr;
  }
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  // Fills in the driver's current settings, so that only the fields assigned below change.
  GetCommState(h, &dcb);
  dcb.BaudRate = static_cast<DWORD>(baud);
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fOutxCtsFlow = FALSE;
  // Software flow control would treat two byte values as signals and take them out of the data.
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  if (!SetCommState(h, &dcb)) {
    error = "the serial line " + name + " cannot run at " + std::to_string(baud) + " baud";
    // No ComLink owns the handle yet, so it is closed here.
    CloseHandle(h);
    return nullptr;
  }
  return std::make_unique<ComLink>(h);
}

}  // namespace

std::unique_ptr<GdbLink> OpenGdbLink(const std::string& address, int baud, std::string& error) {
  return IsSerialAddress(address) ? OpenCom(address, baud, error) : OpenTcp(address, error);
}

}  // namespace os
