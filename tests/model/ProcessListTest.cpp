// The process list and executable names, against real child processes.
#include "os/ProcessList.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "DemoProcess.h"
#include "TempDir.h"
#include "model/Acquisition.h"
#include "os/Process.h"

using namespace model;

using namespace support;

namespace {

// Each test gets its own temporary directory, and the demo program runs from there under a name
// the test picks. The demo is a local of the test body, so it is destroyed before this fixture's
// directory is.
class ProcessList : public testing::Test {
 protected:
  support::TempDir dir_{"plist"};
};

TEST_F(ProcessList, ListsProcessesInAscendingIdOrderWithTheirFileNames) {
  const std::string name = "Qv List " + std::to_string(getpid());  // a blank inside the name
  DemoProcess demo(dir_.Path(), name);
  ASSERT_TRUE(demo.Started());
  const auto entries = os::ListProcesses();
  EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.id < b.id; }));
  const auto found = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.id == demo.Id(); });
  // The iterator is dereferenced next, so a missing entry has to end the test here.
  ASSERT_NE(found, entries.end());
  EXPECT_EQ(found->executableName, name);
  const auto self = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.id == uint32_t(getpid()); });
  ASSERT_NE(self, entries.end());
  EXPECT_EQ(self->executableName, ProgramFileName("test_model_acquisition"));
}

TEST_F(ProcessList, ARemovedExecutableKeepsItsName) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows keeps a running program's file from being removed";
#endif
  const std::string name = "qv-removed-" + std::to_string(getpid());
  DemoProcess demo(dir_.Path(), name);
  ASSERT_TRUE(demo.Started());
  std::filesystem::remove(demo.Executable());
  EXPECT_EQ(os::ExecutableName(demo.Id()), name);  // without the " (deleted)" mark
  // The name holds only ASCII letters, digits and hyphens, so widening it char by char gives
  // correct UTF-16.
  const os::ProcessHandle h = FindProcessByName(std::u16string(name.begin(), name.end()));
  ASSERT_TRUE(h.Valid());
  EXPECT_EQ(h.Id(), demo.Id());
}

TEST_F(ProcessList, AnEndedProcessIsNoLongerListedNorOpened) {
  DemoProcess demo(dir_.Path(), "qv-ended-" + std::to_string(getpid()));
  ASSERT_TRUE(demo.Started());
  const uint32_t id = demo.Id();
  demo.Stop();
  EXPECT_FALSE(os::ExecutableName(id).has_value());
  // Starts as None, so the NotFound expected below can only have been set by OpenProcess.
  os::Error error = os::Error::None;
  EXPECT_FALSE(os::OpenProcess(id, &error).Valid());
  EXPECT_EQ(error, os::Error::NotFound);
}

TEST_F(ProcessList, AHandleOutlivingItsProcessCopiesNothing) {
  DemoProcess demo(dir_.Path(), "qv-outlived-" + std::to_string(getpid()));
  ASSERT_TRUE(demo.Started());
  os::ProcessHandle h = os::OpenProcess(demo.Id());
  ASSERT_TRUE(h.Valid());
  uint8_t byte = 0;
  // The demo's byte at offset 1 holds 1. This read shows that the handle and address work while
  // the process lives, so the later failure comes from its end.
  EXPECT_EQ(os::ReadProcessMemory(h, demo.Base() + 1, &byte, 1), os::Error::None);
  EXPECT_EQ(byte, 1);
  demo.Stop();
  // A value other than the 1 read before, so a copy that still happened, or a cleared buffer,
  // would show.
  byte = 0x55;
  EXPECT_EQ(os::ReadProcessMemory(h, demo.Base() + 1, &byte, 1), os::Error::NotFound);
  EXPECT_EQ(byte, 0x55);
}

#ifdef _WIN32
TEST_F(ProcessList, AnOpenedProcessGrantsOnlyWhatAReadNeeds) {
  DemoProcess demo(dir_.Path(), "qv-rights-" + std::to_string(getpid()));
  ASSERT_TRUE(demo.Started());
  const os::ProcessHandle h = os::OpenProcess(demo.Id());
  ASSERT_TRUE(h.Valid());
  const HANDLE native = reinterpret_cast<HANDLE>(h.Native());
  uint8_t byte = 0x55;
  SIZE_T done = 0;
  // The demo holds 0 at this address and the write offers 0x55, so a write that got through would
  // show in the last check.
  EXPECT_FALSE(WriteProcessMemory(native, reinterpret_cast<void*>(demo.Base()), &byte, 1, &done));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(TerminateProcess(native, 3));
  // Reading through the same handle also shows that the refused TerminateProcess left the demo
  // running.
  EXPECT_EQ(os::ReadProcessMemory(h, demo.Base(), &byte, 1), os::Error::None);
  EXPECT_EQ(byte, 0);  // the demo's first byte, unchanged
}
#endif

}  // namespace
