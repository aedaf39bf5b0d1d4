// quorvel-snap against real gdbserver attached to the running demo (in non-stop mode): the
// bytes of TEXT, 1D and 2D documents and of the named picture found by sym() without
// --symbols equal those of the same read with --pid while gdbserver holds the demo; the demo runs
// on after quorvel-snap leaves; --gdb-resume reads it while it runs and --gdb-pause while it is
// held for the read; faults are one plain line with status 1, the exclusive options status 2.
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DemoProcess.h"
#include "GdbTestTools.h"
#include "TempDir.h"

extern char** environ;

namespace {

using support::FreePort;
using support::Ran;
using support::ReadText;
using support::Snap;

// gdbserver attached to a process (which it stops), listening on a free port; it ends by
// itself when its client detaches.
class GdbServer {
 public:
  GdbServer(uint32_t pid, const std::filesystem::path& dir) : log_(dir / "gdbserver.log") {
    address_ = "127.0.0.1:" + std::to_string(FreePort());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const std::string id = std::to_string(pid);
    const char* argv[] = {"gdbserver", "--attach", address_.c_str(), id.c_str(), nullptr};
    if (posix_spawnp(&pid_, "gdbserver", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    for (int i = 0; i < 100 && pid_ > 0 && !ready_; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ready_ = ReadText(log_).find("Listening on port") != std::string::npos;
    }
  }
  ~GdbServer() {
    if (pid_ <= 0) return;
    if (!Ended(std::chrono::seconds(2))) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  GdbServer(const GdbServer&) = delete;
  GdbServer& operator=(const GdbServer&) = delete;

  bool Ready() const { return ready_; }
  const std::string& Address() const { return address_; }
  std::string Log() const { return ReadText(log_); }
  // True once gdbserver has ended (within the time given).
  bool Ended(std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    do {
      if (pid_ <= 0 || waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < until);
    return false;
  }

 private:
  std::filesystem::path log_;
  std::string address_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

// The arguments of a demo table line "snap-args-NAME: ..." (no argument holds a space).
std::vector<std::string> DemoArgs(const std::string& table, const std::string& name) {
  const std::string key = "snap-args-" + name + ": ";
  const std::size_t at = table.find(key);
  std::istringstream line(table.substr(at + key.size(), table.find('\n', at) - at - key.size()));
  std::vector<std::string> args;
  for (std::string word; line >> word;) args.push_back(word);
  return args;
}

class SnapGdb : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Valid());
    demo_ = std::make_unique<support::DemoProcess>(dir_.Path(), "gdbdemo", /*still=*/false);
    ASSERT_TRUE(demo_->Started());
  }
  // The demo's frame counter, read with --pid.
  std::string Frame() {
    const Ran r = Snap({"--pid", std::to_string(demo_->Id()), "--offset", "sym(\"demo::g_frame\")", "--text",
                        "--bytes", "4", "--hex"},
                       dir_.Path());
    return r.out;
  }

  support::TempDir dir_{"snapgdb"};
  std::unique_ptr<support::DemoProcess> demo_;
};

TEST_F(SnapGdb, ReadsEqualProcessReadsAndTheDemoRunsOnAfterwards) {
  // The demo's own items, and the ELF headers where the program and the C library are loaded
  // (mod() from the stub's auxv and library list).
  for (const std::string item : {"text", "wave", "picture", "named", "mod(\"\")", "mod(\"libc.so.6\")"}) {
    GdbServer server(demo_->Id(), dir_.Path());
    ASSERT_TRUE(server.Ready()) << server.Log();
    // Held by gdbserver: both reads see the same moment.
    const bool module = item.rfind("mod(", 0) == 0;
    const std::vector<std::string> args =
        module ? std::vector<std::string>{"--offset", item, "--text", "--bytes", "64"}
               : DemoArgs(demo_->Table(), item);
    std::vector<std::string> byPid = {"--pid", std::to_string(demo_->Id()), "--raw",
                                      (dir_.Path() / "pid.raw").string()};
    byPid.insert(byPid.end(), args.begin(), args.end());
    std::vector<std::string> byGdb = {"--gdb", server.Address(), "--raw", (dir_.Path() / "gdb.raw").string()};
    byGdb.insert(byGdb.end(), args.begin(), args.end());
    const Ran p = Snap(byPid, dir_.Path());
    ASSERT_EQ(p.status, 0) << item << ": " << p.err;
    const Ran g = Snap(byGdb, dir_.Path());
    ASSERT_EQ(g.status, 0) << item << ": " << g.err << server.Log();
    const std::string bytes = ReadText(dir_.Path() / "gdb.raw");
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(bytes, ReadText(dir_.Path() / "pid.raw")) << item;
    if (module) {
      EXPECT_EQ(bytes.substr(0, 4), std::string(1, '\x7f') + "ELF") << item;
    }
    // quorvel-snap detached on leaving: gdbserver ends, the demo runs on.
    EXPECT_TRUE(server.Ended(std::chrono::seconds(3))) << server.Log();
  }
  const std::string before = Frame();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_NE(Frame(), before) << "the demo runs after the reads";
}

TEST_F(SnapGdb, ResumeReadsWhileRunningAndPauseHoldsForTheRead) {
  {
    GdbServer server(demo_->Id(), dir_.Path());
    ASSERT_TRUE(server.Ready()) << server.Log();
    // The counters change between two reads 0.3 s apart: the target runs while it is read.
    const Ran r = Snap({"--gdb", server.Address(), "--gdb-resume", "--base", "10000000", "--text", "--bytes",
                        "16", "--hex", "--changes-after", "0.3"},
                       dir_.Path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find('*'), std::string::npos) << r.out;
  }
  {
    GdbServer server(demo_->Id(), dir_.Path());
    ASSERT_TRUE(server.Ready()) << server.Log();
    const Ran r = Snap({"--gdb", server.Address(), "--gdb-pause", "--base", "10000000", "--text", "--bytes",
                        "16", "--hex", "--changes-after", "0.3"},
                       dir_.Path());
    ASSERT_EQ(r.status, 0) << r.err;
    // Resumed between the two reads, each one held.
    EXPECT_NE(r.out.find('*'), std::string::npos) << r.out;
  }
  const std::string before = Frame();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_NE(Frame(), before) << "the demo runs after the reads";
}

TEST_F(SnapGdb, FaultsAreOnePlainLine) {
  const std::string nobody = "127.0.0.1:" + std::to_string(FreePort());
  Ran r = Snap({"--gdb", nobody, "--base", "10000000", "--text", "--bytes", "16", "--hex"}, dir_.Path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "quorvel-snap: cannot connect to the GDB stub at " + nobody + ": connection refused\n");
  r = Snap({"--gdb", nobody, "--gdb-resume", "--gdb-pause", "--text", "--bytes", "16", "--hex"}, dir_.Path());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--gdb-resume and --gdb-pause exclude each other"), std::string::npos) << r.err;
  r = Snap({"--gdb", "", "--text", "--bytes", "16", "--hex"}, dir_.Path());
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("--gdb needs HOST:PORT or a device path"), std::string::npos) << r.err;
}

}  // namespace
