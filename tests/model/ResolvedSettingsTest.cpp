// The resolved numbers of each kind: what reads, what decodes, and which field stops either.
#include "model/ResolvedSettings.h"

#include <gtest/gtest.h>

#include "model/Vocabulary.h"

using namespace model;

namespace {

// One 2D setting with the numbers expected from it. Reading and drawing have separate faults
// because a block can be readable and still have no drawable layout.
struct TwoDRow {
  const char* what;
  int32_t format;
  const char16_t* width;
  const char16_t* height;
  const char16_t* pixelStride;  // nullptr: not enabled
  const char16_t* lineStride;   // nullptr: not enabled
  int32_t addressedLine;
  int32_t readSize;
  // Bytes from the addressed line to the start of the block: zero when that line lies lowest in
  // memory, otherwise negative.
  int64_t startShift;
  SettingField readFault;
  SettingField drawFault;
  uint64_t blockBytes;  // when drawFault is None
};

// Builds the setting from a row. A null stride clears the enabled flag and leaves the stride text
// at its default, so "not enabled" stays distinct from an enabled stride of "0", which is a fault.
DataSetting2D Make(const TwoDRow& row) {
  DataSetting2D s;
  s.colorFormat = row.format;
  s.width = row.width;
  s.height = row.height;
  s.pixelStrideEnabled = row.pixelStride != nullptr;
  if (row.pixelStride) s.pixelStride = row.pixelStride;
  s.lineStrideEnabled = row.lineStride != nullptr;
  if (row.lineStride) s.lineStride = row.lineStride;
  s.addressedLine = row.addressedLine;
  return s;
}

// The setting stores its format as a plain integer, so the names are cast here and a row can also
// carry a code such as 12 that names no format.
constexpr int32_t kU8 = static_cast<int32_t>(ColorFormat::U8);
constexpr int32_t kU16 = static_cast<int32_t>(ColorFormat::U16);
constexpr int32_t kBgra = static_cast<int32_t>(ColorFormat::B8G8R8A8);
constexpr int32_t kBit1 = static_cast<int32_t>(ColorFormat::Bit1);
constexpr SettingField kNone = SettingField::None;

TEST(Resolve, TwoDReadAndDecodeAgree) {
  // Lines are rounded up to whole bytes: 10 one-bit pixels take 2 bytes, so 2 lines take 4. With 3
  // lines and a stride of 8, naming the last line puts the block start (3 - 1) * 8 = 16 bytes
  // earlier; a stride of -8 with the first line named gives the same shift. The last row needs
  // 65536 * 65536 * 4 = 2^34 bytes, too many for the 32-bit read size but still held in the 64-bit
  // blockBytes.
  const TwoDRow rows[] = {
      {"packed U8", kU8, u"10", u"5", nullptr, nullptr, 0, 50, 0, kNone, kNone, 50},
      {"negative width reads, does not draw", kBgra, u"-4", u"3", nullptr, nullptr, 0, 48, 0, kNone,
       SettingField::Width, 0},
      {"one bit, whole bytes a line", kBit1, u"10", u"2", nullptr, nullptr, 0, 4, 0, kNone, kNone, 4},
      {"last line, positive stride", kU8, u"4", u"3", nullptr, u"8", 1, 24, -16, kNone, kNone, 24},
      {"first line, negative stride", kU8, u"4", u"3", nullptr, u"-8", 0, 24, -16, kNone, kNone, 24},
      {"stride shorter than the line", kU8, u"4", u"3", nullptr, u"2", 0, 6, 0, kNone,
       SettingField::LineStride, 0},
      {"line stride whatever the width", kU8, u"nonsense", u"4", nullptr, u"-64", 0, 256, -192, kNone,
       SettingField::Width, 0},
      {"pixel stride below the pixel", kU16, u"2", u"2", u"1", nullptr, 0, 4, 0, kNone,
       SettingField::PixelStride, 0},
      {"negative pixel stride", kU8, u"2", u"2", u"-1", nullptr, 0, -4, 0, SettingField::PixelStride,
       SettingField::PixelStride, 0},
      {"zero width", kU8, u"0", u"2", nullptr, nullptr, 0, 0, 0, SettingField::Width, SettingField::Width, 0},
      {"zero height", kU8, u"2", u"", nullptr, nullptr, 0, 0, 0, SettingField::Height, SettingField::Height,
       0},
      {"zero line stride", kU8, u"2", u"2", nullptr, u"0", 0, 0, 0, SettingField::LineStride,
       SettingField::LineStride, 0},
      {"unknown format", 12, u"2", u"2", nullptr, nullptr, 0, 0, 0, SettingField::ColorFormat,
       SettingField::ColorFormat, 0},
      {"too large", kBgra, u"65536", u"65536", nullptr, nullptr, 0, 0, 0, SettingField::Size, kNone,
       uint64_t{1} << 34},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const DataSetting2D s = Make(row);
    const Resolved2D r = Resolve(s);
    EXPECT_EQ(r.readSize, row.readSize);
    // The setting computes its own size and shift too, and both must match the resolved record, or
    // a read would cover a different block from the one described.
    EXPECT_EQ(r.readSize, s.ReadSize());
    EXPECT_EQ(r.startShift, row.startShift);
    EXPECT_EQ(r.startShift, s.ReadStartShift());
    EXPECT_EQ(r.readFault, row.readFault);
    EXPECT_EQ(r.drawFault, row.drawFault);
    // Rows with a draw fault carry 0 as a filler, so their block size is not compared.
    if (row.drawFault == kNone) {
      EXPECT_EQ(r.blockBytes, row.blockBytes);
    }
  }
}

TEST(Resolve, OneDAndTextCountsAndFaults) {
  DataSetting1D d;
  d.elementType = static_cast<int32_t>(ElementType::Double);
  d.count = u"10";
  d.viewAuto = false;
  d.viewMin = u"-1";
  d.viewMax = u"2*3";
  Resolved1D r = Resolve(d);
  EXPECT_EQ(r.readSize, 80);
  EXPECT_EQ(r.samples, 10u);
  EXPECT_EQ(r.viewMin, -1.0);
  EXPECT_EQ(r.viewMax, 6.0);
  EXPECT_EQ(r.readFault, kNone);
  d.count = u"-3";
  r = Resolve(d);
  EXPECT_EQ(r.readSize, -24);
  // -24 taken as unsigned is 4294967272, which gives 536870909 samples of 8 bytes.
  EXPECT_EQ(r.samples, static_cast<uint32_t>(-24) / 8u);  // the graph takes the size as unsigned
  EXPECT_EQ(r.readFault, SettingField::Count);
  // The count itself fits 32 bits, but 2^30 * 8 = 2^33 bytes does not, so the fault is the size
  // and not the count.
  d.count = u"2^30";
  EXPECT_EQ(Resolve(d).readFault, SettingField::Size);
  // The count is still 2^30, so this also shows that an unknown element type is reported ahead of
  // the size.
  d.elementType = 10;
  EXPECT_EQ(Resolve(d).readFault, SettingField::ElementType);

  DataSettingTEXT t;
  t.byteCount = u"16*4";
  EXPECT_EQ(Resolve(t).readSize, 64);
  EXPECT_EQ(Resolve(t).cells, 64u);
  // The text evaluates to NaN, which has no integer value: the size falls to 0 and the fault names
  // the field.
  t.byteCount = u"sqrt(-1)";
  EXPECT_EQ(Resolve(t).readSize, 0);
  EXPECT_FALSE(Resolve(t).byteCount.inRange);
  EXPECT_EQ(Resolve(t).readFault, SettingField::ByteCount);
}

}  // namespace

// The range mode reaches the resolved record only where the format uses a range, with its
// percentiles clamped to 0..100 and in order; the graph's finite mode is 0 or 1.
TEST(Resolve, RangeFromTheDataAndFiniteGraphRange) {
  struct Case {
    int32_t format, mode;
    double low, high;
    int32_t resolvedMode;
    double resolvedLow, resolvedHigh;
  } cases[] = {
      {3, kRangeFiniteMinMax, 0, 100, kRangeFiniteMinMax, 0, 100},
      {7, kRangePercentiles, 1, 99, kRangePercentiles, 1, 99},
      {7, kRangePercentiles, 99, 1, kRangePercentiles, 1, 99},
      {11, kRangePercentiles, -5, 250, kRangePercentiles, 0, 100},
      {3, 9, 1, 99, kRangeGiven, 1, 99},                     // an unknown mode takes the range as given
      {2, kRangeFiniteMinMax, 0, 100, kRangeGiven, 0, 100},  // B8G8R8A8 uses no range
      {5, kRangePercentiles, 1, 99, kRangeGiven, 0, 100},    // nor does "1"
  };
  for (const Case& c : cases) {
    // Format and mode packed into one number: 309 is format 3 with mode 9.
    SCOPED_TRACE(c.format * 100 + c.mode);
    DataSetting2D s;
    s.width = u"4";
    s.height = u"4";
    s.colorFormat = c.format;
    s.minimum = u"3";
    s.maximum = u"5";
    s.rangeMode = c.mode;
    s.lowPercent = c.low;
    s.highPercent = c.high;
    const Resolved2D r = Resolve(s);
    EXPECT_EQ(r.rangeMode, c.resolvedMode);
    // Without a range only the mode is compared, so the percentiles listed for formats 2 and 5
    // play no part.
    if (r.usesRange) {
      EXPECT_EQ(r.lowPercent, c.resolvedLow);
      EXPECT_EQ(r.highPercent, c.resolvedHigh);
      EXPECT_EQ(r.minimum, 3);  // the typed range stays evaluated beside the mode
    }
  }
  DataSetting1D graph;
  graph.count = u"4";
  // Only 1 stays 1. Since 7 gives 0, the mode is neither clamped nor tested for nonzero. The first
  // pair is spelled out because bare braces alone give the list no element type to deduce.
  for (const auto& [mode, resolved] : {std::pair{0, 0}, {1, 1}, {7, 0}, {-1, 0}}) {
    graph.viewAutoMode = mode;
    EXPECT_EQ(Resolve(graph).viewAutoMode, resolved) << mode;
  }
}
