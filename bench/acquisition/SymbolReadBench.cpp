// An auto-read cycle of the demo's named picture (320 x 200 B8G8R8A8 on the heap) by process
// name: the address as ptr(sym("demo_picture")), against the same read at the fixed address
// that expression gives. Both evaluate the sizes and read as the view does each second; the
// symbol cache is warm after the first cycle.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "model/Acquisition.h"
#include "model/Expression.h"
#include "model/ExpressionSource.h"
#include "model/Settings.h"
#include "model/Utf.h"

using namespace model;

extern char** environ;

namespace {

// quorvel-demo --static from a copy under a name of its own, so that the read by name finds it.
class Demo {
 public:
  Demo() {
    dir_ = std::filesystem::temp_directory_path() / ("qsymbench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    name_ = "qsymbench-demo";
    const std::string path = (dir_ / name_).string();
    std::filesystem::copy_file(QUORVEL_BINARY_DIR "/tools/demo/quorvel-demo", path,
                               std::filesystem::copy_options::overwrite_existing);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    char staticArg[] = "--static";
    char* argv[] = {const_cast<char*>(path.c_str()), staticArg, nullptr};
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    FILE* from = fdopen(out[0], "r");
    char line[512];
    while (from && std::fgets(line, sizeof line, from))
      if (std::string(line).rfind("snap-args-text:", 0) == 0) break;
    if (from) std::fclose(from);
  }
  ~Demo() {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& Name() const { return name_; }

 private:
  std::filesystem::path dir_;
  std::string name_;
  pid_t pid_ = -1;
};

Demo& TheDemo() {
  static Demo demo;
  return demo;
}

ProcessSetting Source() {
  ProcessSetting s;
  s.targetKind = 0;
  s.processName = Utf8ToUtf16(TheDemo().Name());
  s.addressBase = u"0";
  return s;
}

DataSetting2D Picture() {
  DataSetting2D d;
  d.colorFormat = 2;  // B8G8R8A8
  d.width = u"320";
  d.height = u"200";
  return d;
}

void Cycle(benchmark::State& state, const ProcessSetting& source) {
  const DataSetting2D data = Picture();
  std::vector<uint8_t> buffer;
  for (auto _ : state) {
    const ExpressionSourceScope scope(&source);
    const ReadOutcome r = ReadSourceBytes(buffer, source, data.ReadSize(), data.ReadStartShift());
    if (r.status != ReadStatus::Ok) {
      state.SkipWithError(std::string(ReadStatusText(r.status)).c_str());
      break;
    }
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
}

void ByName(benchmark::State& state) {
  ProcessSetting source = Source();
  source.addressOffset = u"ptr(sym(\"demo_picture\"))";
  Cycle(state, source);
}

void Fixed(benchmark::State& state) {
  ProcessSetting source = Source();
  {
    const ExpressionSourceScope scope(&source);
    char base[32];
    std::snprintf(base, sizeof base, "%llx",
                  static_cast<unsigned long long>(Evaluate(u"ptr(sym(\"demo_picture\"))")));
    source.addressBase = Utf8ToUtf16(base);
  }
  Cycle(state, source);
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("symread/ours", ByName)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("symread/fixed", Fixed)->UseRealTime()->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
