#pragma once
// The byte stream to a GDB remote stub: a TCP connection to HOST:PORT, or a serial line (a
// device path such as /dev/ttyACM0, or COM3 on Windows) at a chosen baud rate. Writes block;
// reads wait at most a given time.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace os {

// How long a connection may take to be made, and how long a stub may stay silent while a
// reply is due.
inline constexpr int kGdbConnectTimeoutMs = 3000;
inline constexpr int kGdbReplyTimeoutMs = 3000;
inline constexpr int kGdbDefaultBaud = 115200;

class GdbLink {
 public:
  GdbLink() = default;
  GdbLink(const GdbLink&) = delete;
  GdbLink& operator=(const GdbLink&) = delete;
  virtual ~GdbLink() = default;

  // Sends every byte; false when the connection is gone.
  virtual bool Write(const void* data, std::size_t size) = 0;
  // Waits up to timeoutMs for bytes and copies what came (at most size): the count, 0 when
  // nothing came in time, -1 when the connection is closed or failed.
  virtual long Read(void* data, std::size_t size, int timeoutMs) = 0;
};

// A serial line rather than HOST:PORT: a path (holds '/' or '\\') or a COM port name.
bool IsSerialAddress(std::string_view address);

// Opens the connection; null with the reason in plain words in error (refused, no answer
// within kGdbConnectTimeoutMs, no such device, an unsupported baud rate).
std::unique_ptr<GdbLink> OpenGdbLink(const std::string& address, int baud, std::string& error);

}  // namespace os
