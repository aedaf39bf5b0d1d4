// Which process a read reaches, against real child processes: a target that replaces its program
// (exec) after it was opened is no longer the one opened, and a read by name passes over a
// match whose memory it may not read for the next one that it may.

#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "SourceSettings.h"
#include "model/Acquisition.h"
#include "os/Process.h"

using namespace model;

using namespace support;

namespace {

constexpr unsigned kMarkerA = 0xA1;
constexpr unsigned kMarkerB = 0xB2;

bool AllBytes(const std::vector<uint8_t>& b, uint8_t value) {
  for (const uint8_t x : b)
    if (x != value) return false;
  return !b.empty();
}

// The copy reaches bytes either way, so only the comparison of the program before and after can
// tell that they belong to a program other than the one opened.
TEST(ProcessIdentity, AProcessThatExecsIsNotTheOneOpened) {
  int aslr = 2;
  std::ifstream("/proc/sys/kernel/randomize_va_space") >> aslr;
  const ChildProgram program("exec");
  const ChildProgram other("exec-other");
  struct Case {
    const char* what;
    std::string path;  // what the target runs next; empty: itself again
  } cases[] = {{"another program", other.Path()}, {"the same program again", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.path.empty() && aslr == 0) continue;  // only where exec places the program anew
    ChildProcess child;
    ASSERT_TRUE(child.Start(program, kMarkerA));
    const uint64_t address = child.Address();
    std::vector<uint8_t> page(child.PageSize());
    os::ProcessHandle opened = os::OpenProcess(static_cast<uint32_t>(child.Pid()));
    ASSERT_TRUE(opened.Valid());
    ASSERT_EQ(os::ReadProcessMemory(opened, address, page.data(), page.size()), os::Error::None);
    ASSERT_TRUE(AllBytes(page, kMarkerA));

    ASSERT_TRUE(child.Exec(kMarkerB, c.path));
    ASSERT_EQ(child.Address(), address) << "the new program did not map its region where the old one had it";
    std::fill(page.begin(), page.end(), 0x5A);
    std::size_t copied = 99;
    EXPECT_EQ(os::ReadProcessMemory(opened, address, page.data(), page.size(), &copied), os::Error::NotFound);
    EXPECT_EQ(copied, 0u);
    EXPECT_EQ(os::CheckRangeReadable(opened, address, page.size()),
              os::Error::None);  // the map does not tell
    // Opened anew, it is the new program and reads as such.
    std::vector<uint8_t> buffer;
    const ReadOutcome fresh = ReadSourceBytes(buffer, *ById(static_cast<uint32_t>(child.Pid()), address),
                                              static_cast<int32_t>(page.size()));
    EXPECT_EQ(fresh.status, ReadStatus::Ok);
    EXPECT_TRUE(AllBytes(buffer, kMarkerB));
  }
}

// Runs f in a forked child and returns its exit status (or -1 when it did not exit normally).
int InChild(const std::function<int()>& f) {
  const pid_t pid = fork();
  if (pid == 0) _exit(f());
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Makes the kernel refuse this process's memory copies from the given process ids with EPERM,
// as a ptrace policy (Yama) refuses them while the process's executable can still be looked at.
bool RefuseCopiesFrom(const std::vector<pid_t>& ids) {
  std::vector<sock_filter> program = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_process_vm_readv, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
  };
  for (const pid_t id : ids) {
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(id), 0, 1));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM));
  }
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// What a read by name gives in the child: 0 the second target's bytes, 1 the first's, 2 a
// permission failure, 3 anything else.
int ReadByName(const std::string& name, uint64_t address, std::size_t size) {
  std::vector<uint8_t> buffer;
  const ReadOutcome r = ReadSourceBytes(buffer, *ByName(name, address), static_cast<int32_t>(size));
  if (r.status == ReadStatus::Ok && AllBytes(buffer, kMarkerB)) return 0;
  if (r.status == ReadStatus::Ok && AllBytes(buffer, kMarkerA)) return 1;
  return r.status == ReadStatus::PermissionDenied ? 2 : 3;
}

TEST(ProcessByName, AMatchThatCannotBeReadIsPassedOverForTheNext) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to start a target of another user and to drop to nobody";
  const ChildProgram program("byname");
  // Both run the same program; the first one listed (the lower id) is the one passed over.
  struct Case {
    const char* what;
    int firstUser;  // -1: this test's user
    std::function<int(pid_t first, pid_t second, uint64_t address, std::size_t size)> read;
    int expected;
  };
  const std::vector<Case> cases = {
      // As nobody, root's process is not even listed under its name; nobody's is read.
      {"another user's first match", 0,
       [&](pid_t, pid_t, uint64_t address, std::size_t size) {
         if (setgid(65534) != 0 || setuid(65534) != 0) return 4;
         return ReadByName(program.Name(), address, size);
       },
       0},
      // The name of the first can be read but its memory may not: the next match is read.
      {"a match whose memory is refused", -1,
       [&](pid_t first, pid_t, uint64_t address, std::size_t size) {
         if (!RefuseCopiesFrom({first})) return 4;
         return ReadByName(program.Name(), address, size);
       },
       0},
      // No match may be read: the first is given, so the read says why.
      {"no match may be read", -1,
       [&](pid_t first, pid_t second, uint64_t address, std::size_t size) {
         if (!RefuseCopiesFrom({first, second})) return 4;
         return ReadByName(program.Name(), address, size);
       },
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChildProcess first, second;
    ASSERT_TRUE(first.Start(program, kMarkerA, c.firstUser < 0 ? -1 : c.firstUser));
    ASSERT_TRUE(second.Start(program, kMarkerB, c.firstUser < 0 ? -1 : 65534));
    if (second.Pid() < first.Pid()) continue;  // the process ids wrapped around in between
    ASSERT_EQ(first.Address(), second.Address());
    EXPECT_EQ(InChild([&] { return c.read(first.Pid(), second.Pid(), first.Address(), first.PageSize()); }),
              c.expected);
  }
}

}  // namespace
