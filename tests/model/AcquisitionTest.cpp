// Reads from a real process: a copy of quorvel-demo --static under a unique name.
#include "model/Acquisition.h"
#include "model/SourceName.h"

#include <gtest/gtest.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <vector>

#include "DemoLayout.h"
#include "DemoProcess.h"
#include "TempDir.h"
#include "model/Vocabulary.h"

using namespace model;

using namespace support;

namespace {

std::u16string Wide(std::string_view s) { return std::u16string(s.begin(), s.end()); }

std::u16string Hex(uint64_t v) {
  char text[32];
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(v));
  return Wide(text);
}

std::vector<uint8_t> StaticText(std::size_t n) {
  std::vector<uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = demo::StaticTextByte(static_cast<int>(i));
  return bytes;
}

std::vector<uint8_t> StaticPictureLine(int y) {
  std::vector<uint8_t> bytes;
  for (int x = 0; x < demo::kPictureWidth; ++x) {
    const auto p = demo::StaticPicturePixel(x, y);
    bytes.insert(bytes.end(), {p.b, p.g, p.r, p.a});
  }
  return bytes;
}

class Acquisition : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new support::TempDir("acq");
    // Mixed case, so that lookups in other cases show the comparison folds case.
    name_ = new std::string("QvDemo-" + std::to_string(getpid()));
    demo_ = new DemoProcess(dir_->Path(), *name_);
  }
  static void TearDownTestSuite() {
    delete demo_;
    delete dir_;
    delete name_;
  }
  void SetUp() override {
    ASSERT_TRUE(demo_->Started()) << "could not start " << DemoProcess::BuiltDemo();
    // Where the system forbids reading other processes altogether (Yama ptrace_scope 3, a
    // container's seccomp rules), these tests cannot say anything about the code.
    // Windows lets the same user read their own child: there a refusal is a fault, not a skip.
#ifndef _WIN32
    std::vector<uint8_t> probe;
    if (ReadSourceBytes(probe, ById(demo_->Id(), demo_->Base()), 1).status == ReadStatus::PermissionDenied)
      GTEST_SKIP() << "this system does not allow reading another process (see Permissions in README.md)";
#endif
  }

  static ProcessSetting ById(uint32_t id, uint64_t base, std::u16string offset = u"") {
    ProcessSetting s;
    s.targetKind = 1;
    s.processId = id;
    s.addressBase = Hex(base);
    s.addressOffset = offset;
    return s;
  }
  static ProcessSetting ByName(std::u16string name, uint64_t base, std::u16string offset = u"") {
    ProcessSetting s;
    s.targetKind = 0;
    s.processName = name;
    s.addressBase = Hex(base);
    s.addressOffset = offset;
    return s;
  }

  static support::TempDir* dir_;
  static std::string* name_;
  static DemoProcess* demo_;
};

support::TempDir* Acquisition::dir_ = nullptr;
std::string* Acquisition::name_ = nullptr;
DemoProcess* Acquisition::demo_ = nullptr;

TEST_F(Acquisition, ByNameIgnoresAsciiCase) {
  std::string lower = *name_, upper = *name_;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& name : {*name_, lower, upper}) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> buffer;
    const ReadOutcome r = ReadSourceBytes(buffer, ByName(Wide(name), demo_->Base()), demo::kTextBytes);
    EXPECT_TRUE(r.wentAhead);
    EXPECT_EQ(r.status, ReadStatus::Ok);
    EXPECT_EQ(r.processId, demo_->Id());  // the process found by the name
    EXPECT_EQ(buffer, StaticText(demo::kTextBytes));
  }
}

TEST_F(Acquisition, ByNameNeedsTheWholeFileName) {
  for (const std::string& name : {name_->substr(0, name_->size() - 1), *name_ + ".exe", " " + *name_}) {
    std::vector<uint8_t> buffer{9, 9};
    const ReadOutcome r = ReadSourceBytes(buffer, ByName(Wide(name), demo_->Base()), 4);
    EXPECT_TRUE(r.wentAhead);
    EXPECT_EQ(r.status, ReadStatus::ProcessNotFound) << name;
    EXPECT_EQ(r.processId, 0u);
    EXPECT_EQ(buffer, (std::vector<uint8_t>{9, 9, 0, 0}));
  }
}

TEST_F(Acquisition, ByNameTakesTheLowestIdAmongSeveral) {
  DemoProcess second(dir_->Path(), *name_ + "-twin");
  ASSERT_TRUE(second.Started());
  DemoProcess third(dir_->Path(), *name_ + "-twin");  // same file: same executable name
  ASSERT_TRUE(third.Started());
  uint32_t matches = 0;
  const os::ProcessHandle h = FindProcessByName(Wide(*name_ + "-TWIN"), &matches);
  ASSERT_TRUE(h.Valid());
  EXPECT_EQ(h.Id(), std::min(second.Id(), third.Id()));
  EXPECT_EQ(matches, 2u);
  // A read says how many had the name and which one it read, and so does the name it is shown by.
  std::vector<uint8_t> buffer;
  const ProcessSetting setting = ByName(Wide(*name_ + "-twin"), demo_->Base());
  const ReadOutcome r = ReadSourceBytes(buffer, setting, 4);
  EXPECT_EQ(r.status, ReadStatus::Ok);
  EXPECT_EQ(r.processId, h.Id());
  EXPECT_EQ(r.processMatches, 2u);
  EXPECT_EQ(ReadSourceName(setting, r.processId, r.processMatches),
            *name_ + "-twin (pid " + std::to_string(h.Id()) + "; 2 processes have this name)");
  // One process of the name: the name alone.
  const ReadOutcome one = ReadSourceBytes(buffer, ByName(Wide(*name_), demo_->Base()), 4);
  EXPECT_EQ(one.processMatches, 1u);
  EXPECT_EQ(ReadSourceName(ByName(Wide(*name_), demo_->Base()), one.processId, one.processMatches),
            *name_ + " (pid " + std::to_string(demo_->Id()) + ")");
}

TEST_F(Acquisition, ByIdReadsAtTheAddress) {
  std::vector<uint8_t> buffer;
  // The second line of the picture, with the offset as an expression times a multiplier.
  ProcessSetting s = ById(demo_->Id(), demo_->Base(), u"(4096 + 1024) / 4");
  s.offsetMultiplier = 4;
  const ReadOutcome r = ReadSourceBytes(buffer, s, demo::kPictureWidth * 4);
  EXPECT_EQ(r.status, ReadStatus::Ok);
  EXPECT_EQ(r.address, demo_->Base() + demo::kPictureOffset + 1024);
  EXPECT_EQ(buffer, StaticPictureLine(1));
}

TEST_F(Acquisition, StartShiftMovesTheReadBack) {
  // The address names line 2; a shift of two lines back reads lines 0 to 2.
  std::vector<uint8_t> buffer;
  const ProcessSetting s = ById(demo_->Id(), demo_->Base() + demo::kPictureOffset + 2 * 1024);
  EXPECT_TRUE(ReadSourceBytes(buffer, s, 3 * 1024, -2 * 1024).wentAhead);
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 1024), StaticPictureLine(0));
}

// A shift that moves the start below address 0 names no block: it must not wrap around to the
// top of the address space.
TEST_F(Acquisition, AShiftBelowAddressZeroIsNoAddress) {
  const struct {
    const char16_t* base;
    int64_t shift;
    ReadStatus status;
  } rows[] = {
      {u"100", -0x101, ReadStatus::BadAddress},
      {u"100", -0x100, ReadStatus::Unreadable},  // address 0 itself is an address (not mapped)
      {u"0", std::numeric_limits<int64_t>::min(), ReadStatus::BadAddress},
  };
  for (const auto& row : rows) {
    ProcessSetting s = ById(demo_->Id(), 0);
    s.addressBase.Assign(row.base);
    std::vector<uint8_t> buffer{9};
    const ReadOutcome r = ReadSourceBytes(buffer, s, 2, row.shift);
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.bytesCopied, 0u);
    // An address is looked up in the map before the buffer grows: an unmapped one leaves it.
    const bool looked = row.status == ReadStatus::Unreadable;
    EXPECT_EQ(r.wentAhead, !looked);
    EXPECT_EQ(buffer, looked ? std::vector<uint8_t>({9}) : std::vector<uint8_t>({9, 0}));
  }
}

TEST_F(Acquisition, NoProcessKeepsTheBytesWithZerosWhereTheBufferGrew) {
  uint32_t pidMax = 4194304;
  std::ifstream("/proc/sys/kernel/pid_max") >> pidMax;
  const struct {
    ProcessSetting source;
    ReadStatus status;
  } rows[] = {
      {ById(pidMax + 1, demo_->Base()), ReadStatus::ProcessNotFound},  // no process has this id
      {ById(0, demo_->Base()), ReadStatus::ProcessNotFound},
      {ById(std::numeric_limits<uint32_t>::max(), demo_->Base()), ReadStatus::ProcessNotFound},
      {ByName(u"", demo_->Base()), ReadStatus::EmptyProcessName},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.status));
    std::vector<uint8_t> buffer{1, 2, 3, 4};
    const ReadOutcome r = ReadSourceBytes(buffer, row.source, 32);
    EXPECT_TRUE(r.wentAhead);
    EXPECT_EQ(r.status, row.status);
    std::vector<uint8_t> expected{1, 2, 3, 4};
    expected.resize(32, 0);
    EXPECT_EQ(buffer, expected);
  }
  // A range that is not wholly mapped is not read at all: the buffer does not even grow.
  for (const uint64_t at : {uint64_t{0}, uint64_t{0xFFFFFFFFFFFFFFF0}}) {  // nothing at 0; a range that wraps
    SCOPED_TRACE(at);
    std::vector<uint8_t> buffer{1, 2, 3, 4};
    const ReadOutcome r = ReadSourceBytes(buffer, ById(demo_->Id(), at), 32);
    EXPECT_FALSE(r.wentAhead);
    EXPECT_EQ(r.status, ReadStatus::Unreadable);
    EXPECT_EQ(buffer, (std::vector<uint8_t>{1, 2, 3, 4}));
  }
  ProcessSetting other = ById(demo_->Id(), demo_->Base());
  other.targetKind = 2;
  std::vector<uint8_t> buffer{7};
  EXPECT_EQ(ReadSourceBytes(buffer, other, 2).status, ReadStatus::BadTargetKind);
  EXPECT_EQ(buffer, (std::vector<uint8_t>{7, 0}));
}

TEST_F(Acquisition, ARangeRunningOffTheMappingFailsAndLeavesTheRestAlone) {
  if (demo_->Base() != demo::kPreferredBase) GTEST_SKIP() << "the demo's region is not at its fixed address";
  if (ReadsReservedPages()) GTEST_SKIP() << "Wine reads the reserved pages behind the region as zeros";
  std::vector<uint8_t> buffer(64, 0xAA);
  const ProcessSetting s = ById(demo_->Id(), demo_->Base() + demo::kRegionSize - 16);
  const ReadOutcome r = ReadSourceBytes(buffer, s, 64);
  // Nothing is mapped right behind the demo's fixed region.
  EXPECT_EQ(r.status, ReadStatus::Unreadable);
  for (std::size_t i = 16; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xAA) << i;
}

// Whole-region reads, large enough for the copy to go in chunks, with the buffer at every
// offset within a cache line relative to the source.
TEST_F(Acquisition, LargeReadsCopyEveryByteAndStopAtTheEndOfTheMapping) {
  if (demo_->Base() != demo::kPreferredBase) GTEST_SKIP() << "the demo's region is not at its fixed address";
  std::vector<uint8_t> expected(demo::kRegionSize, 0);
  for (std::size_t i = 0; i < demo::kTextBytes; ++i) expected[demo::kTextOffset + i] = demo::StaticTextByte(int(i));
  for (int y = 0; y < demo::kPictureHeight; ++y) {
    const auto line = StaticPictureLine(y);
    std::copy(line.begin(), line.end(), expected.begin() + demo::kPictureOffset + std::size_t(y) * line.size());
  }
  for (int y = 0; y < demo::kU16Height; ++y)
    for (int x = 0; x < demo::kU16Width; ++x) {
      const uint16_t v = demo::StaticU16(x, y);
      const std::size_t at = demo::kU16Offset + (std::size_t(y) * demo::kU16Width + x) * 2;
      expected[at] = uint8_t(v), expected[at + 1] = uint8_t(v >> 8);
    }
  for (int i = 0; i < demo::kWaveCount; ++i) {
    const float v = demo::StaticWave(i);
    std::memcpy(&expected[demo::kWaveOffset + std::size_t(i) * 4], &v, 4);
  }
  for (const std::size_t shift : {0, 1, 16, 63}) {
    SCOPED_TRACE(shift);
    // The source at base + shift; the comparison starts there too.
    std::vector<uint8_t> buffer;
    const ProcessSetting s = ById(demo_->Id(), demo_->Base() + shift);
    const ReadOutcome whole = ReadSourceBytes(buffer, s, int32_t(demo::kRegionSize - shift));
    ASSERT_EQ(whole.status, ReadStatus::Ok);
    EXPECT_EQ(whole.bytesCopied, demo::kRegionSize - shift);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), expected.begin() + shift));

    if (ReadsReservedPages()) continue;  // Wine reads the reserved pages behind the region as zeros
    const std::size_t beyond = demo::kRegionSize - shift + (200 << 10);
    std::vector<uint8_t> longer(beyond, 0xAA);
    // A read looks at the map first and copies nothing of a range that runs past the mapping.
    const ReadOutcome refused = ReadSourceBytes(longer, s, int32_t(beyond));
    EXPECT_EQ(refused.status, ReadStatus::Unreadable);
    EXPECT_FALSE(refused.wentAhead);
    EXPECT_EQ(refused.bytesCopied, 0u);
    EXPECT_TRUE(std::all_of(longer.begin(), longer.end(), [](uint8_t b) { return b == 0xAA; }));
    // The copy step on its own goes as far as the mapping does.
    const ReadOutcome cut = ReadProcessBytes(s, demo_->Base() + shift, longer, int32_t(beyond));
    EXPECT_EQ(cut.status, ReadStatus::Unreadable);
    EXPECT_EQ(cut.bytesCopied, demo::kRegionSize - shift);  // the copied run ends with the mapping
    EXPECT_TRUE(std::equal(longer.begin(), longer.begin() + (demo::kRegionSize - shift), expected.begin() + shift));
    EXPECT_TRUE(std::all_of(longer.begin() + (demo::kRegionSize - shift), longer.end(), [](uint8_t b) { return b == 0xAA; }));
  }
}

TEST_F(Acquisition, GrowingTheCountWhileTheProcessIsGoneShowsOldBytesThenZeros) {
  DemoProcess gone(dir_->Path(), *name_ + "-gone");
  ASSERT_TRUE(gone.Started());
  DataSetting1D four;
  four.elementType = static_cast<int32_t>(ElementType::Int);
  four.count = u"4";
  std::vector<uint8_t> buffer;
  const ProcessSetting s = ById(gone.Id(), gone.Base());
  ASSERT_EQ(ReadSourceBytes(buffer, s, four.ReadSize()).status, ReadStatus::Ok);
  gone.Stop();

  DataSetting1D eight = four;
  eight.count = u"8";
  const ReadOutcome r = ReadSourceBytes(buffer, s, eight.ReadSize());
  EXPECT_TRUE(r.wentAhead);
  EXPECT_EQ(r.status, ReadStatus::ProcessNotFound);
  std::vector<uint8_t> expected = StaticText(16);
  expected.resize(32, 0);
  EXPECT_EQ(buffer, expected);
}

TEST_F(Acquisition, NothingToReadLeavesTheBufferAsItWas) {
  DataSetting1D huge;
  huge.elementType = static_cast<int32_t>(ElementType::Double);
  huge.count = u"2^31-1";
  for (const int32_t size : {0, -12, std::numeric_limits<int32_t>::min(), huge.ReadSize()}) {
    std::vector<uint8_t> buffer{5, 6};
    const ReadOutcome r = ReadSourceBytes(buffer, ById(demo_->Id(), demo_->Base()), size);
    EXPECT_FALSE(r.wentAhead);
    EXPECT_EQ(r.status, ReadStatus::NothingToRead);
    EXPECT_EQ(buffer, (std::vector<uint8_t>{5, 6}));
  }
}

TEST_F(Acquisition, AnOffsetWithoutAnAddressReadsNothingButGoesAhead) {
  std::vector<uint8_t> buffer{3};
  const ReadOutcome r = ReadSourceBytes(buffer, ById(demo_->Id(), demo_->Base(), u"0/0"), 4);
  EXPECT_TRUE(r.wentAhead);
  EXPECT_EQ(r.status, ReadStatus::BadAddress);
  EXPECT_EQ(buffer, (std::vector<uint8_t>{3, 0, 0, 0}));
}

TEST_F(Acquisition, RereadingTheSameSizeKeepsTheStorage) {
  std::vector<uint8_t> buffer;
  const ProcessSetting s = ById(demo_->Id(), demo_->Base() + demo::kPictureOffset);
  ASSERT_TRUE(ReadSourceBytes(buffer, s, demo::kPictureBytes).wentAhead);
  const uint8_t* storage = buffer.data();
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(ReadSourceBytes(buffer, s, demo::kPictureBytes).wentAhead);
    EXPECT_EQ(buffer.data(), storage);
  }
  EXPECT_EQ(buffer.size(), demo::kPictureBytes);
}

TEST_F(Acquisition, ABufferThatCannotBeAllocatedIsLeftAsItWas) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer ends the program on a failed allocation instead of throwing";
#elif defined(_WIN32)
  GTEST_SKIP() << "needs an address space capped with setrlimit";
#else
  // In a child whose address space is capped just above its present size, so that a 2 GiB
  // buffer cannot be had.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::vector<uint8_t> buffer{1, 2, 3};
    buffer.reserve(3);
    const uint8_t* storage = buffer.data();
    std::size_t vm = 0;
    std::ifstream("/proc/self/statm") >> vm;
    const rlim_t cap = static_cast<rlim_t>(vm) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (256u << 20);
    const rlimit limit{cap, cap};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    // A source that can deliver 2 GiB: only the allocation stands in the way.
    FileSetting zeros;
    zeros.path.Assign(u"/dev/zero");
    const ReadOutcome r = ReadSourceBytes(buffer, zeros, std::numeric_limits<int32_t>::max());
    const bool ok = !r.wentAhead && r.status == ReadStatus::OutOfMemory && buffer == std::vector<uint8_t>{1, 2, 3} &&
                    buffer.data() == storage;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

}  // namespace
