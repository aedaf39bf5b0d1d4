/*
 * Checks the colour blender, the lookup tables and the line drawer against fixed bytes and table
 * entries. The drawing cases paint onto an opaque black Canvas and read it back pixel by pixel, or
 * through Visited, which finds touched pixels by their changed alpha. Drawers point at shared
 * slope and filter tables, so the expected greys hold only for the table values that the first
 * test leaves in place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "gl/AdditiveColorBlender.h"
#include "gl/Buffer2D.h"
#include "gl/Color.h"
#include "gl/LineDrawer_Nelson.h"
#include "gl/LineTables.h"

namespace {

using Drawer = gl::LineDrawer_Nelson<double, gl::Pixel4, gl::AdditiveColorBlender<gl::Pixel4, double>, 513, 128>;
using Blender = gl::AdditiveColorBlender<gl::Pixel4, double>;

const gl::Pixel4 kGrey230 = gl::Pixel4::FromBytes(230, 230, 230, 255);
const gl::Pixel4 kOpaqueBlack = gl::Pixel4::FromBytes(0, 0, 0, 255);

struct Canvas {
  explicit Canvas(gl::Pixel4 background, int32_t size = 40)
      : pixels(static_cast<size_t>(size) * size, background), buffer(size, size, size * 4, static_cast<void*>(pixels.data())) {}
  const gl::Pixel4& At(int32_t x, int32_t y) const { return *buffer.Element(x, y); }
  // Pixels whose alpha was rewritten (an opaque background drops to 254 on any blend).
  std::set<std::pair<int, int>> Visited() const {
    // Needs a background with alpha 255, otherwise untouched pixels would be reported too. A blend
    // of weight 0 also counts, so the result is the drawer's footprint and not the set of brighter
    // pixels.
    std::set<std::pair<int, int>> out;
    for (int32_t y = 0; y < buffer.height; ++y)
      for (int32_t x = 0; x < buffer.width; ++x)
        if (At(x, y).a.raw != 255) out.insert({x, y});
    return out;
  }
  // Declared before buffer: members are initialised in declaration order, and buffer takes the
  // address of these pixels.
  std::vector<gl::Pixel4> pixels;
  gl::Buffer2D<gl::Pixel4> buffer;
};

void ExpectGrey(const gl::Pixel4& p, int grey, int alpha, int x, int y) {
  EXPECT_EQ(p.b.raw, grey) << x << "," << y;
  EXPECT_EQ(p.g.raw, grey) << x << "," << y;
  EXPECT_EQ(p.r.raw, grey) << x << "," << y;
  EXPECT_EQ(p.a.raw, alpha) << x << "," << y;
}

TEST(LineTables, TellingEntries) {
  gl::InitSlopeTable();
  gl::InitFilterTable(0.3);
  gl::InitFilterTable(0.75);  // refilling restores the drawing values
  const double* slope = gl::SlopeTable();
  const double* filter = gl::FilterTable();
  struct Entry {
    const double* table;
    int index;
    double value;
  };
  // A slope index is 512 times the slope, so 0, 256 and 512 mean axis-parallel, one half and 45
  // degrees. The filter peaks at 64 and falls off equally on both sides.
  for (const Entry& e : {Entry{slope, 0, 0.70710712}, Entry{slope, 256, 0.79056941}, Entry{slope, 512, 0.99951279},
                         Entry{filter, 64, 0.99956607}, Entry{filter, 63, 0.99610137}, Entry{filter, 65, 0.99610137},
                         Entry{filter, 48, 0.62334431}, Entry{filter, 80, 0.62334431}, Entry{filter, 47, 0.58761458},
                         Entry{filter, 32, 0.15981037}, Entry{filter, 96, 0.15981037}, Entry{filter, 17, 0.01989870},
                         Entry{filter, 111, 0.01989870}, Entry{filter, 16, 0.01684389}}) {
    EXPECT_NEAR(e.table[e.index], e.value, 5e-9) << (e.table == slope ? "slope " : "filter ") << e.index;
  }
  // 64 + u stops at 127, the last of 128 entries, so entry 0 has no mirror partner.
  for (int u = 1; u < 64; ++u) EXPECT_EQ(filter[64 - u], filter[64 + u]) << u;
  EXPECT_EQ(Drawer(nullptr).slopeTable, slope);
  EXPECT_EQ(Drawer(nullptr).filterTable, filter);
}

TEST(AdditiveColorBlender, AddsAndSaturatesAt254) {
  const gl::Pixel4 white = gl::Pixel4::FromBytes(255, 255, 255, 255);
  const gl::Pixel4 zeroWeight = Blender::Blend(kGrey230, white, 0.0);
  ExpectGrey(zeroWeight, 254, 254, 0, 0);
  // Colours add up as 10 + 200 * 0.5 = 110, 20 + 50 = 70 and 30 + 25 = 55. Alpha becomes 128, the
  // fixed-point form of the weight 0.5, and not a share of the source's 7.
  const gl::Pixel4 half = Blender::Blend(gl::Pixel4::FromBytes(200, 100, 50, 7), gl::Pixel4::FromBytes(10, 20, 30, 0), 0.5);
  EXPECT_EQ(half, gl::Pixel4::FromBytes(110, 70, 55, 128));
}

TEST(LineDrawer, HorizontalLine) {
  Canvas canvas(kOpaqueBlack);
  Drawer drawer(&canvas.buffer);
  drawer.DrawLine(kGrey230, 10, 20, 20, 20);
  std::set<std::pair<int, int>> footprint;
  for (int x = 10; x <= 21; ++x) {
    // The centre weight is 255/256 * 0.70710712 * 0.99956607, about 0.704, and 230 times that
    // truncates to 161; the outer rows use filter entries 32 and 96 and get 25. End columns have
    // half weight, hence 80 and 12. Column 21 has weight 0 but is still blended, so only its alpha
    // changes.
    const int outer = x == 21 ? 0 : (x == 10 || x == 20) ? 12 : 25;
    const int centre = x == 21 ? 0 : (x == 10 || x == 20) ? 80 : 161;
    ExpectGrey(canvas.At(x, 19), outer, 254, x, 19);
    ExpectGrey(canvas.At(x, 20), centre, 254, x, 20);
    ExpectGrey(canvas.At(x, 21), outer, 254, x, 21);
    for (int y = 19; y <= 21; ++y) footprint.insert({x, y});
  }
  EXPECT_EQ(canvas.Visited(), footprint);

  // The same segment given backwards, and its transpose drawn y-major, give the same pixels.
  Canvas backwards(kOpaqueBlack);
  Drawer(&backwards.buffer).DrawLine(kGrey230, 20, 20, 10, 20);
  EXPECT_EQ(backwards.pixels, canvas.pixels);
  Canvas vertical(kOpaqueBlack);
  Drawer(&vertical.buffer).DrawLine(kGrey230, 20, 10, 20, 20);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(vertical.At(y, x), canvas.At(x, y)) << x << "," << y;
}

TEST(LineDrawer, LineInsideOneColumnGetsTheEndWeights) {
  Canvas canvas(kOpaqueBlack);
  Drawer(&canvas.buffer).DrawLine(kGrey230, 10.25, 20.25, 10.75, 20.25);
  // Both columns get the end weight 0.25, so their bytes match. y = 20.25 lies nearer to row 21
  // than to row 19, hence 14 against 2.
  for (int x : {10, 11}) {
    ExpectGrey(canvas.At(x, 19), 2, 254, x, 19);
    ExpectGrey(canvas.At(x, 20), 35, 254, x, 20);
    ExpectGrey(canvas.At(x, 21), 14, 254, x, 21);
  }
  EXPECT_EQ(canvas.Visited().size(), 6u);
}

TEST(LineDrawer, FortyFiveDegreesIsDrawnRowByRow) {
  Canvas canvas(kOpaqueBlack);
  // Equal extents in x and y count as y-major, so each row gets three pixels side by side: (9,10)
  // is touched and (10,9) is not, the reverse of a column-by-column walk.
  Drawer(&canvas.buffer).DrawLine(kGrey230, 10, 10, 20, 20);
  std::set<std::pair<int, int>> footprint;
  for (int y = 10; y <= 21; ++y)
    for (int x = y - 1; x <= y + 1; ++x) footprint.insert({x, y});
  EXPECT_EQ(canvas.Visited(), footprint);
  EXPECT_GT(canvas.At(15, 15).g.raw, canvas.At(14, 15).g.raw);
}

TEST(LineDrawer, OverlappingLinesAddUpAndStopAt254) {
  Canvas canvas(kOpaqueBlack);
  Drawer drawer(&canvas.buffer);
  drawer.DrawLine(kGrey230, 10, 20, 20, 20);
  drawer.DrawLine(kGrey230, 10, 20, 20, 20);
  // The end columns are left out because two half-weight passes reach only about 160 there.
  for (int x = 11; x <= 19; ++x) {
    ExpectGrey(canvas.At(x, 20), 254, 254, x, 20);
    EXPECT_GT(canvas.At(x, 19).g.raw, 25);
    EXPECT_LT(canvas.At(x, 19).g.raw, 254);
  }
}

TEST(LineDrawer, DrawsNothingForDegenerateInput) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double x0, y0, x1, y1;
  };
  // The last two cases are finite but too large for int32_t, where conversion to a pixel index
  // would be undefined.
  for (const Case& c : {Case{10, 10, 10, 10}, Case{nan, 10, 20, 10}, Case{10, 10, 20, inf}, Case{10, 10, 1e300, 10},
                        Case{-1e12, 10, 20, 10}}) {
    Canvas canvas(kOpaqueBlack);
    Drawer(&canvas.buffer).DrawLine(kGrey230, c.x0, c.y0, c.x1, c.y1);
    EXPECT_TRUE(canvas.Visited().empty()) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
  }
}

TEST(LineDrawer, NullTargetIsIgnored) {
  Canvas first(kOpaqueBlack), second(kOpaqueBlack);
  Drawer drawer(&first.buffer);
  drawer.SetTarget(nullptr);
  // The null left the old target in place, so this still draws into first.
  drawer.DrawLine(kGrey230, 10, 20, 20, 20);
  EXPECT_FALSE(first.Visited().empty());
  drawer.SetTarget(&second.buffer);
  drawer.DrawLine(kGrey230, 10, 20, 20, 20);
  EXPECT_EQ(second.pixels, first.pixels);
  gl::IBufferLineDrawer<double, gl::Pixel4>& base = drawer;
  base.SetTarget(nullptr);
  EXPECT_EQ(drawer.target, &second.buffer);
}

}  // namespace
