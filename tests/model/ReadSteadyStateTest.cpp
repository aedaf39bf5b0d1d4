// A steady read by id (the same process, size and address read again, as every auto read does)
// allocates nothing: the open, the map and program checks and the copy split across threads;
// nor does a steady read of a file (its path converted for the system each time, the read split).
// Every global allocation function is replaced by a counting one (AllocationCounter).

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "TempDir.h"
#include "model/Acquisition.h"
#include "model/Settings.h"
#include "model/Utf.h"

using namespace model;

namespace {

TEST(ReadSteadyState, AReadByIdAgainAllocatesNothing) {
  // 32 MiB of this process itself: large enough that the copy is split, and read from an odd
  // offset.
  std::vector<uint8_t> region(std::size_t{32} << 20);
  for (std::size_t i = 0; i < region.size(); ++i) region[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
  ProcessSetting s;
  s.targetKind = 1;
  s.processId = static_cast<uint32_t>(getpid());
  char hex[32];
  std::snprintf(hex, sizeof hex, "%llx",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(region.data())));
  s.addressBase = Utf8ToUtf16(hex);
  s.addressOffset = u"4096*2+1";
  const int32_t size = static_cast<int32_t>(region.size() - 8193);
  std::vector<uint8_t> buffer;
  ASSERT_EQ(ReadSourceBytes(buffer, s, size).status, ReadStatus::Ok);
  ASSERT_EQ(ReadSourceBytes(buffer, s, size).status, ReadStatus::Ok);
  const long before = support::AllocationCount();
  for (int round = 0; round < 5; ++round) ASSERT_EQ(ReadSourceBytes(buffer, s, size).status, ReadStatus::Ok);
  EXPECT_EQ(support::AllocationCount() - before, 0);
  ASSERT_EQ(buffer.size(), std::size_t(size));
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), region.begin() + 8193));
}

TEST(ReadSteadyState, AFileReadAgainAllocatesNothing) {
  // A path far longer than a string holds without the heap, with a character beyond ASCII.
  const support::TempDir dir("steady");
  ASSERT_TRUE(dir.Valid());
  std::vector<uint8_t> bytes(std::size_t{8} << 20);  // large enough to be read in parts
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13 + 5);
  const std::string path = dir.Write("a long file name, \u00e9t\u00e9 2026.bin", bytes).string();
  FileSetting s;
  s.path = Utf8ToUtf16(path);
  s.addressBase = u"10";
  const int32_t size = static_cast<int32_t>(bytes.size() - 16);
  std::vector<uint8_t> buffer;
  ASSERT_EQ(ReadSourceBytes(buffer, s, size).status, ReadStatus::Ok);
  const long before = support::AllocationCount();
  for (int round = 0; round < 5; ++round) ASSERT_EQ(ReadSourceBytes(buffer, s, size).status, ReadStatus::Ok);
  EXPECT_EQ(support::AllocationCount() - before, 0);
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), bytes.begin() + 16));
}

}  // namespace
