// Steady state allocates nothing: repeated decodings of the same or a smaller size and repeated
// plots and grids reuse the offscreen image. Every global allocation function is replaced by a
// counting one (AllocationCounter).

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AllocationCounter.h"
#include "RenderTestSupport.h"
#include "model/Expression.h"
#include "render/DataRange.h"
#include "render/DecodeImage.h"
#include "render/HexText.h"
#include "render/OffscreenImage.h"
#include "render/PlotGraph.h"

using namespace model;
using namespace render;

namespace {

// The expression parser (shared, owned by the data model) may allocate while it parses a text;
// this is what the evaluations of one round cost on their own, in the same order.
long ParserAllocationsOfOneRound() {
  const long before = support::AllocationCount();
  for (const char16_t* text : {u"320", u"240", u"0", u"65535", u"100", u"30", u"4000", u"256"})
    Evaluate(text);
  return support::AllocationCount() - before;
}

TEST(SteadyState, RepeatedDecodingsPlotsAndGridsAllocateNothing) {
  OffscreenImage image(640, 480);
  const std::vector<uint8_t> big(320 * 240 * 2, 0x5A), small(100 * 30 * 2, 0x33);
  const DataSetting2D decodeBig = rt::Setting2D{"320", "240", 7, "", "", "0", "65535"}.Make();
  const DataSetting2D decodeSmall = rt::Setting2D{"100", "30", 0}.Make();
  std::vector<double> values;
  const std::vector<uint8_t> raw(4000 * 4, 0x41);
  const DataSetting1D plot = rt::Setting1D(8, "4000");
  ConvertValues(values, plot, raw.data(), raw.size());
  std::array<GlyphSet::Glyph, 256> cells;
  for (auto& g : cells) g = {12, 10, std::vector<uint8_t>(12 * 10 * 4, 0xFF)};
  const GlyphSet glyphs(cells);
  DataSettingTEXT text;
  text.byteCount = rt::U16("256");
  const std::vector<uint8_t> textBytes(256, 0xAB);

  const PixelRect client{0, 0, 600, 400};
  // One warm-up round: the expression parser may build its caches on first use.
  ASSERT_TRUE(DecodeImage(image, big.data(), big.size(), decodeBig));
  ASSERT_TRUE(PlotGraph(image, values, plot, client, client));
  ASSERT_TRUE(DrawHexText(image, glyphs, textBytes, text));

  const uint8_t* bits = image.Bits();
  ParserAllocationsOfOneRound();
  const long parser = ParserAllocationsOfOneRound();
  support::ResetLargestRequest();
  const long before = support::AllocationCount();
  for (int round = 0; round < 5; ++round) {
    ASSERT_TRUE(DecodeImage(image, big.data(), big.size(), decodeBig));
    ASSERT_TRUE(DecodeImage(image, small.data(), small.size(), decodeSmall));
    ConvertValues(values, plot, raw.data(), raw.size());
    ASSERT_TRUE(PlotGraph(image, values, plot, client, client));
    ASSERT_TRUE(DrawHexText(image, glyphs, textBytes, text));
  }
  // Nothing but the parser's own work: no image, no value list, no drawer state.
  EXPECT_EQ(support::AllocationCount() - before, 5 * parser);
  EXPECT_LT(support::LargestRequestSinceReset(), 4096u);
  EXPECT_EQ(image.Bits(), bits);
  EXPECT_EQ(image.Width(), 640);

  // A larger decoding does allocate: the counter sees the image's block.
  const std::vector<uint8_t> larger(700 * 10, 1);
  ASSERT_TRUE(DecodeImage(image, larger.data(), larger.size(), rt::Setting2D{"700", "10", 6}.Make()));
  EXPECT_GT(support::AllocationCount() - before, 0);
}

// Decodings large enough to be split across the conversion threads (16 MiB of output and more):
// once the threads run and the tables are made, every further one allocates nothing.
TEST(SteadyState, LargeDecodingsOnSeveralThreadsAllocateNothing) {
  OffscreenImage image(2048, 2100);
  const std::vector<uint8_t> bytes(std::size_t{2048} * 2100 * 8, 0x6B);
  std::vector<DataSetting2D> settings;
  std::vector<std::size_t> sizes;
  for (int32_t format = 0; format < 12; ++format) {
    const int bits[] = {16, 24, 32, 32, 64, 1, 8, 16, 32, 8, 16, 32};
    settings.push_back(rt::Setting2D{"2048", "2100", format, "", "", "0", "255"}.Make());
    sizes.push_back(std::size_t{2048} * 2100 * bits[format] / 8);
  }
  const auto round = [&] {
    for (std::size_t i = 0; i < settings.size(); ++i)
      if (!DecodeImage(image, bytes.data(), sizes[i], settings[i])) return false;
    return true;
  };
  ASSERT_TRUE(round());
  const auto parserRound = [] {
    const long before = support::AllocationCount();
    for (int i = 0; i < 12; ++i)
      for (const char16_t* text : {u"2048", u"2100", u"0", u"255"}) Evaluate(text);
    return support::AllocationCount() - before;
  };
  parserRound();
  const long parser = parserRound();
  const long before = support::AllocationCount();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(round());
  EXPECT_EQ(support::AllocationCount() - before, 3 * parser);
}

}  // namespace

// The percentile histogram is kept from read to read: a steady percentile range allocates nothing.
TEST(SteadyState, RepeatedPercentileRangesAllocateNothing) {
  std::vector<float> values(320 * 240);
  for (std::size_t i = 0; i < values.size(); ++i)
    values[i] = i % 101 == 0 ? NAN : std::sin(0.001f * i) * 1e4f;
  const ScalarBlock block{
      ElementType::Float, reinterpret_cast<const uint8_t*>(values.data()), 320, 240, 320 * 4, 4};
  std::vector<uint32_t> bins;
  const DataRange first = PercentileRange(block, 1, 99, bins);  // makes the bins
  const long before = support::AllocationCount();
  for (int round = 0; round < 5; ++round) {
    const DataRange again = PercentileRange(block, 1, 99, bins);
    EXPECT_EQ(again.minimum, first.minimum);
    EXPECT_EQ(again.maximum, first.maximum);
  }
  EXPECT_EQ(support::AllocationCount() - before, 0);
}
