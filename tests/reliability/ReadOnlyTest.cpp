// The read-only guarantee. Reads never change the target: the memory regions read 1,000 times
// hash the same before and after, and a file read 1,000 times is never opened for writing
// (inotify reports no write-close, modification or attribute change). The source check
// scripts/check-read-only fires on planted writes.

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "SourceSettings.h"
#include "model/Acquisition.h"
#include "model/Settings.h"

using namespace model;

namespace fs = std::filesystem;
using namespace support;

namespace {

// The child computes the hash when it gets the "hash" command, so the test compares two of its
// replies, taken before the first read and after the last.
TEST(ReadOnly, ThousandReadsLeaveTheTargetMemoryUnchanged) {
  const ChildProgram program("readonly");
  ChildProcess child;
  ASSERT_TRUE(child.Start(program, 0x5C));
  const std::string before = child.Command("hash");
  // Two empty replies would compare equal at the end and prove nothing, so the length is checked
  // first.
  ASSERT_EQ(before.size(), 16u);
  const uint64_t base = child.Address();
  const auto page = static_cast<int32_t>(child.PageSize());
  const uint32_t id = static_cast<uint32_t>(child.Pid());
  std::vector<uint8_t> buffer;
  int ok = 0;
  for (int i = 0; i < 1000; ++i) {
    // Different addresses and sizes over the whole region, by id and by name.
    const uint64_t address = base + static_cast<uint64_t>((i * 977) % (60 * page));
    // Offsets stay below 60 pages and sizes run from 1 byte to 3 pages, so no read reaches past 63
    // pages from the base. With 4096-byte pages, i = 1 reads 7920 bytes at offset 977. A smaller
    // region in the child would make reads fail and break the count of 1000.
    const int32_t size = 1 + (i * 7919) % (3 * page);
    const auto source = i % 2 ? ByName(program.Name(), address) : ById(id, address);
    const ReadOutcome r = ReadSourceBytes(buffer, *source, size);
    ok += r.status == ReadStatus::Ok;
  }
  EXPECT_EQ(ok, 1000);
  EXPECT_EQ(child.Command("hash"), before);
}

TEST(ReadOnly, ThousandReadsNeverOpenTheFileForWriting) {
  const fs::path path = fs::temp_directory_path() / ("quorvel-readonly-" + std::to_string(getpid()) + ".bin");
  // The temporary stream closes at the end of this statement, before the watch exists. Kept open
  // longer, its own write-close would be counted against the reads.
  std::ofstream(path, std::ios::binary) << std::string(8192, 'R');
  // Non-blocking, so that the read in drain fails on an empty queue and ends its loop instead of
  // waiting for the next event.
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(fd, 0);
  // IN_CLOSE_NOWRITE is watched as proof that events arrive at all: without it, a watch that
  // reports nothing would pass as zero writes.
  ASSERT_GE(inotify_add_watch(fd, path.c_str(), IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CLOSE_NOWRITE), 0);

  const auto before = fs::last_write_time(path);
  std::vector<uint8_t> buffer;
  int closesNoWrite = 0, writes = 0;
  // Empties the queue and adds to both counters. One read can return several events of varying
  // length, so the pointer advances by the header plus e->len.
  auto drain = [&] {
    alignas(inotify_event) char events[16384];
    for (ssize_t n; (n = read(fd, events, sizeof events)) > 0;) {
      for (char* p = events; p < events + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        if (e->mask & IN_CLOSE_NOWRITE) ++closesNoWrite;
        if (e->mask & (IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB)) ++writes;
        p += sizeof(inotify_event) + e->len;
      }
    }
  };
  for (int i = 0; i < 1000; ++i) {
    const auto source = File(path.string(), static_cast<uint64_t>(i % 9000));
    ReadSourceBytes(buffer, *source, 1 + i % 4096);
    drain();  // inotify merges an event with an identical unread one: read them one by one
  }
  drain();
  close(fd);
  EXPECT_EQ(writes, 0) << "the file was opened for writing or changed";
  EXPECT_EQ(closesNoWrite, 1000) << "every read opens the file once, read-only";
  EXPECT_EQ(fs::last_write_time(path), before);
  fs::remove(path);
}

// Gives the script's exit status, or -1 when the shell did not exit normally. A script that cannot
// be started yields 126 or 127 from the shell, which matches neither expected value. The root is
// put in single quotes, so it must not contain one.
int RunCheck(const std::string& root) {
  const std::string command = std::string(QUORVEL_SOURCE_DIR) + "/scripts/check-read-only '" + root + "' >/dev/null 2>&1";
  const int rc = std::system(command.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

TEST(ReadOnly, SourceCheckFiresOnPlantedWrites) {
  const fs::path root = fs::temp_directory_path() / ("quorvel-planted-" + std::to_string(getpid()));
  struct Case {
    const char* file;
    const char* code;
    int expected;
  };
  // Expected is the script's exit status. The cases with 0 keep a check that fires on everything
  // from passing. The same write call is accepted in GdbLink.cpp but not in GdbLinkHelper.cpp, so
  // the exception must not match by name prefix.
  const std::vector<Case> cases = {
      {"src/os/linux/Process.cpp", "long n = process_vm_writev(pid, local, 1, remote, 1, 0);", 1},
      {"src/view/CDataView.cpp", "ptrace(PTRACE_POKEDATA, pid, address, word);", 1},
      {"tools/snap/main.cpp", "int fd = open(\"/proc/1/mem\", O_RDWR);", 1},
      {"src/os/linux/File.cpp", "int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);", 1},
      {"src/model/Acquisition.cpp", "FILE* f = fopen(path, \"r+b\");", 1},
      {"src/os/linux/File.cpp", "std::ofstream out(path);", 1},
      {"src/os/linux/File.cpp", "pwrite(fd, buffer, size, position);", 1},
      {"src/os/linux/File.cpp", "int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC); // never O_RDWR", 0},
      {"src/os/linux/Process.cpp", "process_vm_readv(pid, local, 1, remote, 1, 0);", 0},
      {"tools/snap/Output.cpp", "std::ofstream png(path, std::ios::binary);", 0},  // output files are fine
      // The GDB stub's connection writes its requests; no other acquisition file may.
      {"src/os/linux/GdbLink.cpp", "const ssize_t n = write(fd_, p, size);", 0},
      {"src/os/linux/GdbLinkHelper.cpp", "const ssize_t n = write(fd_, p, size);", 1},
      {"src/model/GdbClient.cpp", "const ssize_t n = write(fd_, p, size);", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.code);
    // Each case starts from an empty tree; a write left from the case before would make a
    // following case with 0 fail.
    fs::remove_all(root);
    fs::create_directories((root / c.file).parent_path());
    fs::create_directories(root / "src/gl");
    // The stream is closed, and so flushed, before the script runs. The newline after the code
    // keeps a trailing comment in it from swallowing the closing brace.
    std::ofstream(root / c.file) << "void f() {\n  " << c.code << "\n}\n";
    EXPECT_EQ(RunCheck(root.string()), c.expected);
  }
  fs::remove_all(root);
  EXPECT_EQ(RunCheck(QUORVEL_SOURCE_DIR), 0) << "the tree itself fails the read-only check";
}

}  // namespace
