#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "RenderTestSupport.h"
#include "gl/Fill.h"
#include "gl/LineDrawer_Nelson.h"
#include "render/OffscreenImage.h"
#include "render/PlotGraph.h"

using namespace model;
using namespace render;

namespace {

using rt::Bgra;
using rt::PixelAt;

constexpr int32_t kDouble = 9;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

constexpr PixelRect kClient{0, 0, 200, 150};  // plot rectangle (60, 20)-(180, 90)
constexpr PixelRect kPlot{60, 20, 180, 90};
const gl::Pixel4 kBlack = Bgra(0, 0, 0, 255);
const gl::Pixel4 kGrey = Bgra(230, 230, 230, 255);

struct Line {
  double x0, y0, x1, y1;
};
const std::vector<Line> kFrame = {{60, 20, 180, 20}, {60, 90, 180, 90}, {60, 20, 60, 90}, {180, 20, 180, 90}};

std::vector<Line> With(std::vector<Line> lines, const std::vector<Line>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// The expected picture: black, then the given lines drawn straight with the line drawer.
std::vector<uint8_t> Reference(int32_t w, int32_t h, const std::vector<Line>& lines) {
  OffscreenImage image(w, h);
  gl::Fill(image.Buffer(), w, h, kBlack);
  gl::LineDrawer_Nelson<double, gl::Pixel4, gl::AdditiveColorBlender<gl::Pixel4, double>, 513, 128> drawer(&image.Buffer());
  for (const Line& l : lines) drawer.DrawLine(kGrey, l.x0, l.y0, l.x1, l.y1);
  return rt::Snapshot(image);
}

double X(int n, int i) { return 60.0 + 120.0 / n * i; }

struct PlotCase {
  const char* name;
  std::vector<double> values;
  DataSetting1D setting;
  PixelRect repaint;
  std::vector<Line> expected;
};

TEST(PlotGraph, WholePlotsMatchTheirLinesDrawnDirectly) {
  const auto autoN = [](const char* n) { return rt::Setting1D(kDouble, n); };
  const auto manual = [](const char* n, const char* lo, const char* hi) { return rt::Setting1D(kDouble, n, false, lo, hi); };
  const PlotCase cases[] = {
      {"N = 0: frame only", {1, 2, 3}, autoN("0"), kClient, kFrame},
      {"N = 1, 0 in range: frame and zero line",
       {0.5},
       manual("1", "-1", "1"),
       kClient,
       With(kFrame, {{60, 55, 180, 55}})},
      {"N = 1 under auto: the range 0.5 +- 1 holds 0",
       {0.5},
       autoN("1"),
       kClient,
       With(kFrame, {{60, 72.5, 180, 72.5}})},
      {"element type without size: frame only", {1, 2}, rt::Setting1D(12, "2"), kClient, kFrame},
      {"constant under auto: 4 to 6, a line across the middle",
       {5, 5, 5},
       autoN("3"),
       kClient,
       With(kFrame, {{60, 55, 100, 55}, {100, 55, 140, 55}})},
      {"constant under auto, repaint inside the plot: still there",
       {5, 5, 5},
       autoN("3"),
       kPlot,
       With(kFrame, {{60, 55, 100, 55}, {100, 55, 140, 55}})},
      {"all zero, view min = view max = 0: -1 to 1, zero line and data in the middle",
       {0, 0, 0},
       manual("3", "0", "0"),
       kClient,
       With(kFrame, {{60, 55, 180, 55}, {60, 55, 100, 55}, {100, 55, 140, 55}})},
      {"range containing 0: zero line; min to max runs bottom-left to top",
       {-1, 1},
       autoN("2"),
       kClient,
       With(kFrame, {{60, 55, 180, 55}, {60, 90, 120, 20}})},
      {"min > max: upside down",
       {-1, 1},
       manual("2", "1", "-1"),
       kClient,
       With(kFrame, {{60, 55, 180, 55}, {60, 20, 120, 90}})},
      {"NaN first: the range is NaN, nothing but the frame", {kNaN, 1, 2}, autoN("3"), kClient, kFrame},
      {"NaN and infinity break the line; infinite range flattens it",
       {0, 1, kNaN, 2, 3, kInf, 4},
       autoN("7"),
       kClient,
       With(kFrame, {{60, 90, X(7, 7), 90}, {X(7, 0), 90, X(7, 1), 90}, {X(7, 3), 90, X(7, 4), 90}})},
      {"N beyond the value list: only the samples held",
       {0, 2, 1},
       autoN("100"),
       kClient,
       With(kFrame,
            {{60, 90, X(100, 100), 90}, {X(100, 0), 90, X(100, 1), 20}, {X(100, 1), 20, X(100, 2), 55}})},
      {"N below the value list: only the first N",
       {0, 2, 1000},
       autoN("2"),
       kClient,
       With(kFrame, {{60, 90, 180, 90}, {60, 90, 120, 20}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OffscreenImage image(300, 200);
    rt::Paint(image, 1);
    std::vector<double> values = c.values;
    values.shrink_to_fit();  // so that a read past the end lands in the allocator's red zone
    ASSERT_TRUE(PlotGraph(image, values, c.setting, kClient, c.repaint));
    EXPECT_TRUE(rt::Snapshot(image) == Reference(300, 200, c.expected));
  }
}

TEST(PlotGraph, FrameEdgesShowTheLineProfileAndNothingElseChanges) {
  OffscreenImage image(200, 150);
  ASSERT_TRUE(PlotGraph(image, {7.0}, rt::Setting1D(kDouble, "1"), kClient, kClient));
  for (int x = 62; x <= 178; ++x) {
    for (int edge : {20, 90}) {
      EXPECT_EQ(PixelAt(image, x, edge - 1), Bgra(25, 25, 25, 254)) << x << "," << edge;
      EXPECT_EQ(PixelAt(image, x, edge), Bgra(161, 161, 161, 254)) << x << "," << edge;
      EXPECT_EQ(PixelAt(image, x, edge + 1), Bgra(25, 25, 25, 254)) << x << "," << edge;
    }
  }
  // Outside the footprints of the four frame lines every pixel is the background.
  auto inFootprint = [](int x, int y) {
    const bool top = x >= 60 && x <= 181 && y >= 18 && y <= 23;
    const bool bottom = x >= 60 && x <= 181 && y >= 88 && y <= 93;
    const bool left = y >= 20 && y <= 91 && x >= 58 && x <= 63;
    const bool right = y >= 20 && y <= 91 && x >= 178 && x <= 183;
    return top || bottom || left || right;
  };
  for (int y = 0; y < 150; ++y) {
    for (int x = 0; x < 200; ++x) {
      if (!inFootprint(x, y)) {
        ASSERT_EQ(PixelAt(image, x, y), kBlack) << x << "," << y;
      }
    }
  }
}

TEST(PlotGraph, ValuesOutsideAGivenRangeAreCutAtTheClipRectangle) {
  const std::vector<double> values = {0, 3, 0};  // the middle one lies far above the range 0..1
  const auto setting = rt::Setting1D(kDouble, "3", false, "0", "1");
  auto litAbove = [](const OffscreenImage& image, int lastRow) {
    for (int y = 0; y <= lastRow; ++y)
      for (int x = 0; x < image.Width(); ++x)
        if (!(PixelAt(image, x, y) == kBlack)) return true;
    return false;
  };
  OffscreenImage image(200, 150);
  ASSERT_TRUE(PlotGraph(image, values, setting, kClient, kPlot));
  EXPECT_FALSE(litAbove(image, 18));  // cut at the plot's top edge
  ASSERT_TRUE(PlotGraph(image, values, setting, kClient, kClient));
  EXPECT_TRUE(litAbove(image, 17));  // the repaint rectangle lets it reach into the margin
}

// The data are cut at the smallest rectangle holding both the plot rectangle and the repaint
// rectangle: a small repaint rectangle in a margin widens the cut to its side over the whole
// plot width or height, exactly as the rectangle spanning both would.
TEST(PlotGraph, TheCutHoldsThePlotAndTheRepaintRectangle) {
  const std::vector<double> values = {0, 3, 0, -3, 0};  // far above and below the range 0..1
  const auto setting = rt::Setting1D(kDouble, "5", false, "0", "1");
  auto picture = [&](const PixelRect& repaint) {
    OffscreenImage image(200, 150);
    EXPECT_TRUE(PlotGraph(image, values, setting, kClient, repaint));
    return rt::Snapshot(image);
  };
  const auto plotOnly = picture(kPlot);
  const struct {
    const char* name;
    PixelRect repaint, spanning;
    bool widens;  // whether the data reach into the added part
  } cases[] = {
      {"a strip above the plot", {100, 0, 110, 5}, {60, 0, 180, 90}, true},
      {"a corner below and left", {0, 130, 5, 140}, {0, 20, 180, 140}, true},
      {"a strip right of the plot, where no sample lies", {190, 40, 195, 41}, {60, 20, 195, 90}, false},
      {"inside the plot", {100, 40, 110, 50}, kPlot, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = picture(c.repaint);
    EXPECT_TRUE(got == picture(c.spanning));
    EXPECT_EQ(got == plotOnly, !c.widens);
  }
}

TEST(PlotGraph, NothingIsDrawnForAnEmptyListOrALowClient) {
  OffscreenImage image(100, 100);
  rt::Paint(image, 4);
  const auto before = rt::Snapshot(image);
  EXPECT_FALSE(PlotGraph(image, {}, rt::Setting1D(kDouble, "3"), kClient, kClient));
  EXPECT_FALSE(PlotGraph(image, {1, 2}, rt::Setting1D(kDouble, "2"), {0, 0, 200, 61}, kClient));
  EXPECT_TRUE(rt::Snapshot(image) == before);
  EXPECT_TRUE(PlotGraph(image, {1, 2}, rt::Setting1D(kDouble, "2"), {0, 0, 200, 62}, kClient));
}

// Drawing stays inside the image whatever the client (AddressSanitizer reports any write past the
// block; LineFootprintTest checks every line handed to the drawer), and lines whose footprint
// lies inside are still drawn exactly.
TEST(PlotGraph, StaysInsideTheImageForAnyClient) {
  struct Case {
    int32_t w, h;
    PixelRect client;
  } cases[] = {
      {2000, 50, {0, 0, 1920, 1080}},          // image lowered by a 2D decoding
      {300, 200, {0, 0, 50, 150}},              // narrower than 80: right edge left of left edge
      {300, 200, {0, 0, 5000, 4000}},           // client larger than the image
      {300, 200, {-500, -500, 100, 100}},
      {300, 200, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}},
      {3, 3, {0, 0, 200, 150}},
      {1, 1, {0, 0, 200, 150}},
      {6, 200, {0, 0, 200, 150}},
  };
  std::vector<double> values;
  for (int i = 0; i < 500; ++i) values.push_back(i % 7 == 0 ? 1e300 : std::sin(i * 0.1) * (i % 3 ? 1 : -40));
  for (bool viewAuto : {true, false}) {
    const auto setting = rt::Setting1D(kDouble, "500", viewAuto, "-1", "1");
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " client " << c.client.right);
      OffscreenImage image(c.w, c.h);
      for (const PixelRect& repaint : {c.client, PixelRect{-100, -100, 100000, 100000}}) {
        PlotGraph(image, values, setting, c.client, repaint);
        if (c.w == 2000 && viewAuto) {
          EXPECT_EQ(PixelAt(image, 100, 20), Bgra(161, 161, 161, 254));
        }
      }
    }
  }
}

}  // namespace

namespace {

// A slow wave with a little deterministic noise, in [-1, 1].
std::vector<double> NoisyWave(int n) {
  std::vector<double> values(static_cast<std::size_t>(n));
  uint32_t noise = 7;
  for (int i = 0; i < n; ++i) {
    noise = noise * 1664525u + 1013904223u;
    values[static_cast<std::size_t>(i)] =
        0.8 * std::sin(i * 0.002) + 0.2 * ((noise >> 8) / double(1 << 24) - 0.5);
  }
  return values;
}

// Up to 8 samples a pixel column the graph is one segment per pair of samples, exactly; one more
// sample and it is the envelope of each column.
TEST(PlotGraph, UpToEightSamplesAColumnTheLineIsDrawnSegmentBySegment) {
  const int n = 8 * (kPlot.right - kPlot.left);
  for (const int count : {n, n + 1}) {
    SCOPED_TRACE(count);
    const std::vector<double> values = NoisyWave(count);
    double lo = values[0], hi = values[0];
    for (double v : values) lo = std::min(lo, v), hi = std::max(hi, v);
    const LinearMapResult ys = LinearMap(lo, 90, hi, 20);
    std::vector<Line> lines = kFrame;
    lines.push_back({60, ys.offset, 180, ys.offset});  // 0 lies in the range
    for (int i = 1; i < count; ++i)
      lines.push_back({X(count, i - 1), ys.offset + ys.scale * values[std::size_t(i) - 1], X(count, i),
                       ys.offset + ys.scale * values[std::size_t(i)]});
    OffscreenImage image(210, 160);
    ASSERT_TRUE(PlotGraph(image, values, rt::Setting1D(kDouble, std::to_string(count)), kClient, kClient));
    EXPECT_EQ(rt::Snapshot(image) == Reference(210, 160, lines), count == n);
    EXPECT_EQ(UsesEnvelope(std::size_t(count), 120.0), count > n);
  }
}

// Far more samples than columns: each column is lit from its lowest to its highest sample and
// stays dark well away from them (and from the samples it joins on either side).
TEST(PlotGraph, ManySamplesDrawEachColumnFromItsLowestToItsHighestSample) {
  const int n = 200 * 120;
  std::vector<double> values = NoisyWave(n);
  values[5000] = kNaN;  // a gap in the data leaves the rest as it is
  double lo = values[0], hi = values[0];
  for (double v : values) lo = v < lo ? v : lo, hi = v > hi ? v : hi;
  const LinearMapResult ys = LinearMap(lo, 90, hi, 20);
  OffscreenImage image(210, 160);
  ASSERT_TRUE(PlotGraph(image, values, rt::Setting1D(kDouble, std::to_string(n)), kClient, kClient));
  const double zeroRow = ys.offset;
  for (int column = 62; column < 178; ++column) {
    SCOPED_TRACE(column);
    // The samples of the column and of the two beside it, by the graph's horizontal map.
    double low = INFINITY, high = -INFINITY, reachLow = INFINITY, reachHigh = -INFINITY;
    for (int i = 0; i < n; ++i) {
      const double x = std::floor(X(n, i));
      const double y = ys.offset + ys.scale * values[std::size_t(i)];
      if (!std::isfinite(y) || x < column - 1 || x > column + 1) continue;
      reachLow = std::min(reachLow, y), reachHigh = std::max(reachHigh, y);
      if (x == column) low = std::min(low, y), high = std::max(high, y);
    }
    ASSERT_LT(low, high);
    // Lit: at least a third of the line's intensity; dark: no more than the faint edge of a
    // line's footprint.
    const auto grey = [&](int y) { return int(PixelAt(image, column, y).g.raw); };
    for (int y = int(std::ceil(low)) + 1; y < int(std::floor(high)); ++y)
      EXPECT_GT(grey(y), 76) << "row " << y << " of " << low << " .. " << high;
    for (int y = 24; y < 87; ++y) {  // clear of the frame
      if (y > reachLow - 4 && y < reachHigh + 4) continue;
      if (std::fabs(y - zeroRow) < 4) continue;
      EXPECT_LT(grey(y), 40) << "row " << y << " of " << reachLow << " .. " << reachHigh;
    }
  }
}

}  // namespace

namespace {

// A long polyline or a large image is drawn in bands of rows on several threads: the bytes are
// those of one drawing, for lines inside the image, lines leaving it (a client larger than the
// image, values beyond a fixed range), gaps and long lines across many bands, at any number of
// bands.
TEST(PlotGraph, BandsOnSeveralThreadsDrawTheBytesOfOneDrawing) {
  struct Case {
    const char* name;
    int32_t w, h;
    PixelRect client;
    bool viewAuto;
    const char* count;
  } cases[] = {
      {"inside", 820, 330, {0, 0, 800, 320}, true, "4000"},
      {"client larger than the image", 700, 200, {-40, -30, 820, 410}, true, "4000"},
      {"fixed range, values beyond it", 620, 333, {0, 0, 620, 333}, false, "4000"},
      {"few samples on a large image", 1100, 960, {0, 0, 1100, 960}, true, "40"},
  };
  std::vector<double> values = NoisyWave(4000);  // at most 8 a column: one segment each
  for (std::size_t i = 0; i < values.size(); ++i) values[i] *= 1.0 + 0.5 * std::sin(static_cast<double>(i));
  values[2500] = kNaN;
  values[3100] = 1e300;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto setting = rt::Setting1D(kDouble, c.count, c.viewAuto, "-0.6", "0.6");
    OffscreenImage image(c.w, c.h);
    SetPlotThreads(1);
    ASSERT_TRUE(PlotGraph(image, values, setting, c.client, c.client));
    const std::vector<uint8_t> one = rt::Snapshot(image);
    for (const int threads : {2, 3, 4, 5}) {
      SetPlotThreads(threads);
      std::fill(image.Bits(), image.Bits() + std::size_t(c.h) * image.Pitch(), uint8_t{0x77});
      ASSERT_TRUE(PlotGraph(image, values, setting, c.client, c.client));
      EXPECT_TRUE(rt::Snapshot(image) == one) << threads << " threads";
    }
  }
  SetPlotThreads(0);
}

}  // namespace
