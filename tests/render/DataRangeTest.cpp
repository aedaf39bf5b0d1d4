// The grey range taken from an image's own values, and the graph's range from its finite samples.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "RenderTestSupport.h"
#include "model/ResolvedSettings.h"
#include "model/Vocabulary.h"
#include "render/DataRange.h"
#include "render/ImageRendition.h"
#include "render/PlotGraph.h"

using namespace model;
using namespace render;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Raw format codes that the tests hand to Prepare, which passes them on unchanged as the picture's
// colour format; BytesPerPixel takes the same integers.
constexpr int32_t kF32 = 3, kF64 = 4, kB8G8R8A8 = 2, kBit1 = 5, kU8 = 6, kU16 = 7, kS16 = 10;

// Copies the values' memory as it stands, so the bytes are in the host's own byte order, as a
// block read from a process would be.
template <typename T>
std::vector<uint8_t> BytesOf(const std::vector<T>& values) {
  std::vector<uint8_t> bytes(values.size() * sizeof(T));
  // An empty vector may give null data pointers, which memcpy must not receive even for zero
  // bytes.
  if (!bytes.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

// Describes a block without gaps. It only borrows the byte list, which must outlive it, and T has
// to match element, because both steps come from sizeof(T): a float block 2 wide gets a line step
// of 8 and a pixel step of 4.
template <typename T>
ScalarBlock Packed(const std::vector<uint8_t>& bytes, ElementType element, int32_t w, int32_t h) {
  return {element,
          bytes.data(),
          w,
          h,
          static_cast<int64_t>(w) * static_cast<int64_t>(sizeof(T)),
          static_cast<int32_t>(sizeof(T))};
}

// Taking doubles lets whole numbers, fractions, kNaN and kInf stand in one list; the cast to float
// keeps NaN and the infinities.
std::vector<float> Floats(std::initializer_list<double> values) {
  std::vector<float> out;
  for (double v : values) out.push_back(static_cast<float>(v));
  return out;
}

// The nearest-rank percentile of the finite values, by sorting.
double NearestRank(std::vector<double> finite, double percent) {
  // The list is taken by value, so sorting leaves the caller's order alone. It must not be empty,
  // since the last line reads an element in any case.
  std::sort(finite.begin(), finite.end());
  const auto n = static_cast<double>(finite.size());
  // Ranks count from 1, and the floor of 1 makes 0 percent the smallest value. With 5 values, 40
  // percent gives ceil(2.0) = 2, so index 1.
  const double rank = std::max(1.0, std::ceil(percent * n / 100.0));
  return finite[static_cast<std::size_t>(rank) - 1];
}

// The case with NaN in front matters because each ordered comparison with NaN is false: a scan
// that took its first element as the starting minimum would keep NaN to the end.
TEST(DataRange, FiniteMinimumAndMaximumIgnoreNaNAndInfinities) {
  struct Case {
    const char* name;
    std::vector<float> values;
    DataRange::State state;
    double minimum, maximum;
    uint64_t nonFinite;
  } cases[] = {
      {"plain", Floats({3, -2, 7, 0.5}), DataRange::State::Spread, -2, 7, 0},
      {"NaN first", Floats({kNaN, 3, -2, 7}), DataRange::State::Spread, -2, 7, 1},
      {"infinities", Floats({kInf, 3, -kInf, 7}), DataRange::State::Spread, 3, 7, 2},
      {"constant", Floats({2.5, 2.5, 2.5, 2.5}), DataRange::State::Constant, 2.5, 2.5, 0},
      {"constant among NaN", Floats({kNaN, 2.5, kInf, 2.5}), DataRange::State::Constant, 2.5, 2.5, 2},
      {"all NaN", Floats({kNaN, kNaN, kNaN, kNaN}), DataRange::State::NoFinite, 0, 0, 4},
      {"all infinite", Floats({kInf, -kInf, kInf, kNaN}), DataRange::State::NoFinite, 0, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = BytesOf(c.values);
    // The percentiles 0 and 100 must give the same answer as the plain minimum and maximum,
    // including the state and both counts.
    for (const DataRange& r : {FiniteRange(Packed<float>(bytes, ElementType::Float, 2, 2)),
                               PercentileRange(Packed<float>(bytes, ElementType::Float, 2, 2), 0, 100)}) {
      EXPECT_EQ(r.state, c.state);
      EXPECT_EQ(r.minimum, c.minimum);
      EXPECT_EQ(r.maximum, c.maximum);
      EXPECT_EQ(r.nonFinite, c.nonFinite);
      // Every case has four values, so the finite and the ignored ones must add up to 4.
      EXPECT_EQ(r.finite, 4 - c.nonFinite);
    }
  }
}

TEST(DataRange, StridesAndSignedTypesReadOnlyTheImagesElements) {
  // Two lines of two S16 pixels, 4 bytes apart, 6 bytes between lines; the gaps hold extremes
  // that must not count.
  std::vector<int16_t> words = {-300, 32767, 5, 32767, -32768, -32768, 12, 32767, -40, 32767, 0, 0};
  std::vector<uint8_t> bytes = BytesOf(words);
  // Line step 12 and pixel step 4 are in bytes, so the elements read are words 0 and 2 (-300, 5),
  // then words 6 and 8 (12, -40). Reading a gap would bring in 32767 or -32768.
  ScalarBlock block{ElementType::Short, bytes.data(), 2, 2, 12, 4};
  DataRange r = FiniteRange(block);
  EXPECT_EQ(r.minimum, -300);
  EXPECT_EQ(r.maximum, 12);
  // The same lines read bottom-up: a negative line step from the last line.
  block.first = bytes.data() + 12;
  // Starting at word 6 and stepping back 12 bytes reaches word 0, so the same four elements are
  // read in the other line order.
  block.lineStep = -12;
  r = FiniteRange(block);
  EXPECT_EQ(r.minimum, -300);
  EXPECT_EQ(r.maximum, 12);
  // A block without data or without width has to be answered as holding no finite values, not
  // read.
  EXPECT_EQ(FiniteRange(ScalarBlock{ElementType::Short, nullptr, 2, 2, 12, 4}).state,
            DataRange::State::NoFinite);
  EXPECT_EQ(FiniteRange(ScalarBlock{ElementType::Short, bytes.data(), 0, 2, 12, 4}).finite, 0u);
}

// With the values 1 to 100 each value equals its own rank, so the expected results are the ranks:
// 49.5 percent gives ceil(49.5) = 50, 50.5 gives 51, and 0.001 rounds up to rank 1.
TEST(DataRange, PercentilesOfSmallIntegersAreExact) {
  std::vector<uint8_t> values;
  for (int v = 100; v >= 1; --v) values.push_back(static_cast<uint8_t>(v));  // 1..100, reversed
  struct Case {
    double low, high;
    double minimum, maximum;
  } cases[] = {
      {0, 100, 1, 100}, {1, 99, 1, 99}, {10, 90, 10, 90}, {49.5, 50.5, 50, 51}, {0.001, 99.999, 1, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.low);
    const DataRange r =
        PercentileRange(Packed<uint8_t>(values, ElementType::UnsignedChar, 10, 10), c.low, c.high);
    EXPECT_EQ(r.state, DataRange::State::Spread);
    EXPECT_EQ(r.minimum, c.minimum);
    EXPECT_EQ(r.maximum, c.maximum);
  }
  // A band that holds both percentiles is constant: no spread to divide by.
  std::vector<uint16_t> band(100, 700);
  // Only the two ends differ from 700, so ranks 5 and 95 both fall on 700. The state must follow
  // these two results and not the image's full span of 3 to 60000.
  band[0] = 3;
  band[99] = 60000;
  const std::vector<uint8_t> bytes = BytesOf(band);
  const DataRange r = PercentileRange(Packed<uint16_t>(bytes, ElementType::UnsignedShort, 100, 1), 5, 95);
  EXPECT_EQ(r.state, DataRange::State::Constant);
  EXPECT_EQ(r.minimum, 700);
  EXPECT_EQ(r.maximum, 700);
}

TEST(DataRange, FloatPercentilesLieWithinOneBinOfTheNearestRank) {
  // The seed is fixed, but the standard leaves the distribution's algorithm to the library, so the
  // samples may differ between libraries. The expected values are therefore computed from the
  // samples themselves.
  std::mt19937 random(26);
  std::lognormal_distribution<double> spread(0.0, 2.0);
  std::vector<float> values(257 * 129);
  std::vector<double> finite;
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = static_cast<float>(spread(random));
    if (i % 97 == 0) values[i] = static_cast<float>(kNaN);
    // Runs after the NaN line and wins where both apply, as at index 0, which ends as minus
    // infinity. Odd multiples of 389 become plus infinity, even ones minus infinity.
    if (i % 389 == 0) values[i] = static_cast<float>(i % 2 ? kInf : -kInf);
    if (std::isfinite(values[i])) finite.push_back(values[i]);
  }
  const std::vector<uint8_t> bytes = BytesOf(values);
  const double lo = *std::min_element(finite.begin(), finite.end());
  const double hi = *std::max_element(finite.begin(), finite.end());
  // The width of one histogram bin over the finite span, which is the largest error allowed below.
  const double bin = (hi - lo) / kRangeHistogramBins;
  // The narrow pairs are the hard ones: 50 and 50.0001 ask for ranks that are the same or next to
  // each other, and 0 and 0.001 both mean the smallest value.
  for (const auto& [low, high] :
       {std::pair{0.0, 100.0}, {1.0, 99.0}, {2.5, 97.5}, {50.0, 50.0001}, {0.0, 0.001}}) {
    SCOPED_TRACE(low);
    const DataRange r = PercentileRange(Packed<float>(bytes, ElementType::Float, 257, 129), low, high);
    EXPECT_EQ(r.finite, finite.size());
    EXPECT_EQ(r.nonFinite, values.size() - finite.size());
    const double expectLow = NearestRank(finite, low);
    const double expectHigh = NearestRank(finite, high);
    // The error may only widen the range: the minimum lies at or up to one bin below the exact
    // percentile, the maximum at or up to one bin above. The factor 1.001 leaves room for
    // rounding.
    EXPECT_LE(r.minimum, expectLow);
    EXPECT_GE(r.minimum, expectLow - bin * 1.001);
    EXPECT_GE(r.maximum, expectHigh);
    EXPECT_LE(r.maximum, expectHigh + bin * 1.001);
    // At 0 and 100 percent a bin edge is not good enough; the result must be the exact extreme.
    if (low == 0.0) {
      EXPECT_EQ(r.minimum, lo);
    }
    if (high == 100.0) {
      EXPECT_EQ(r.maximum, hi);
    }
  }
}

TEST(DataRange, ExtremeDoublesAndBadPercentilesStayUsable) {
  // The span from the lowest to the highest double overflows to infinity when subtracted directly,
  // so a bin width taken from that difference would be useless.
  const std::vector<double> values = {-std::numeric_limits<double>::max(), 0.0, 1.0,
                                      std::numeric_limits<double>::max()};
  const std::vector<uint8_t> bytes = BytesOf(values);
  const ScalarBlock block = Packed<double>(bytes, ElementType::Double, 4, 1);
  DataRange r = PercentileRange(block, 0, 100);
  EXPECT_EQ(r.minimum, values[0]);
  EXPECT_EQ(r.maximum, values[3]);
  r = PercentileRange(block, 40, 60);  // ranks 2 and 3: 0 and 1, in bins of 2^1017
  EXPECT_TRUE(std::isfinite(r.minimum) && std::isfinite(r.maximum));
  EXPECT_LE(r.minimum, 0.0);
  EXPECT_GE(r.maximum, 1.0);
  // Out of order and out of 0..100: clamped and ordered, never a crash.
  r = PercentileRange(block, 250, -7);
  EXPECT_EQ(r.minimum, values[0]);
  EXPECT_EQ(r.maximum, values[3]);
  r = PercentileRange(block, kNaN, kNaN);
  EXPECT_EQ(r.minimum, values[0]);
  EXPECT_EQ(r.maximum, values[3]);
}

// An empty string means the pair is accepted. This check is stricter than PercentileRange, which
// still gives a usable range for the pairs refused here; equal percentiles are refused too.
TEST(DataRange, PercentilesAreRefusedOutOfOrderOrOutOfRange) {
  EXPECT_STREQ(PercentilesFault(1, 99), "");
  EXPECT_STREQ(PercentilesFault(0, 100), "");
  EXPECT_STRNE(PercentilesFault(50, 50), "");
  EXPECT_STRNE(PercentilesFault(60, 40), "");
  EXPECT_STRNE(PercentilesFault(-1, 50), "");
  EXPECT_STRNE(PercentilesFault(1, 100.5), "");
  EXPECT_STRNE(PercentilesFault(kNaN, 50), "");
}

TEST(DataRange, WordsNameTheRangeAndTheValuesIgnored) {
  // One range is altered step by step, so each expectation also depends on the fields set before
  // it. The count goes from 12 to 1 to cover the singular "value".
  DataRange r;
  r.state = DataRange::State::Spread;
  r.minimum = 0.5;
  r.maximum = 3;
  EXPECT_EQ(DataRangeWords(r), "grey range 0.5 to 3 from the data");
  r.nonFinite = 12;
  EXPECT_EQ(DataRangeWords(r), "grey range 0.5 to 3 from the data, 12 NaN or infinite values ignored");
  r.state = DataRange::State::Constant;
  r.maximum = 0.5;
  r.nonFinite = 1;
  EXPECT_EQ(DataRangeWords(r), "constant image at 0.5, 1 NaN or infinite value ignored");
  r.state = DataRange::State::NoFinite;
  EXPECT_EQ(DataRangeWords(r), "no finite values, 1 NaN or infinite value ignored");
}

// The image rendition takes its range from the bytes it decodes.
struct Decoded {
  PrepareResult prepared;
  std::vector<uint8_t> greys;
  std::optional<DataRange> range;
};

Decoded Prepare(const std::vector<uint8_t>& bytes, int32_t format, int32_t w, int32_t h, int32_t mode,
                double low = 0, double high = 100, const char* minimum = "0", const char* maximum = "1") {
  ImageRendition rendition;
  DataSetting2D s =
      rt::Setting2D(std::to_string(w), std::to_string(h), format, "", "", minimum, maximum).Make();
  s.rangeMode = mode;
  s.lowPercent = low;
  s.highPercent = high;
  Decoded d;
  d.prepared = rendition.Prepare(bytes, s);
  // On any other status the greys stay empty and the range unset, so callers check the status or
  // the range first.
  if (d.prepared.status != PrepareResult::Status::Ready) return d;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const gl::Pixel4 p = rt::PixelAt(*rendition.DecodedImage(), x, y);
      uint8_t grey = 0;
      std::memcpy(&grey, &p, 1);  // blue, which a grey pixel shares with green and red
      d.greys.push_back(grey);
    }
  d.range = rendition.UsedRange();
  return d;
}

TEST(DataRange, ImageGreysFollowTheRangeFromTheData) {
  const std::vector<uint8_t> bytes = BytesOf(Floats({0, 1, 2, kNaN, 4, kInf, -kInf, 3}));
  // The minimum and maximum texts keep their defaults 0 and 1 here. If they were used, the value 1
  // would come out as 255, not as the 64 that 1 / 4 * 255 + 0.5 truncates to.
  const Decoded d = Prepare(bytes, kF32, 4, 2, kRangeFiniteMinMax);
  ASSERT_EQ(d.prepared.status, PrepareResult::Status::Ready);
  ASSERT_TRUE(d.range);
  EXPECT_EQ(d.range->minimum, 0);
  EXPECT_EQ(d.range->maximum, 4);
  EXPECT_EQ(d.range->nonFinite, 3u);
  // trunc((v - 0) / 4 * 255 + 0.5); NaN 0, +inf 255, -inf 0.
  EXPECT_EQ(d.greys, (std::vector<uint8_t>{0, 64, 128, 0, 255, 255, 0, 191}));
  // The record's own range gives the described picture, and no range from the data.
  const Decoded given = Prepare(bytes, kF32, 4, 2, kRangeGiven, 0, 100, "0", "2");
  EXPECT_FALSE(given.range);
  EXPECT_EQ(given.greys, (std::vector<uint8_t>{0, 128, 255, 0, 255, 255, 0, 255}));
  // Percentiles of the finite values 0, 1, 2, 3, 4: ranks 2 and 4.
  const Decoded band = Prepare(bytes, kF32, 4, 2, kRangePercentiles, 40, 80);
  ASSERT_TRUE(band.range);
  // The finite span is 4, so the tolerance is one bin. The value 4 lies above the band and is
  // white, the value 0 lies below it and is black.
  EXPECT_NEAR(band.range->minimum, 1, 4.0 / kRangeHistogramBins);
  EXPECT_NEAR(band.range->maximum, 3, 4.0 / kRangeHistogramBins);
  EXPECT_EQ(band.greys[0], 0);
  EXPECT_EQ(band.greys[4], 255);
}

TEST(DataRange, ConstantAndAllNaNImagesAreBlack) {
  for (const auto& [name, values, state] :
       {std::tuple{"constant", Floats({7, 7, 7, 7}), DataRange::State::Constant},
        std::tuple{"constant and NaN", Floats({7, kNaN, 7, kInf}), DataRange::State::Constant},
        std::tuple{"all NaN", Floats({kNaN, kNaN, kNaN, kNaN}), DataRange::State::NoFinite},
        std::tuple{"infinities", Floats({kInf, -kInf, kInf, kNaN}), DataRange::State::NoFinite}}) {
    SCOPED_TRACE(name);
    for (int32_t mode : {kRangeFiniteMinMax, kRangePercentiles}) {
      // Without a spread even plus infinity must come out black, although it is 255 in an image
      // whose values differ.
      const Decoded d = Prepare(BytesOf(values), kF32, 2, 2, mode, 1, 99);
      ASSERT_TRUE(d.range);
      EXPECT_EQ(d.range->state, state);
      EXPECT_EQ(d.greys, (std::vector<uint8_t>{0, 0, 0, 0}));
    }
  }
  const gl::ValueRange flat = ConversionRange(DataRange{DataRange::State::Constant, 7, 7, 4, 0});
  // The inverse of 7 - 7 would divide by zero; an inverse span of 0 takes its place.
  EXPECT_EQ(flat.inverseSpan, 0.0);
}

TEST(DataRange, OnlyScalarFormatsOtherThanOneBitTakeARangeFromTheData) {
  // Sixteen equal bytes make all elements equal at each element size, so every scalar format must
  // report a constant image. As F64 the pattern is still a finite number.
  const std::vector<uint8_t> bytes(16, 0x80);
  for (int32_t format : {kB8G8R8A8, kBit1}) {
    // Both shapes use exactly the 16 bytes: 2 x 2 pixels of 4 bytes, or two lines of 64 one-bit
    // pixels.
    const Decoded d = Prepare(bytes, format, format == kBit1 ? 64 : 2, 2, kRangeFiniteMinMax);
    EXPECT_EQ(d.prepared.status, PrepareResult::Status::Ready);
    EXPECT_FALSE(d.range);
  }
  for (int32_t format : {kU8, kU16, kS16, kF64}) {
    const int32_t size = BytesPerPixel(format);
    // Half of the 16 bytes go to each of two lines: 8 pixels for U8, 4 for U16 and S16, 1 for F64.
    const Decoded d = Prepare(bytes, format, 16 / size / 2, 2, kRangeFiniteMinMax);
    ASSERT_TRUE(d.range) << format;
    EXPECT_EQ(d.range->state, DataRange::State::Constant);
  }
}

TEST(GraphRange, FiniteAutomaticRangeIgnoresNaNAndInfinities) {
  const std::vector<double> values = {kNaN, 3, -1, kInf, 5, -kInf};
  const ValueBounds described = AutoRange(values, values.size());
  EXPECT_TRUE(std::isnan(described.lo));  // the described range: a NaN first spreads nothing
  const ValueBounds finite = FiniteAutoRange(values, values.size());
  EXPECT_EQ(finite.lo, -1);
  EXPECT_EQ(finite.hi, 5);
  // The count limits the scan to NaN and 3, so the -1 behind them must not be seen.
  EXPECT_EQ(FiniteAutoRange(values, 2).lo, 3);
  // Without any finite value both bounds fall back to 0, so no NaN or infinity reaches the caller.
  const ValueBounds none = FiniteAutoRange({kNaN, kInf}, 2);
  EXPECT_EQ(none.lo, 0);
  EXPECT_EQ(none.hi, 0);
  Resolved1D r;
  // View mode 1 makes the overload that takes the resolved settings use the finite range, where
  // the plain one above gave NaN.
  r.viewAutoMode = 1;
  EXPECT_EQ(AutoRange(values, values.size(), r).hi, 5);
}

}  // namespace
