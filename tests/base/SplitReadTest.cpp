// Large reads split into parts (base::PlanCopy) and copied side by side: when parts fail, the
// first failing part in address order names the failure and ends the bytes reported copied;
// and the pool's helpers never keep a program, or a forked child, from ending.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "base/CopyPlan.h"
#include "os/Process.h"

extern char** environ;

namespace {

constexpr std::size_t kSize = std::size_t{24} << 20;
constexpr std::size_t kPage = 4096;

uint8_t PatternByte(std::size_t i) {
  return static_cast<uint8_t>((i * 2654435761u) >> 13);
}

// A forked child holding kSize bytes of the pattern, with the pages at the given offsets unmapped.
class Holder {
 public:
  explicit Holder(const std::vector<std::size_t>& holes) {
    void* p = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    address_ = reinterpret_cast<uintptr_t>(p);
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      auto* bytes = static_cast<uint8_t*>(p);
      for (std::size_t i = 0; i < kSize; ++i) bytes[i] = PatternByte(i);
      for (const std::size_t hole : holes) munmap(bytes + hole, kPage);
      char c = 1;
      if (write(ready[1], &c, 1) != 1) _exit(1);
      pause();
      _exit(0);
    }
    close(ready[1]);
    char c = 0;
    ok_ = pid_ > 0 && read(ready[0], &c, 1) == 1;
    close(ready[0]);
    munmap(p, kSize);
  }
  ~Holder() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  bool Ok() const { return ok_; }
  pid_t Pid() const { return pid_; }
  uint64_t Address() const { return address_; }

 private:
  pid_t pid_ = -1;
  uint64_t address_ = 0;
  bool ok_ = false;
};

// The read starts 100 bytes into the mapping, so that the parts' boundaries (on the source's
// pages) are not at round offsets of the read. Each case names its holes by the plan's
// boundaries; copied is what the read must report.
TEST(SplitRead, TheFirstFailingPartInAddressOrderEndsTheCopiedBytes) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one hardware thread: no split";
  constexpr std::size_t kFrom = 100;
  const std::size_t size = kSize - kFrom;
  // Where the parts of this read begin, as offsets into the mapping (the plan depends only on
  // the address's offset in its page, which the mapping keeps).
  const base::CopyPlan plan = base::PlanCopy(kFrom, size);
  ASSERT_GT(plan.parts, 2u);
  auto at = [&plan](unsigned part) { return kFrom + plan.bounds[part]; };
  const unsigned mid = plan.parts / 2, last = plan.parts - 1;
  const struct {
    const char* what;
    std::vector<std::size_t> holes;
    std::size_t copied;
  } cases[] = {
      {"the read's first page", {0}, 0},
      {"a middle part's first page", {at(mid)}, at(mid) - kFrom},
      {"the page before a middle part", {at(mid) - kPage}, at(mid) - kPage - kFrom},
      {"inside the second part", {at(1) + 5 * kPage}, at(1) + 5 * kPage - kFrom},
      {"the last page", {kSize - kPage}, kSize - kPage - kFrom},
      // The later part may be copied first; the earlier hole still names the outcome.
      {"in the last part and in the second", {at(last) + kPage, at(1) + kPage}, at(1) + kPage - kFrom},
      {"in every part", {0, at(1), at(mid), at(last)}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Holder holder(c.holes);
    ASSERT_TRUE(holder.Ok());
    const os::ProcessHandle process = os::OpenProcess(static_cast<uint32_t>(holder.Pid()));
    ASSERT_TRUE(process.Valid());
    std::vector<uint8_t> buffer(size, 0xEE);
    std::size_t copied = 12345;
    EXPECT_EQ(os::ReadProcessMemory(process, holder.Address() + kFrom, buffer.data(), size, &copied),
              os::Error::Unreadable);
    EXPECT_EQ(copied, c.copied);
    for (std::size_t i = 0; i < std::min(copied, size); ++i)
      if (buffer[i] != PatternByte(kFrom + i)) FAIL() << "byte " << i << " before the first hole differs";
  }
}

// Starts the exit test program with one argument and returns its exit status (-1: it did not end
// within a minute and was killed, or could not be started).
int RunExitChild(const char* mode) {
  pid_t pid = -1;
  char* argv[] = {const_cast<char*>(QUORVEL_POOL_EXIT_CHILD), const_cast<char*>(mode), nullptr};
  if (posix_spawn(&pid, QUORVEL_POOL_EXIT_CHILD, nullptr, nullptr, argv, environ) != 0) return -1;
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PoolExit, AHelperStuckInAShareDoesNotKeepTheProgramFromEnding) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one hardware thread: no helpers";
  EXPECT_EQ(RunExitChild("stuck"), 0);
}

TEST(PoolExit, AForkedChildRunsItsSharesAndLeavesThroughExit) {
  EXPECT_EQ(RunExitChild("fork"), 0);
}

}  // namespace
