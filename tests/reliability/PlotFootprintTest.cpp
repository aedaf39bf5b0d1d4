// Lines of the 1D graph stay inside the offscreen image also when an end point lies a rounding
// step below an integer. The drawer visits up to trunc(end + 1) along its main axis, computed in
// double: for an end just below 2^k that rounds up to 2^k + 1, one more than floor(end) + 1.
// The graph's footprint guard must count with the same rounding.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gl/AdditiveColorBlender.h"
#include "gl/Buffer2D.h"
#include "gl/Color.h"
#include "gl/LineDrawer_Nelson.h"
#include "model/Settings.h"
#include "render/LineFootprint.h"
#include "render/OffscreenImage.h"
#include "render/PlotGraph.h"

using namespace model;
using namespace render;

namespace {

using Drawer = gl::LineDrawer_Nelson<double, gl::Pixel4, gl::AdditiveColorBlender<gl::Pixel4, double>, 513, 128>;
constexpr gl::Pixel4 kGrey = gl::Pixel4::FromBytes(230, 230, 230, 255);

struct Case {
  bool yMajor;
  int32_t size;  // image extent along the main axis; size - 1 is a power of two
};

class FootprintAtRoundingEdge : public ::testing::TestWithParam<Case> {};

// A w x h view inside a block with guard rows and columns around it: a line kept "inside" by
// the guard must not change a guard byte.
TEST_P(FootprintAtRoundingEdge, GuardedBufferKeepsItsGuards) {
  const Case c = GetParam();
  const int32_t w = c.yMajor ? 100 : c.size, h = c.yMajor ? c.size : 100;
  constexpr int32_t kGuard = 4;
  const int32_t stride = (w + 2 * kGuard) * 4;
  std::vector<uint8_t> block(static_cast<std::size_t>(stride) * (h + 2 * kGuard), 0xA5);
  uint8_t* origin = block.data() + kGuard * stride + kGuard * 4;
  for (int32_t y = 0; y < h; ++y) std::memset(origin + y * stride, 0, w * 4);
  const std::vector<uint8_t> before = block;
  gl::Buffer2D<gl::Pixel4> target(w, h, stride, origin);
  Drawer drawer(&target);
  LineFootprint<Drawer> lines(drawer, w, h);

  const double end = std::nextafter(static_cast<double>(c.size - 1), 0.0);  // just below 2^k
  if (c.yMajor) {
    lines.Draw(kGrey, 50.0, 10.0, 50.0, end);
  } else {
    lines.Draw(kGrey, 10.0, 50.0, end, 50.0);
  }
  for (int32_t y = -kGuard; y < h + kGuard; ++y) {
    for (int32_t x = -kGuard; x < w + kGuard; ++x) {
      if (x >= 0 && x < w && y >= 0 && y < h) continue;
      const std::size_t at = static_cast<std::size_t>(y + kGuard) * stride + (x + kGuard) * 4;
      ASSERT_EQ(std::memcmp(&block[at], &before[at], 4), 0) << "pixel (" << x << ", " << y << ") outside the image changed";
    }
  }
}

// The same through the graph: a range from the plot's bottom row to its top row gives the
// identity vertical map, so a sample's value is its row; a narrow client makes the segment
// vertical (y-major). The
// image block is exactly w x h, so a row past it lies past the allocation: the sanitizer build
// reports the write (the release build cannot see it).
TEST_P(FootprintAtRoundingEdge, GraphStaysInsideAnImageLowerThanTheClient) {
  const Case c = GetParam();
  if (!c.yMajor) GTEST_SKIP() << "the graph's samples move along x in whole steps";
  OffscreenImage image(100, c.size);
  ASSERT_EQ(image.Height(), c.size);
  DataSetting1D s;
  s.elementType = 9;  // "double"
  s.count.Assign(u"2");
  s.viewAuto = false;
  const PixelRect client{0, 0, 80, 2 * c.size};
  const std::string bottom = std::to_string(client.bottom - kPlotMarginBottom);
  s.viewMin.Assign(std::u16string(bottom.begin(), bottom.end()));
  s.viewMax.Assign(u"20");
  const std::vector<double> values = {10.0, std::nextafter(static_cast<double>(c.size - 1), 0.0)};
  EXPECT_TRUE(PlotGraph(image, values, s, client, client));
}

INSTANTIATE_TEST_SUITE_P(PowersOfTwo, FootprintAtRoundingEdge,
                         ::testing::Values(Case{true, 65}, Case{true, 129}, Case{true, 1025}, Case{false, 65},
                                           Case{false, 129}, Case{false, 1025}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.yMajor ? "YMajor" : "XMajor") + std::to_string(info.param.size);
                         });

}  // namespace
