// Large copies from a forked child, which the os layer splits into parts copied side by side:
// every byte must arrive whatever the destination's alignment, and a hole in any part must fail
// the whole copy while the bytes of the other parts still arrive.
#include "os/Process.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kSize = std::size_t{24} << 20;
constexpr std::size_t kPage = 4096;

uint8_t PatternByte(std::size_t i) {
  return static_cast<uint8_t>((i * 2654435761u) >> 13);
}

// A child holding kSize bytes of the pattern, optionally with one page unmapped at hole.
class Holder {
 public:
  explicit Holder(std::size_t hole) {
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
      if (hole != 0) munmap(bytes + hole, kPage);
      char c = 1;
      if (write(ready[1], &c, 1) != 1) _exit(1);
      pause();
      _exit(0);
    }
    close(ready[1]);
    char c = 0;
    ok_ = read(ready[0], &c, 1) == 1;
    close(ready[0]);
    munmap(p, kSize);
  }
  ~Holder() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool Ok() const { return ok_; }
  pid_t Pid() const { return pid_; }
  uint64_t Address() const { return address_; }

 private:
  pid_t pid_ = -1;
  uint64_t address_ = 0;
  bool ok_ = false;
};

TEST(LargeCopy, EveryByteArrivesAtAnyDestinationOffset) {
  Holder holder(0);
  ASSERT_TRUE(holder.Ok());
  os::ProcessHandle process = os::OpenProcess(static_cast<uint32_t>(holder.Pid()));
  ASSERT_TRUE(process.Valid());
  std::vector<uint8_t> storage(kSize + 64 + 16, 0xEE);
  for (std::size_t shift : {std::size_t{0}, std::size_t{16}, std::size_t{7}}) {
    SCOPED_TRACE(shift);
    std::fill(storage.begin(), storage.end(), 0xEE);
    // Read all but the first 100 bytes, so part boundaries do not fall on the mapping's pages.
    const std::size_t from = 100, size = kSize - from;
    ASSERT_EQ(os::ReadProcessMemory(process, holder.Address() + from, storage.data() + shift, size),
              os::Error::None);
    for (std::size_t i = 0; i < size; ++i)
      if (storage[shift + i] != PatternByte(from + i)) FAIL() << "byte " << i << " differs";
    for (std::size_t i = 0; i < shift; ++i) EXPECT_EQ(storage[i], 0xEE);
    for (std::size_t i = shift + size; i < storage.size(); ++i) EXPECT_EQ(storage[i], 0xEE);
  }
}

bool AllArrived(const std::vector<uint8_t>& buffer) {
  for (std::size_t i = 0; i < buffer.size(); ++i)
    if (buffer[i] != PatternByte(i)) return false;
  return true;
}

// The copying threads are kept between reads and serve one read at a time: a read on another
// thread meanwhile, and a read in a child forked after they started (which has none of them),
// copy by themselves.
TEST(LargeCopy, ReadsAtOnceAndInAForkedChildArriveWhole) {
  Holder holder(0);
  ASSERT_TRUE(holder.Ok());
  os::ProcessHandle process = os::OpenProcess(static_cast<uint32_t>(holder.Pid()));
  ASSERT_TRUE(process.Valid());
  std::vector<uint8_t> first(kSize), second(kSize);
  os::Error firstError = os::Error::Unreadable, secondError = os::Error::Unreadable;
  for (int round = 0; round < 4; ++round) {
    std::thread other(
        [&] { secondError = os::ReadProcessMemory(process, holder.Address(), second.data(), kSize); });
    firstError = os::ReadProcessMemory(process, holder.Address(), first.data(), kSize);
    other.join();
    ASSERT_EQ(firstError, os::Error::None);
    ASSERT_EQ(secondError, os::Error::None);
    ASSERT_TRUE(AllArrived(first));
    ASSERT_TRUE(AllArrived(second));
  }
  const pid_t child = fork();
  if (child == 0) {
    alarm(20);  // a read waiting for the parent's threads would never end
    std::vector<uint8_t> mine(kSize);
    const os::ProcessHandle again = os::OpenProcess(static_cast<uint32_t>(holder.Pid()));
    _exit(os::ReadProcessMemory(again, holder.Address(), mine.data(), kSize) == os::Error::None &&
                  AllArrived(mine)
              ? 0
              : 1);
  }
  ASSERT_GT(child, 0);
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the forked child's read failed or hung";
}

TEST(LargeCopy, AHoleInAnyPartFailsTheCopy) {
  for (std::size_t hole : {std::size_t{0x1000}, kSize / 2, kSize - kPage}) {
    SCOPED_TRACE(hole);
    Holder holder(hole);
    ASSERT_TRUE(holder.Ok());
    os::ProcessHandle process = os::OpenProcess(static_cast<uint32_t>(holder.Pid()));
    ASSERT_TRUE(process.Valid());
    std::vector<uint8_t> buffer(kSize, 0xEE);
    EXPECT_EQ(os::ReadProcessMemory(process, holder.Address(), buffer.data(), kSize), os::Error::Unreadable);
    // The bytes before the hole arrived; the hole's own bytes were never written.
    for (std::size_t i = 0; i < hole; i += 4093)
      if (buffer[i] != PatternByte(i)) FAIL() << "byte " << i << " before the hole differs";
    for (std::size_t i = hole; i < hole + kPage; ++i)
      if (buffer[i] != 0xEE) FAIL() << "byte " << i << " of the hole was written";
  }
}

}  // namespace
