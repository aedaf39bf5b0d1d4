/*
 * Opens a byte stream to a GDB stub, over TCP or a serial line, and moves raw bytes through it.
 * OpenGdbLink picks the transport from the address; either opener returns an FdLink that owns a
 * non-blocking descriptor, or null with the reason in error. Since the descriptor never blocks,
 * reads and writes wait in poll, which is what gives them their time limits.
 */
#include "os/GdbLink.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace os {

namespace {

// A file descriptor for a socket or a serial device, closed on destruction.
class FdLink final : public GdbLink {
 public:
  explicit FdLink(int fd) : fd_(fd) {}
  ~FdLink() override { close(fd_); }

  bool Write(const void* data, std::size_t size) override {
    const auto* p = static_cast<const char*>(data);
    // The descriptor may accept just part of the data, so the loop goes on with the rest. The time
    // limit applies to each wait, not to the whole write.
    while (size > 0) {
      pollfd pfd{fd_, POLLOUT, 0};
      if (poll(&pfd, 1, kGdbReplyTimeoutMs) <= 0) return false;
      const ssize_t n = write(fd_, p, size);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return false;
      p += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  // Returns the number of bytes read, 0 when nothing came in time, and -1 when the link failed or
  // the other end closed it. A signal restarts the wait with the full timeout.
  long Read(void* data, std::size_t size, int timeoutMs) override {
    pollfd pfd{fd_, POLLIN, 0};
    int ready = 0;
    do {
      ready = poll(&pfd, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) return -1;
    if (ready == 0) return 0;
    ssize_t n = 0;
    do {
      n = read(fd_, data, size);
    } while (n < 0 && errno == EINTR);
    // Data that poll announced can be gone by the time of the read; that counts as silence, not as
    // a lost link.
    if (n < 0 && errno == EAGAIN) return 0;
    return n <= 0 ? -1 : static_cast<long>(n);
  }

 private:
  int fd_;
};

std::string Seconds(int ms) {
  // Whole seconds only: 2500 ms gives "2 s".
  return std::to_string(ms / 1000) + " s";
}

std::unique_ptr<GdbLink> OpenTcp(const std::string& address, std::string& error) {
  // The last colon splits host from port, as an IPv6 host has colons itself: "[::1]:1234" gives
  // host "::1" and port "1234", and ":1234" means localhost.
  const std::size_t colon = address.rfind(':');
  if (colon == std::string::npos || colon + 1 == address.size()) {
    error = "the GDB stub address \"" + address + "\" is neither HOST:PORT nor a device path";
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
  if (const int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); rc != 0) {
    error = "cannot find the GDB stub's host \"" + host + "\" (" + gai_strerror(rc) + ")";
    return nullptr;
  }
  // Each address found is tried in turn; if all fail, the message carries the latest reason noted
  // here.
  std::string why = "no address";
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    int rc = connect(fd, a->ai_addr, a->ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS) {
      pollfd pfd{fd, POLLOUT, 0};
      const int ready = poll(&pfd, 1, kGdbConnectTimeoutMs);
      if (ready == 0) {
        why = "no answer within " + Seconds(kGdbConnectTimeoutMs);
        close(fd);
        continue;
      }
      // Writability only says that the attempt has ended; SO_ERROR tells how. Its value goes into
      // errno so that the branch below handles immediate and delayed failures alike.
      int soError = 0;
      socklen_t length = sizeof soError;
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length);
      rc = soError == 0 ? 0 : -1;
      errno = soError;
    }
    if (rc != 0) {
      why = errno == ECONNREFUSED ? std::string("connection refused") : std::strerror(errno);
      close(fd);
      continue;
    }
    const int one = 1;
    // Sends small packets at once instead of holding them back until earlier data is acknowledged.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    freeaddrinfo(found);
    return std::make_unique<FdLink>(fd);
  }
  freeaddrinfo(found);
  error = "cannot connect to the GDB stub at " + address + ": " + why;
  return nullptr;
}

speed_t BaudConstant(int baud) {
  switch (baud) {
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    case 230400:
      return B230400;
    case 460800:
      return B460800;
    case 921600:
      return B921600;
    case 1000000:
      return B1000000;
    case 2000000:
      return B2000000;
    case 3000000:
      return B3000000;
    case 4000000:
      return B4000000;
    default:
      // B0 means hang up, not a speed, so it can mark an unsupported rate.
      return B0;
  }
}

std::unique_ptr<GdbLink> OpenSerial(const std::string& path, int baud, std::string& error) {
  const speed_t speed = BaudConstant(baud);
  if (speed == B0) {
    error = "the serial line cannot run at " + std::to_string(baud) +
            " baud; use 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600 or 1000000 to 4000000";
    return nullptr;
  }
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open the serial line " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) {
    error = "cannot set up the serial line " + path + ": it is no terminal device";
    close(fd);
    return nullptr;
  }
  // Raw mode passes bytes unchanged, without echo, line buffering or newline translation. CLOCAL
  // ignores the modem control lines and CREAD enables the receiver.
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  cfsetispeed(&tio, speed);
  cfsetospeed(&tio, speed);
  if (tcsetattr(fd, TCSANOW, &tio) != 0) {
    error = "cannot set up the serial line " + path + ": " + std::strerror(errno);
    close(fd);
    return nullptr;
  }
  return std::make_unique<FdLink>(fd);
}

}  // namespace

std::unique_ptr<GdbLink> OpenGdbLink(const std::string& address, int baud, std::string& error) {
  return IsSerialAddress(address) ? OpenSerial(address, baud, error) : OpenTcp(address, error);
}

}  // namespace os
