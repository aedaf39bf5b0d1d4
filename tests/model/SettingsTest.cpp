#include "model/Settings.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "model/Vocabulary.h"

using namespace model;

namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

DataSetting1D OneD(int32_t type, const char16_t* count) {
  DataSetting1D s;
  s.elementType = type;
  s.count = count;
  return s;
}

TEST(ReadSize, OneDIsCountTimesElementSize) {
  const struct {
    int32_t type;
    const char16_t* count;
    int32_t size;
  } rows[] = {
      {4, u"", 0},               // a new view's record
      {9, u"10", 80},
      {4, u"2.9", 8},            // truncation
      {4, u"-3", -12},           // no absolute value: nothing is read
      {4, u"foo", 0},
      {10, u"10", 0},            // code outside the table
      {-1, u"10", 0},
      {4, u"268435456", 1073741824},
      {4, u"536870912", 0},      // 2^31 bytes: does not fit
      {4, u"-536870912", kMin},  // exactly -2^31 fits (and reads nothing)
      {9, u"2^31-1", 0},         // 2^31 - 1 doubles
      {0, u"2^31-1", 2147483647},
      {0, u"2^31", 0},           // the count itself is out of range
      {0, u"1e10", 0},
      {1, u"0/0", 0},            // NaN
      {1, u"1/0", 0},            // infinity
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "type " << r.type << " count " << std::u16string_view(r.count).size());
    EXPECT_EQ(OneD(r.type, r.count).ReadSize(), r.size);
  }
}

struct TwoDRow {
  const char16_t* width;
  const char16_t* height;
  int32_t format;
  const char16_t* pixelStride;  // nullptr: not enabled
  const char16_t* lineStride;   // nullptr: not enabled
  int32_t addressedLine;
  int32_t size;
  int64_t shift;
};

DataSetting2D TwoD(const TwoDRow& r) {
  DataSetting2D s;
  s.width = r.width;
  s.height = r.height;
  s.colorFormat = r.format;
  s.pixelStrideEnabled = r.pixelStride != nullptr;
  if (r.pixelStride) s.pixelStride = r.pixelStride;
  s.lineStrideEnabled = r.lineStride != nullptr;
  if (r.lineStride) s.lineStride = r.lineStride;
  s.addressedLine = r.addressedLine;
  return s;
}

TEST(ReadSize, TwoDIsLinesTimesLineLengthAndShiftFollowsTheAddressedLine) {
  const TwoDRow rows[] = {
      {u"-4", u"3", 2, nullptr, nullptr, 0, 48, 0},            // absolute values
      {u"10", u"2", 5, nullptr, nullptr, 0, 4, 0},             // "1": whole bytes per line
      {u"16", u"2", 5, nullptr, nullptr, 0, 4, 0},
      {u"10", u"2", 1, u"4", nullptr, 0, 80, 0},               // pixel stride replaces 3 bytes
      {u"7", u"4", 2, nullptr, u"-64", 0, 256, -192},           // negative stride, first line named
      {u"7", u"4", 2, nullptr, u"-64", 1, 256, 0},             // ... last line named: block start
      {u"7", u"4", 2, nullptr, u"64", 1, 256, -192},           // positive stride, last line named
      {u"7", u"4", 2, nullptr, u"64", 0, 256, 0},
      {u"10", u"3", 2, nullptr, nullptr, 1, 120, -80},         // packed lines, last line named
      {u"10", u"0", 2, nullptr, u"-64", 0, 0, 0},              // no lines
      {u"", u"3", 2, nullptr, nullptr, 0, 0, 0},               // empty width
      {u"10", u"", 2, nullptr, nullptr, 0, 0, 0},
      {u"10", u"2", 1, u"-4", nullptr, 0, -80, 0},             // negative pixel stride: read nothing
      {u"10", u"2", 12, nullptr, nullptr, 0, 0, 0},            // format outside the table
      {u"65536", u"65536", 2, nullptr, nullptr, 0, 0, 0},      // 2^34 bytes
      {u"1", u"2147483647", 2, nullptr, nullptr, 0, 0, 0},
      {u"1", u"1", 2, nullptr, u"0/0", 0, 0, 0},               // NaN stride
      {u"1e10", u"1", 2, nullptr, nullptr, 0, 0, 0},
      {u"1e10", u"2", 2, nullptr, u"8", 0, 16, 0},             // width unused with a line stride
      {u"2147483647", u"2147483647", 2, u"2147483647", nullptr, 1, 0, 0},  // shift beyond 2^63
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "format " << r.format << " expected size " << r.size);
    const DataSetting2D s = TwoD(r);
    EXPECT_EQ(s.ReadSize(), r.size);
    EXPECT_EQ(s.ReadStartShift(), r.shift);
  }
}

TEST(ReadSize, TextIsTheByteCount) {
  const struct {
    const char16_t* count;
    int32_t size;
  } rows[] = {{u"16*4", 64}, {u"", 0}, {u"-5", -5}, {u"2.5", 2}, {u"1e10", 0}, {u"0/0", 0}, {u"2^31-1", 2147483647}};
  for (const auto& r : rows) {
    DataSettingTEXT s;
    s.byteCount = r.count;
    EXPECT_EQ(s.ReadSize(), r.size);
    EXPECT_EQ(s.ReadStartShift(), 0);
  }
}

TEST(Settings, RecordsStartWithTheirDefaultsAndDispatchByType) {
  const ProcessSetting p;
  EXPECT_TRUE(p.addressBase.Empty());
  EXPECT_TRUE(p.addressOffset.Empty());
  EXPECT_EQ(p.offsetMultiplier, 1);
  EXPECT_EQ(p.targetKind, 0);
  EXPECT_TRUE(p.processName.Empty());
  EXPECT_EQ(p.processId, 0u);

  const auto one = std::make_shared<DataSetting1D>();
  EXPECT_EQ(one->elementType, 4);
  EXPECT_TRUE(one->viewAuto);
  EXPECT_EQ(one->ReadSize(), 0);

  const DataSettingPtr data = one;
  EXPECT_NE(dynamic_cast<const DataSetting1D*>(data.get()), nullptr);
  EXPECT_EQ(dynamic_cast<const DataSetting2D*>(data.get()), nullptr);
  const SourceSettingPtr source = std::make_shared<FileSetting>();
  EXPECT_NE(dynamic_cast<const FileSetting*>(source.get()), nullptr);
  EXPECT_EQ(dynamic_cast<const ProcessSetting*>(source.get()), nullptr);
}

TEST(Settings, TextFieldsCutLongTextOnCopyIn) {
  const std::u16string longText(3000, u'7');
  ExpressionText e = longText;
  EXPECT_EQ(e.Length(), 1023u);
  EXPECT_EQ(e.View(), std::u16string_view(longText).substr(0, 1023));
  EXPECT_EQ(e.CStr()[1023], u'\0');
  PathText p = std::u16string(2000, u'a');
  EXPECT_EQ(p.Length(), 1023u);
  ExpressionText cut = std::u16string_view(u"12\0 34", 6);  // a zero ends the text
  EXPECT_EQ(cut.View(), u"12");

  // 1023 nines evaluate (a huge count) and give no read size rather than a wrapped one.
  DataSettingTEXT s;
  s.byteCount = std::u16string(2000, u'9');
  EXPECT_EQ(s.ReadSize(), 0);
}

}  // namespace
