// How a large copy is split into parts: how many, where the boundaries fall, and that the parts
// cover the range exactly once, for any source address and size.
#include "base/CopyPlan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <thread>

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr uint64_t kPage = 4096;

TEST(CopyPlan, ThreadsFollowTheSizeTheCoresAndTheCap) {
  const struct {
    std::size_t size;
    unsigned cores;
    unsigned threads;
  } cases[] = {
      {0, 16, 1},                      // nothing to copy
      {1, 16, 1},                      //
      {4 * kMiB - 1, 16, 1},           // below two threads' worth, splitting gains nothing
      {4 * kMiB, 16, 2},               // 2 MiB a thread
      {6 * kMiB - 1, 16, 2},           //
      {6 * kMiB, 16, 3},               //
      {4 * kMiB, 1, 1},                // one core: no split
      {4 * kMiB, 0, 1},                // an unknown core count counts as one
      {64 * kMiB, 5, 5},               // no more threads than cores
      {24 * kMiB, 64, 12},             // at most 12
      {std::size_t{1} << 40, 64, 12},  //
      {std::numeric_limits<std::size_t>::max(), 16, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes on " << c.cores << " cores");
    const base::CopyPlan plan = base::PlanCopy(0x10000000, c.size, c.cores);
    EXPECT_EQ(plan.threads, c.threads);
    EXPECT_EQ(plan.parts, c.threads == 1 ? 1 : c.threads * 2);
    EXPECT_EQ(plan.bounds[0], 0u);
    EXPECT_EQ(plan.bounds[plan.parts], c.size);
  }
}

// Every boundary between two parts lies on a page of the source, the parts follow each other
// without gap or overlap, and each is within a page of an even share; at aligned and unaligned
// addresses, and at ones where address + size wraps past 2^64.
TEST(CopyPlan, PartsCoverTheRangeOnceWithBoundariesOnSourcePages) {
  const uint64_t addresses[] = {0,
                                1,
                                kPage - 1,
                                kPage,
                                0x10000000 + 100,
                                0x7fffdeadb123,
                                std::numeric_limits<uint64_t>::max() - 5 * kMiB + 17,
                                std::numeric_limits<uint64_t>::max()};
  const std::size_t sizes[] = {4 * kMiB, 4 * kMiB + 1, 24 * kMiB + kPage - 1, (std::size_t{1} << 30) + 3,
                               std::numeric_limits<std::size_t>::max() / 3};
  for (const uint64_t address : addresses) {
    for (const std::size_t size : sizes) {
      for (const unsigned cores : {2u, 7u, 12u, 64u}) {
        SCOPED_TRACE(testing::Message() << std::hex << "address 0x" << address << " size 0x" << size
                                        << std::dec << " cores " << cores);
        const base::CopyPlan plan = base::PlanCopy(address, size, cores);
        ASSERT_GT(plan.parts, 1u);
        ASSERT_LE(plan.parts, base::kCopyPartsMaximum);
        EXPECT_EQ(plan.bounds[0], 0u);
        EXPECT_EQ(plan.bounds[plan.parts], size);
        const std::size_t even = size / plan.parts;
        for (unsigned i = 1; i < plan.parts; ++i) {
          EXPECT_EQ((address + plan.bounds[i]) % kPage, 0u) << "boundary " << i;
          EXPECT_LT(plan.bounds[i - 1], plan.bounds[i]) << "part " << i - 1 << " is empty or overlaps";
          EXPECT_LE(plan.bounds[i], even * i) << "boundary " << i;
          EXPECT_GT(plan.bounds[i] + kPage, even * i) << "boundary " << i;
        }
      }
    }
  }
}

// A copy too small to split is one part of the whole range, wherever it lies.
TEST(CopyPlan, SmallCopiesAreOnePart) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, kPage, kPage + 1, 4 * kMiB - 1}) {
    const base::CopyPlan plan = base::PlanCopy(kPage - 3, size, 16);
    EXPECT_EQ(plan.threads, 1u) << size;
    ASSERT_EQ(plan.parts, 1u) << size;
    EXPECT_EQ(plan.bounds[0], 0u);
    EXPECT_EQ(plan.bounds[1], size);
  }
}

TEST(CopyPlan, WithoutACoreCountItPlansForThisProcessor) {
  const unsigned cores = std::thread::hardware_concurrency();
  for (const std::size_t size : {kMiB, 8 * kMiB, 64 * kMiB}) {
    const base::CopyPlan mine = base::PlanCopy(12345, size);
    const base::CopyPlan expected = base::PlanCopy(12345, size, cores);
    EXPECT_EQ(mine.threads, expected.threads) << size;
    EXPECT_EQ(mine.parts, expected.parts) << size;
    EXPECT_EQ(mine.bounds, expected.bounds) << size;
  }
}

}  // namespace
