#pragma once
// One connection per GDB stub address, shared by every source object on that address: most
// stubs take one client at a time, and plain gdbserver ends when its client leaves. The
// connection is kept open between reads, opened again when it dropped, and serialised by its own
// lock. What the stub says of its target (features, run state, program file, loaded libraries,
// pointer size and byte order) is read on every (re)connection.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "model/GdbClient.h"
#include "model/Source.h"
#include "os/ElfSymbols.h"

namespace model {

class GdbConnection {
 public:
  // The connection of that address (made, not yet opened, at its first request).
  static std::shared_ptr<GdbConnection> For(const std::string& address, int baud);
  // Closes every connection, leaving each target in the run state it had before (at exit, and
  // for tests that look at a target after its connection ended).
  static void CloseAll();
  // The reason the last attempt on that address failed; empty when it did not.
  static std::string LastError(const std::string& address);

  explicit GdbConnection(std::string address, int baud);
  ~GdbConnection();
  GdbConnection(const GdbConnection&) = delete;
  GdbConnection& operator=(const GdbConnection&) = delete;

  // Held around every use; a read cycle under --gdb-pause holds it from its start to its end.
  std::recursive_mutex& Mutex() { return mutex_; }

  // Opens the connection when it is not open (or dropped), applying the run state asked for;
  // false with Error(). Under the lock.
  bool Ensure(int32_t runState);
  void Close();

  // Takes note of the stops the stub announced meanwhile (non-stop mode). Under the lock.
  void TakeStops();

  // Stops a running target for a read cycle (pause), and lets it run again. Under the lock.
  bool Hold();
  void Release();

  GdbClient* Client() { return client_.get(); }
  const std::string& Error() const { return error_; }
  bool Fail(const std::string& message);

  struct Target {
    bool nonStop = false;
    bool running = false;  // as last seen or made
    bool exited = false;
    int pointerBytes = 0;  // 0: not known from the stub
    bool bigEndian = false;
    std::string architecture;
    std::string execFile;     // the program's path on the target
    std::string auxv;         // its auxiliary vector, as the stub gave it
    uint64_t textOffset = 0;  // qOffsets' Text= (or TextSeg=)
    struct Library {
      std::string path;
      uint64_t bias = 0;
    };
    std::vector<Library> libraries;
    uint64_t generation = 0;  // how many times the connection was made
  };
  const Target& TargetInfo() const { return target_; }
  std::optional<uint64_t> AuxvEntry(uint64_t type) const;

  // The symbols of a file on this machine, read once per connection.
  std::shared_ptr<const os::ElfSymbols> Symbols(const std::string& path);

  // "running", "stopped", "held 1.2 ms": the target's state for the panel and the status bar.
  std::string StateText() const;
  double LastHeldMs() const { return lastHeldMs_; }

  const std::string& Address() const { return address_; }

 private:
  bool Handshake();
  void DrainStops();
  bool Resume();
  bool Stop();
  void ReadTargetFacts();

  const std::string address_;
  const int baud_;
  std::recursive_mutex mutex_;
  std::unique_ptr<GdbClient> client_;
  Target target_;
  int holds_ = 0;
  bool stoppedByHold_ = false;
  bool resumedOnce_ = false;  // the run state asked for was applied on this connection
  std::chrono::steady_clock::time_point heldSince_;
  double lastHeldMs_ = -1;
  std::string error_;
  std::map<std::string, std::shared_ptr<const os::ElfSymbols>> symbols_;
};

}  // namespace model
