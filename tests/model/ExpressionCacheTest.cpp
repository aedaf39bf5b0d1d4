// The values kept for texts evaluated again: the same value as a first evaluation (errors,
// NaN, the non-ASCII rule), a text with a peek read again every time, and no allocation once a
// view's fields have been evaluated. Every global allocation function is replaced by a counting
// one (AllocationCounter).

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "TempDir.h"
#include "model/Expression.h"
#include "model/ExpressionSource.h"
#include "model/Settings.h"
#include "model/Utf.h"

using namespace model;

namespace {

// Evaluates enough other texts to push every kept value out.
void Flush() {
  for (int i = 0; i < 40; ++i) Evaluate(Utf8ToUtf16("1000+" + std::to_string(i)));
}

TEST(ExpressionCache, AgainGivesTheSameBitsAsTheFirstTime) {
  const std::u16string texts[] = {
      u"42",
      u"2.5e-1",
      u"1/3",
      u"-1/0",
      u"0/0",
      u"sqrt(-1)",
      u"-(0/0)",
      u"",
      u"  ",
      u"1+",
      u"foo",
      u"sin()",
      u"2\u00e9",
      u"1\u00e92:3",
      u"\U0001F600",
      std::u16string(u"7\0+x", 4),
      std::u16string(u"7\0+y", 4),
      u"if(1<2, _pi, 3)",
      u"1 xor 0",
      u"\"text\"",
      std::u16string(30000, u'1'),
      std::u16string(97, u'2'),
      u"u8",
      u"1+sym",  // the bare names are errors; they are never kept
  };
  std::vector<uint64_t> first;
  for (const auto& t : texts) {
    Flush();
    first.push_back(std::bit_cast<uint64_t>(Evaluate(t)));
  }
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < std::size(texts); ++i)
      EXPECT_EQ(std::bit_cast<uint64_t>(Evaluate(texts[i])), first[i]) << "text " << i << " round " << round;
  }
  EXPECT_EQ(Evaluate(std::u16string(u"7\0+x", 4)), 7);
  EXPECT_EQ(Evaluate(u"1+"), 0);
  EXPECT_TRUE(std::isnan(Evaluate(u"0/0")));
}

TEST(ExpressionCache, APeekReadsItsSourceEveryTime) {
  const support::TempDir dir("cache");
  const std::string path = (dir.Path() / "byte.bin").string();
  FileSetting source;
  source.path = Utf8ToUtf16(path);
  for (const int byte : {7, 9, 200, 7}) {
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.put(static_cast<char>(byte));
    }
    const ExpressionSourceScope scope(&source);
    EXPECT_EQ(Evaluate(u"u8(0)"), byte);
    EXPECT_EQ(Evaluate(u"u8(0) * 2 + 1"), byte * 2 + 1);
  }
  // Outside every scope a peek is NaN, also right after it read a value.
  EXPECT_TRUE(std::isnan(Evaluate(u"u8(0)")));
}

TEST(ExpressionCache, TheFieldsOfAViewEvaluatedAgainAllocateNothing) {
  const char16_t* fields[] = {u"4096", u"4096", u"0", u"4096*4", u"0x0", u"1920/2", u"255", u"1e3", u"1+"};
  for (const char16_t* f : fields) Evaluate(f);
  const long before = support::AllocationCount();
  double sum = 0;
  for (int round = 0; round < 100; ++round)
    for (const char16_t* f : fields) sum += Evaluate(f);
  EXPECT_EQ(support::AllocationCount() - before, 0);
  EXPECT_EQ(sum, 100 * (4096 + 4096 + 4096 * 4 + 960 + 255 + 1000));
}

}  // namespace
