// Acquisition under faults, through the code path the view uses (ReadSourceBytes, then the
// renderer): a target that ends and is replaced by another of the same name while reads keep
// coming, a range whose second page is not mapped, files that change between reads, and paths
// that are not plain files (directory, FIFO, /dev/zero, no read permission).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "SourceSettings.h"
#include "TempDir.h"
#include "model/Acquisition.h"
#include "model/Settings.h"
#include "render/DecodeImage.h"
#include "render/OffscreenImage.h"

using namespace model;
using namespace render;

namespace fs = std::filesystem;
using namespace support;

namespace {

constexpr unsigned kMarkerA = 0xA1;
constexpr unsigned kMarkerB = 0xB2;

bool AllBytes(const std::vector<uint8_t>& b, uint8_t value, std::size_t from = 0, std::size_t to = SIZE_MAX) {
  to = std::min(to, b.size());
  for (std::size_t i = from; i < to; ++i)
    if (b[i] != value) return false;
  return true;
}

// --- The target ends and another of the same name starts -----------------------------------

// What one read saw: the phase when it started, and what it found.
struct Observation {
  bool byName = false;
  bool aGoneBefore = false;  // A was reaped before the read started
  bool bReadyBefore = false; // B had reported ready before the read started
  ReadStatus status = ReadStatus::Ok;
  int marker = -1;           // marker byte the buffer held after an Ok read
  bool bufferKept = true;    // a failed read left the buffer as it was
};

TEST(ProcessRestart, ThousandReadsByNameAndIdAroundKillAndRestart) {
  const ChildProgram program("restart");
  ChildProcess a;
  auto b = std::make_unique<ChildProcess>();
  ASSERT_TRUE(a.Start(program, kMarkerA)) << "cannot start " << program.Path();
  const uint64_t address = a.Address();
  const uint32_t idA = static_cast<uint32_t>(a.Pid());
  const auto byId = ById(idA, address);
  const auto byName = ByName(program.Name(), address);
  const int32_t size = static_cast<int32_t>(a.PageSize());

  // The kill and the restart happen on another thread while reads run here.
  std::atomic<bool> aGone{false}, bReady{false};
  std::mutex m;
  std::condition_variable cv;
  int step = 0;
  bool bStarted = false;
  std::thread controller([&] {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return step >= 1; });
    lock.unlock();
    a.Kill();
    aGone = true;
    lock.lock();
    cv.wait(lock, [&] { return step >= 2; });
    lock.unlock();
    bStarted = b->Start(program, kMarkerB);
    bReady = true;
  });

  std::vector<Observation> seen;
  std::vector<uint8_t> bufferById, bufferByName;
  for (int i = 0; i < 1000; ++i) {
    if (i == 300 || i == 600) {
      std::lock_guard<std::mutex> lock(m);
      step = i == 300 ? 1 : 2;
      cv.notify_all();
    }
    for (bool name : {false, true}) {
      std::vector<uint8_t>& buffer = name ? bufferByName : bufferById;
      Observation o;
      o.byName = name;
      o.aGoneBefore = aGone;
      o.bReadyBefore = bReady;
      const std::vector<uint8_t> before = buffer;
      const ReadOutcome r = ReadSourceBytes(buffer, name ? *byName : *byId, size);
      // A range found unmapped is not read at all: the buffer then stays as it was.
      ASSERT_TRUE(r.wentAhead || r.status == ReadStatus::Unreadable) << ReadStatusText(r.status);
      if (r.wentAhead) {
        ASSERT_EQ(buffer.size(), static_cast<std::size_t>(size));
      }
      o.status = r.status;
      if (r.status == ReadStatus::Ok) {
        o.marker = buffer[0];
        EXPECT_TRUE(AllBytes(buffer, buffer[0])) << "read " << i << " mixed bytes of two pages";
      } else if (!before.empty()) {
        o.bufferKept = buffer == before;
      }
      seen.push_back(o);
    }
  }
  controller.join();
  ASSERT_TRUE(bStarted) << "the second target did not start";
  ASSERT_EQ(b->Address(), address) << "the second target could not map its region where the first had it";
  const bool idReused = static_cast<uint32_t>(b->Pid()) == idA;

  int okA = 0, okB = 0;
  for (std::size_t k = 0; k < seen.size(); ++k) {
    const Observation& o = seen[k];
    SCOPED_TRACE("read " + std::to_string(k / 2) + (o.byName ? " by name" : " by id"));
    // While the second target starts, a read by name may find it before it has mapped its
    // region: that range is then unreadable, which is a correct outcome too.
    const bool starting = o.byName && o.aGoneBefore && !o.bReadyBefore;
    EXPECT_TRUE(o.status == ReadStatus::Ok || o.status == ReadStatus::ProcessNotFound ||
                (starting && o.status == ReadStatus::Unreadable))
        << "status " << ReadStatusText(o.status);
    if (o.status == ReadStatus::ProcessNotFound) {
      EXPECT_TRUE(o.bufferKept) << "a read that found no process changed the buffer";
    }
    if (o.status == ReadStatus::Ok) {
      EXPECT_TRUE(o.marker == static_cast<int>(kMarkerA) || o.marker == static_cast<int>(kMarkerB));
      okA += o.marker == static_cast<int>(kMarkerA);
      okB += o.marker == static_cast<int>(kMarkerB);
    }
    if (o.aGoneBefore) {
      EXPECT_NE(o.marker, static_cast<int>(kMarkerA)) << "read from the process that had ended";
    }
    if (!o.byName && !idReused) {
      EXPECT_NE(o.marker, static_cast<int>(kMarkerB)) << "a read by id reached another process";
    }
    if (!o.byName && o.aGoneBefore && !idReused) {
      EXPECT_EQ(o.status, ReadStatus::ProcessNotFound);
    }
    if (o.byName && o.bReadyBefore) {
      EXPECT_EQ(o.marker, static_cast<int>(kMarkerB)) << "the restarted target was not found";
    }
  }
  EXPECT_GT(okA, 0);
  EXPECT_GT(okB, 0);
}

// --- First page mapped, second not ----------------------------------------------------------

TEST(PartlyMappedRange, NothingIsReadButTheCopyStepKeepsTheRest) {
  const ChildProgram program("hole");
  ChildProcess child;
  ASSERT_TRUE(child.Start(program, kMarkerA));
  ASSERT_EQ(child.Command("hole"), "ok");
  const auto page = static_cast<int32_t>(child.PageSize());
  const uint32_t id = static_cast<uint32_t>(child.Pid());

  // The view's state before: a full decoded picture of 0x33 bytes.
  std::vector<uint8_t> buffer(2 * page, 0x33);
  DataSetting2D u8;
  u8.colorFormat = 6;  // "U8"
  u8.width.Assign(u"64");
  u8.height.Assign(Widen(std::to_string(2 * page / 64)));
  u8.minimum.Assign(u"0");
  u8.maximum.Assign(u"255");
  OffscreenImage image(100, 200);
  ASSERT_TRUE(DecodeImage(image, buffer.data(), buffer.size(), u8));
  ASSERT_EQ(u8.ReadSize(), 2 * page);

  // Both pages: the map shows the hole, so nothing is copied and the buffer stays as it was;
  // the view keeps its picture.
  ReadOutcome r = ReadSourceBytes(buffer, *ById(id, child.Address()), u8.ReadSize());
  EXPECT_FALSE(r.wentAhead);
  EXPECT_EQ(r.status, ReadStatus::Unreadable);
  ASSERT_EQ(buffer.size(), static_cast<std::size_t>(2 * page));
  EXPECT_TRUE(AllBytes(buffer, 0x33)) << "bytes of a range that is not wholly mapped were copied";
  // The copy step alone goes up to the hole and keeps what the buffer had past it.
  r = ReadProcessBytes(*ById(id, child.Address()), child.Address(), buffer, u8.ReadSize());
  EXPECT_EQ(r.status, ReadStatus::Unreadable);
  EXPECT_TRUE(AllBytes(buffer, 0x33, page)) << "bytes past the unmapped page changed";
  const bool firstCopied = AllBytes(buffer, kMarkerA, 0, page);
  EXPECT_TRUE(firstCopied || AllBytes(buffer, 0x33, 0, page));
  // A picture made from that buffer shows exactly the buffer.
  ASSERT_TRUE(DecodeImage(image, buffer.data(), buffer.size(), u8));
  const uint8_t* top = image.Bits();
  const uint8_t* bottom = image.Bits() + static_cast<std::size_t>(image.Pitch()) * (page / 64);
  EXPECT_EQ(top[0], firstCopied ? kMarkerA : 0x33);
  EXPECT_EQ(bottom[0], 0x33);

  // Only the unmapped page: nothing changes.
  std::vector<uint8_t> one(page, 0x44);
  r = ReadSourceBytes(one, *ById(id, child.Address() + page), page);
  EXPECT_EQ(r.status, ReadStatus::Unreadable);
  EXPECT_TRUE(AllBytes(one, 0x44));

  // The mapped page alone still reads.
  r = ReadSourceBytes(one, *ById(id, child.Address()), page);
  EXPECT_EQ(r.status, ReadStatus::Ok);
  EXPECT_TRUE(AllBytes(one, kMarkerA));
}

// --- Files ---------------------------------------------------------------------------------

class FileFaults : public ::testing::Test {
 protected:
  static void Write(const fs::path& p, std::size_t n, char c) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << std::string(n, c);
  }
  TempDir dir_{"faults"};
};

TEST_F(FileFaults, ShrinksGrowsIsReplacedAndVanishesBetweenReads) {
  const fs::path path = dir_ / "data.bin";
  const auto source = File(path.string());
  std::vector<uint8_t> buffer;
  struct Step {
    const char* what;
    std::function<void()> change;
    ReadStatus status;
    std::size_t newBytes;  // leading bytes expected to hold the new content
    uint8_t newValue;
    uint8_t keptValue;     // what the rest of the buffer keeps
  };
  const std::vector<Step> steps = {
      {"initial 64 bytes", [&] { Write(path, 64, 'A'); }, ReadStatus::Ok, 64, 'A', 'A'},
      {"shrunk to 10", [&] { fs::resize_file(path, 10); }, ReadStatus::ShortRead, 10, 'A', 'A'},
      {"rewritten short", [&] { Write(path, 10, 'B'); }, ReadStatus::ShortRead, 10, 'B', 'A'},
      {"grown to 128", [&] { Write(path, 128, 'C'); }, ReadStatus::Ok, 64, 'C', 'C'},
      {"replaced by rename", [&] { Write(dir_ / "new.bin", 64, 'D'); fs::rename(dir_ / "new.bin", path); },
       ReadStatus::Ok, 64, 'D', 'D'},
      {"emptied", [&] { fs::resize_file(path, 0); }, ReadStatus::ShortRead, 0, 0, 'D'},
      {"removed", [&] { fs::remove(path); }, ReadStatus::FileMissing, 0, 0, 'D'},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    const ReadOutcome r = ReadSourceBytes(buffer, *source, 64);
    EXPECT_TRUE(r.wentAhead);
    EXPECT_EQ(r.status, step.status) << ReadStatusText(r.status);
    ASSERT_EQ(buffer.size(), 64u);
    EXPECT_TRUE(AllBytes(buffer, step.newValue, 0, step.newBytes));
    EXPECT_TRUE(AllBytes(buffer, step.keptValue, step.newBytes));
  }
}

// Runs one read in a forked child and waits for it with a generous watchdog, so that a read
// that blocks fails the test instead of hanging it. Returns the status, or nothing on a hang.
std::optional<ReadStatus> ReadWithWatchdog(const std::string& path, int32_t size, bool asNobody = false) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (asNobody && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(200);
    std::vector<uint8_t> buffer(static_cast<std::size_t>(size), 0x5A);
    const ReadOutcome r = ReadSourceBytes(buffer, *File(path), size);
    // The buffer is kept on every failure.
    if (r.status != ReadStatus::Ok && r.status != ReadStatus::ShortRead && !AllBytes(buffer, 0x5A)) _exit(201);
    if (r.status == ReadStatus::Ok && path == "/dev/zero" && !AllBytes(buffer, 0)) _exit(202);
    _exit(static_cast<int>(r.status));
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) >= 200) {
    ADD_FAILURE() << "reader child for " << path << " ended with " << status;
    return ReadStatus::Unreadable;
  }
  return static_cast<ReadStatus>(WEXITSTATUS(status));
}

TEST_F(FileFaults, PathsThatAreNotPlainFilesNeverBlock) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path secret = dir_ / "secret.bin";
  Write(secret, 64, 'S');
  fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
  const fs::path closed = dir_ / "closed";
  fs::create_directories(closed);
  Write(closed / "inside.bin", 64, 'I');
  fs::permissions(closed, fs::perms::owner_all);
  const bool root = geteuid() == 0;

  struct Case {
    std::string path;
    bool asNobody;
    ReadStatus expected;
  };
  std::vector<Case> cases = {
      {dir_.Path().string(), false, ReadStatus::FileUnreadable},
      {fifo.string(), false, ReadStatus::FileUnreadable},
      {"/dev/zero", false, ReadStatus::Ok},
      {(dir_ / "missing.bin").string(), false, ReadStatus::FileMissing},
  };
  if (root) {
    // Root reads every file; the rights are checked as the unprivileged user "nobody".
    fs::permissions(dir_.Path(), fs::perms::owner_all | fs::perms::others_exec);
    cases.push_back({secret.string(), true, ReadStatus::FileUnreadable});
    cases.push_back({(closed / "inside.bin").string(), true, ReadStatus::FileUnreadable});
  } else {
    fs::permissions(secret, fs::perms::none);
    cases.push_back({secret.string(), false, ReadStatus::FileUnreadable});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::optional<ReadStatus> status = ReadWithWatchdog(c.path, 4096, c.asNobody);
    ASSERT_TRUE(status.has_value()) << "the read blocked";
    EXPECT_EQ(*status, c.expected) << ReadStatusText(*status);
  }
  // A FIFO with a writer that keeps it open and has written is refused all the same.
  const pid_t writer = fork();
  if (writer == 0) {
    const int fd = open(fifo.c_str(), O_WRONLY);
    if (fd >= 0) (void)!write(fd, "data", 4);
    pause();
    _exit(0);
  }
  const std::optional<ReadStatus> status = ReadWithWatchdog(fifo.string(), 16);
  kill(writer, SIGKILL);
  waitpid(writer, nullptr, 0);
  ASSERT_TRUE(status.has_value()) << "the read of a FIFO with a writer blocked";
  EXPECT_EQ(*status, ReadStatus::FileUnreadable);
}

}  // namespace
