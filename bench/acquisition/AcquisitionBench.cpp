// Reading 64 MiB from another process, against a local memcpy of the same size (the bound a
// cross-process copy can approach) and against pread on /proc/ID/mem (the other way to do it).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/Acquisition.h"

using namespace model;

namespace {

constexpr std::size_t kBytes = std::size_t{64} << 20;

// A child process that holds 64 MiB of its own (written after the fork, so not shared with us)
// until this object ends. With hugePages the child asks for transparent huge pages, as
// programs with large buffers often do (numpy, for one, for every array above 4 MiB); without,
// it keeps the default 4 KiB pages, which cost the kernel's copy one look-up per page.
class Holder {
 public:
  explicit Holder(bool hugePages) {
    void* p = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) std::abort();
    address_ = reinterpret_cast<uintptr_t>(p);
    int ready[2], hold[2];
    if (pipe(ready) != 0 || pipe(hold) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(hold[1]);
      madvise(p, kBytes, hugePages ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
      auto* bytes = static_cast<unsigned char*>(p);
      for (std::size_t i = 0; i < kBytes; ++i) bytes[i] = static_cast<unsigned char>(i * 131 + 7);
      char c = 1;
      if (write(ready[1], &c, 1) != 1) _exit(1);
      while (read(hold[0], &c, 1) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(hold[0]);
    holdWrite_ = hold[1];
    char c = 0;
    if (read(ready[0], &c, 1) != 1) std::abort();
    close(ready[0]);
    munmap(p, kBytes);  // our copy of the range is not needed
  }
  ~Holder() {
    close(holdWrite_);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  pid_t Pid() const { return pid_; }
  uint64_t Address() const { return address_; }

 private:
  pid_t pid_ = -1;
  int holdWrite_ = -1;
  uint64_t address_ = 0;
};

Holder& TheHolder(bool hugePages) {
  static Holder huge(true), small(false);
  return hugePages ? huge : small;
}

void SetBytes(benchmark::State& state) { state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes)); }

void Ours(benchmark::State& state, bool hugePages) {
  Holder& h = TheHolder(hugePages);
  ProcessSetting source;
  source.targetKind = 1;
  source.processId = static_cast<uint32_t>(h.Pid());
  char base[32];
  std::snprintf(base, sizeof base, "%llx", static_cast<unsigned long long>(h.Address()));
  source.addressBase = std::u16string(base, base + std::strlen(base));
  std::vector<uint8_t> buffer(kBytes);
  for (auto _ : state) {
    const ReadOutcome r = ReadSourceBytes(buffer, source, static_cast<int32_t>(kBytes));
    if (r.status != ReadStatus::Ok) {
      state.SkipWithError(std::string(ReadStatusText(r.status)).c_str());
      break;
    }
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  SetBytes(state);
}

void Memcpy(benchmark::State& state) {
  std::vector<uint8_t> from(kBytes, 1), to(kBytes, 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(from.data());
    std::memcpy(to.data(), from.data(), kBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  SetBytes(state);
}

void PreadProcMem(benchmark::State& state, bool hugePages) {
  Holder& h = TheHolder(hugePages);
  const std::string path = "/proc/" + std::to_string(h.Pid()) + "/mem";
  std::vector<uint8_t> buffer(kBytes);
  for (auto _ : state) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::size_t done = 0;
    while (fd >= 0 && done < kBytes) {
      const ssize_t n = pread(fd, buffer.data() + done, kBytes - done, static_cast<off_t>(h.Address() + done));
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (fd >= 0) close(fd);
    if (done != kBytes) {
      state.SkipWithError("pread on /proc/ID/mem failed");
      break;
    }
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  SetBytes(state);
}

void Register() {
  const struct {
    const char* group;
    bool hugePages;
  } groups[] = {{"read64MiB", true}, {"read64MiB_4KiBpages", false}};
  for (const auto& g : groups) {
    const std::string group = g.group;
    const bool huge = g.hugePages;
    benchmark::RegisterBenchmark((group + "/ours").c_str(), [huge](benchmark::State& s) { Ours(s, huge); })
        ->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((group + "/memcpy").c_str(), Memcpy)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((group + "/pread_proc_mem").c_str(), [huge](benchmark::State& s) { PreadProcMem(s, huge); })
        ->UseRealTime()->Unit(benchmark::kMillisecond);
  }
}

const bool kRegistered = (Register(), true);

}  // namespace
