// Reads through real gdbserver attached to a running quorvel-demo:
//   gdb_read_1MiB: quorvel-snap reading 1 MiB (--raw) against gdb's own "dump binary memory" of
//     the same range, each through a gdbserver started and attached for the one read (as a user
//     runs them: start, attach, read, detach);
//   gdb_picture: back-to-back reads of the demo's 256 x 256 "B8G8R8A8" picture on one kept
//     connection (reads per second = 1000 / OURS_MS), against the same read by process id.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "model/Acquisition.h"
#include "model/GdbConnection.h"
#include "model/Settings.h"
#include "model/Utf.h"

using namespace model;

// Each benchmark drives real child processes through one shared Scene, which is built on the first
// TheScene call, starts the demo and owns a scratch directory for logs and dumps. Spawn sends a
// child's output to a log file, and the scene polls that file for a known line to learn that the
// child is ready. The 1 MiB benchmarks attach a new gdbserver in every iteration and wait for it
// to end; the picture benchmarks share one server that lives until the scene is destroyed.
extern char** environ;

namespace {

constexpr uint64_t kRegion = 0x10000000;
constexpr int32_t kMiB = 1 << 20;

// Returns -1 when the program cannot be started. The file actions run in order: descriptor 1 must
// be the log before 2 is duplicated from it. O_TRUNC empties the log at each start, so a poll
// cannot match a line left by an earlier process.
pid_t Spawn(const std::vector<std::string>& args, const std::string& output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // These pointers borrow the strings in args, which outlive the spawn call; the list must end in
  // a null pointer.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// A child ended by a signal has no exit code and gives 128, so callers that test for nonzero count
// it as a failure.
int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

std::string Text(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Port 0 in the zeroed address lets the kernel choose, and getsockname reads the choice back. The
// socket is closed before returning so that gdbserver can bind the port.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t length = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
  close(fd);
  return ntohs(a.sin_port);
}

class Scene {
 public:
  Scene() {
    dir_ = std::filesystem::temp_directory_path() / ("qgdbbench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    const std::string log = (dir_ / "demo.txt").string();
    demo_ = Spawn({QUORVEL_BINARY_DIR "/tools/demo/quorvel-demo", "--seconds", "600"}, log);
    // Waits at most 200 x 20 ms = 4 s.
    for (int i = 0; i < 200 && Text(log).find("snap-args-text:") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ~Scene() {
    // Connections are closed before the wait, which blocks until the kept gdbserver exits. kept_
    // is still -1 if KeptAddress was never called.
    model::GdbConnection::CloseAll();
    if (kept_ > 0) Wait(kept_);
    kill(demo_, SIGTERM);
    Wait(demo_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // gdbserver attached to the demo on a free port; its address.
  std::string Attach(pid_t& server) {
    const std::string address = "127.0.0.1:" + std::to_string(FreePort());
    const std::string log = (dir_ / "gdbserver.log").string();
    server = Spawn({"gdbserver", "--attach", address, std::to_string(demo_)}, log);
    // This wait falls inside the timed loop of the 1 MiB benchmarks, hence the short 4 ms step; it
    // gives up after 250 steps, 1 s.
    for (int i = 0; i < 250 && Text(log).find("Listening on port") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    return address;
  }
  // One gdbserver kept for the whole run, for the reads on a kept connection.
  const std::string& KeptAddress() {
    if (keptAddress_.empty()) keptAddress_ = Attach(kept_);
    return keptAddress_;
  }
  pid_t Demo() const { return demo_; }
  std::string Path(const char* name) const { return (dir_ / name).string(); }

 private:
  std::filesystem::path dir_;
  pid_t demo_ = -1;
  pid_t kept_ = -1;
  std::string keptAddress_;
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void Read1MiBOurs(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) {
    pid_t server = -1;
    const std::string address = scene.Attach(server);
    const pid_t snap =
        Spawn({QUORVEL_BINARY_DIR "/tools/snap/quorvel-snap", "--gdb", address, "--base", "10000000",
               "--text", "--bytes", std::to_string(kMiB), "--raw", scene.Path("ours.raw")},
              scene.Path("snap.log"));
    if (Wait(snap) != 0) state.SkipWithError(Text(scene.Path("snap.log")).c_str());
    // The next iteration attaches to the same demo, and a process can have only one tracer, so
    // this server must be gone first.
    Wait(server);
  }
  state.SetBytesProcessed(state.iterations() * kMiB);
}

void Read1MiBGdb(benchmark::State& state) {
  Scene& scene = TheScene();
  char range[64];
  // The end address is exclusive: "0x10000000 0x10100000" covers exactly 1 MiB.
  std::snprintf(range, sizeof range, "0x%llx 0x%llx", static_cast<unsigned long long>(kRegion),
                static_cast<unsigned long long>(kRegion + kMiB));
  for (auto _ : state) {
    pid_t server = -1;
    const std::string address = scene.Attach(server);
    // Each -ex value is one whole gdb command, passed without a shell. The closing detach releases
    // the demo, so that the wait for the server can return.
    const pid_t gdb = Spawn({"gdb", "-nx", "-batch", "-ex", "target remote " + address, "-ex",
                             "dump binary memory " + scene.Path("gdb.raw") + " " + range, "-ex", "detach"},
                            scene.Path("gdb.log"));
    if (Wait(gdb) != 0) state.SkipWithError(Text(scene.Path("gdb.log")).c_str());
    Wait(server);
  }
  state.SetBytesProcessed(state.iterations() * kMiB);
}

void Picture(benchmark::State& state, bool gdb) {
  Scene& scene = TheScene();
  GdbSetting viaStub;
  // Runs for both variants and before the timed loop, so attaching is not measured and the read by
  // process id also has gdbserver attached to the demo.
  viaStub.address = Utf8ToUtf16(scene.KeptAddress());
  viaStub.runState = GdbSetting::kResume;
  ProcessSetting viaPid;
  viaPid.targetKind = 1;
  viaPid.processId = static_cast<uint32_t>(scene.Demo());
  for (SourceSetting* s : {static_cast<SourceSetting*>(&viaStub), static_cast<SourceSetting*>(&viaPid)}) {
    s->addressBase = u"10000000";
    s->addressOffset = u"4096";
  }
  // The cast gives both branches a common base type; the two setting types do not convert to each
  // other.
  const SourceSetting& source = gdb ? static_cast<const SourceSetting&>(viaStub) : viaPid;
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    // 256 x 256 pixels of 4 bytes are 262,144 bytes; the vector is reused between reads.
    const ReadOutcome r = ReadSourceBytes(bytes, source, 256 * 256 * 4, 0);
    if (r.status != ReadStatus::Ok) state.SkipWithError("the picture was not read");
    benchmark::DoNotOptimize(bytes.data());
  }
}

}  // namespace

// Real time is needed because the work happens in child processes, whose CPU time is not charged
// to this thread. The reporter strips the "/iterations:5" and "/real_time" suffixes before it
// pairs the names.
BENCHMARK(Read1MiBOurs)
    ->Name("gdb_read_1MiB/ours")
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(Read1MiBGdb)
    ->Name("gdb_read_1MiB/gdb_dump")
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The last argument selects the path: true reads through gdbserver, false by process id.
BENCHMARK_CAPTURE(Picture, ours, true)
    ->Name("gdb_picture/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Picture, pid, false)->Name("gdb_picture/pid")->Unit(benchmark::kMillisecond)->UseRealTime();
