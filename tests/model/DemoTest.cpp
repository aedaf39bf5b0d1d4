// quorvel-demo as the tests and users rely on it: live data that changes, a static pattern that
// does not, and clean ends.
#include <gtest/gtest.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <chrono>
#include <thread>
#include <vector>

#include "DemoLayout.h"
#include "DemoProcess.h"
#include "TempDir.h"
#include "os/Process.h"

using namespace support;

namespace {

class Demo : public testing::Test {
 protected:
  static std::vector<uint8_t> Read(const DemoProcess& demo, std::size_t offset, std::size_t size) {
    std::vector<uint8_t> bytes(size);
    const os::ProcessHandle h = os::OpenProcess(demo.Id());
    const os::Error e = os::ReadProcessMemory(h, demo.Base() + offset, bytes.data(), size);
    if (e == os::Error::PermissionDenied) return {};
    EXPECT_EQ(e, os::Error::None);
    return bytes;
  }

  // Reads until the bytes differ from `before`: the demo's first frame follows its table only
  // after the animation's tables are built, which on a loaded machine takes a while.
  static bool ChangesFrom(const DemoProcess& demo, std::size_t offset, const std::vector<uint8_t>& before) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Read(demo, offset, before.size()) == before) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  support::TempDir dir_{"demo-test"};
};

TEST_F(Demo, LiveDataChangesAndTheStaticPatternDoesNot) {
  DemoProcess live(dir_.Path(), "qv-live", false);
  DemoProcess still(dir_.Path(), "qv-still", true);
  ASSERT_TRUE(live.Started());
  ASSERT_TRUE(still.Started());
  for (const std::size_t offset :
       {demo::kTextOffset, demo::kPictureOffset, demo::kU16Offset, demo::kWaveOffset}) {
    SCOPED_TRACE(offset);
    const auto liveBefore = Read(live, offset, 256), stillBefore = Read(still, offset, 256);
    if (liveBefore.empty()) GTEST_SKIP() << "this system does not allow reading another process";
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // several frames
    EXPECT_TRUE(ChangesFrom(live, offset, liveBefore));
    EXPECT_EQ(Read(still, offset, 256), stillBefore);
  }
  const auto alpha = Read(live, demo::kPictureOffset, demo::kPictureBytes);
  for (std::size_t i = 3; i < alpha.size(); i += 4) ASSERT_EQ(alpha[i], 255) << i;  // opaque picture
}

TEST_F(Demo, EndsCleanlyOnSignalsAndAfterItsSeconds) {
#ifdef _WIN32
  // Windows has no signals to send; a timed run still ends by itself with status 0.
  DemoProcess timed(dir_.Path(), "qv-timed", true, "0.2");
  ASSERT_TRUE(timed.Started());
  EXPECT_EQ(timed.Stop(0), 0);
#else
  for (const int signal : {SIGTERM, SIGINT}) {
    DemoProcess demo(dir_.Path(), "qv-signal", false);
    ASSERT_TRUE(demo.Started());
    const int status = demo.Stop(signal);
    EXPECT_TRUE(WIFEXITED(status)) << signal;
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  DemoProcess timed(dir_.Path(), "qv-timed", true, "0.2");
  ASSERT_TRUE(timed.Started());
  const int status = timed.Stop(0);  // waits for it to end by itself
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

}  // namespace
