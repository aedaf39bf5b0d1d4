#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "model/ResolvedSettings.h"
#include "render/HexText.h"
#include "render/OffscreenImage.h"

using namespace model;
using namespace render;

namespace {

using rt::Bgra;
using rt::PixelAt;

const gl::Pixel4 kBlack = Bgra(0, 0, 0, 255);

// Glyph i: a 16 x 13 box whose colour encodes i, with its top-left pixel marked; glyph 0xEE is
// larger than a cell, glyph 0xEF has a pixel block too small for its size.
gl::Pixel4 GlyphColour(int i) {
  return Bgra(static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7, 255);
}
const gl::Pixel4 kMark = Bgra(1, 2, 3, 255);

GlyphSet MakeGlyphs() {
  std::array<GlyphSet::Glyph, 256> glyphs;
  for (int i = 0; i < 256; ++i) {
    auto& g = glyphs[static_cast<std::size_t>(i)];
    g.width = i == 0xEE ? 45 : 16;
    g.height = i == 0xEE ? 40 : 13;
    for (int p = 0; p < g.width * g.height; ++p) {
      const gl::Pixel4 c = p == 0 ? kMark : GlyphColour(i);
      g.bgra.insert(g.bgra.end(), {c.b.raw, c.g.raw, c.r.raw, c.a.raw});
    }
    if (i == 0xEF) g.bgra.resize(10);
  }
  return GlyphSet(glyphs);
}

DataSettingTEXT Count(const char* n) {
  DataSettingTEXT s;
  s.byteCount = rt::U16(n);
  return s;
}

std::vector<uint8_t> Bytes(std::size_t n) {
  std::vector<uint8_t> b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
  return b;
}

// The grid drawn the plain way: every cell of the count, each clipped to the image.
// The black strip covers the rows of the count asked for (asked; n when not given).
std::vector<uint8_t> Reference(int32_t w, int32_t h, uint8_t seed, const GlyphSet& glyphs,
                               const std::vector<uint8_t>& bytes, std::size_t n, uint64_t asked = 0) {
  OffscreenImage image(w, h);
  rt::Paint(image, seed);
  const uint64_t rows = ((asked != 0 ? asked : n) + 15) / 16;
  for (int y = 0; y < h && static_cast<uint64_t>(y) < rows * 30; ++y)
    for (int x = 0; x < w && x < 600; ++x) *image.Buffer().Element(x, y) = kBlack;
  for (std::size_t i = 0; i < n; ++i) {
    const auto& g = glyphs[bytes[i]];
    if (g.bgra.size() < static_cast<std::size_t>(g.width * g.height * 4)) continue;
    const int x0 = static_cast<int>(i % 16) * 30, y0 = static_cast<int>(i / 16) * 30;
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x)
        if (x0 + x < w && y0 + y < h) {
          const uint8_t* p = &g.bgra[static_cast<std::size_t>((y * g.width + x) * 4)];
          *image.Buffer().Element(x0 + x, y0 + y) = gl::Pixel4::FromBytes(p[0], p[1], p[2], p[3]);
        }
  }
  return rt::Snapshot(image);
}

TEST(HexCellText, TwoUppercaseDigits) {
  EXPECT_EQ(std::string(HexCellText(0x00).data()), "00");
  EXPECT_EQ(std::string(HexCellText(0x0A).data()), "0A");
  EXPECT_EQ(std::string(HexCellText(0xFF).data()), "FF");
  EXPECT_EQ(std::string(HexCellText(0x5c).data()), "5C");
}

TEST(DrawHexText, GridLayoutForCounts) {
  const GlyphSet glyphs = MakeGlyphs();
  struct Case {
    const char* count;
    std::size_t held;
    std::size_t n;   // cells drawn
    uint64_t asked;  // cells the count asks for: the black strip covers their rows
  } cases[] = {{"20", 32, 20, 20},
               {"16", 32, 16, 16},
               {"17", 32, 17, 17},
               {"16*4", 64, 64, 64},
               {"100", 5, 5, 100},            // more than held: cells of the byte list,
                                              // strip of the count
               {"-1", 40, 40, 4294967295u}};  // as unsigned: every byte held, the strip to the image's foot
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    const auto bytes = Bytes(c.held);
    OffscreenImage image(700, 200);
    rt::Paint(image, 3);
    ASSERT_TRUE(DrawHexText(image, glyphs, bytes, Count(c.count)));
    EXPECT_TRUE(rt::Snapshot(image) == Reference(700, 200, 3, glyphs, bytes, c.n, c.asked));
  }
}

TEST(DrawHexText, TwentyBytesInDetail) {
  const GlyphSet glyphs = MakeGlyphs();
  std::vector<uint8_t> bytes(20, 0x00);
  bytes[1] = 0x0A;
  bytes[19] = 0xFF;
  OffscreenImage image(700, 200);
  rt::Paint(image, 3);
  const gl::Pixel4 outside = PixelAt(image, 600, 0), below = PixelAt(image, 0, 60);
  ASSERT_TRUE(DrawHexText(image, glyphs, bytes, Count("20")));
  EXPECT_EQ(PixelAt(image, 0, 0), kMark);
  EXPECT_EQ(PixelAt(image, 1, 0), GlyphColour(0x00));
  EXPECT_EQ(PixelAt(image, 31, 0), GlyphColour(0x0A));   // "0A" at x = 30
  EXPECT_EQ(PixelAt(image, 450, 0), kMark);              // cell 15 at x = 450
  EXPECT_EQ(PixelAt(image, 91, 30), GlyphColour(0xFF));  // "FF": second row, fourth cell
  EXPECT_EQ(PixelAt(image, 120, 30), kBlack);            // cleared, no cell
  EXPECT_EQ(PixelAt(image, 16, 0), kBlack);              // beside a glyph box
  EXPECT_EQ(PixelAt(image, 599, 59), kBlack);            // the clear is 600 x 60
  EXPECT_EQ(PixelAt(image, 600, 0), outside);
  EXPECT_EQ(PixelAt(image, 0, 60), below);
}

TEST(DrawHexText, NothingForAnEmptyListOrZeroCount) {
  const GlyphSet glyphs = MakeGlyphs();
  OffscreenImage image(100, 100);
  rt::Paint(image, 8);
  const auto before = rt::Snapshot(image);
  EXPECT_FALSE(DrawHexText(image, glyphs, {}, Count("20")));
  EXPECT_FALSE(DrawHexText(image, glyphs, Bytes(20), Count("0")));
  EXPECT_FALSE(DrawHexText(image, glyphs, Bytes(20), Count("")));
  EXPECT_TRUE(rt::Snapshot(image) == before);
  OffscreenImage empty(0, 0);
  EXPECT_FALSE(DrawHexText(empty, glyphs, Bytes(20), Count("20")));
}

// Cells outside the image are skipped; the pixels equal drawing every cell and clipping it,
// also for glyphs larger than a cell and glyphs with a broken pixel block.
TEST(DrawHexText, ClippedAndSkippedCellsGiveThePlainResult) {
  const GlyphSet glyphs = MakeGlyphs();
  std::vector<uint8_t> bytes = Bytes(4096);
  bytes[7] = 0xEE;
  bytes[16 * 3 + 3] = 0xEE;
  bytes[16 + 2] = 0xEF;
  for (auto [w, h] : std::initializer_list<std::pair<int32_t, int32_t>>{
           {200, 100}, {100, 40}, {1, 1}, {601, 7}, {1930, 95}}) {
    SCOPED_TRACE(::testing::Message() << w << "x" << h);
    OffscreenImage image(w, h);
    rt::Paint(image, 2);
    ASSERT_TRUE(DrawHexText(image, glyphs, bytes, Count("4096")));
    EXPECT_TRUE(rt::Snapshot(image) == Reference(w, h, 2, glyphs, bytes, bytes.size()));
  }
}

// Drawn from a first row, the picture is the whole grid's from that row on, moved to the top:
// the cells, the strip of the count below them, and the pixels the strip leaves.
TEST(DrawHexText, FromAFirstRowIsTheWholeGridMovedUp) {
  const GlyphSet glyphs = MakeGlyphs();
  struct Case {
    const char* count;
    std::size_t held;
    uint64_t firstRow;
    int32_t height;
  } cases[] = {{"100", 100, 2, 95},  // the last row part full
               {"200", 64, 3, 150},  // the count beyond the bytes: strip without cells below
               {"64", 64, 4, 60},    // past every row: nothing is drawn, nothing cleared
               {"4096", 4096, 250, 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    const auto bytes = Bytes(c.held);
    const ResolvedText resolved = Resolve(Count(c.count));
    const int32_t tall = static_cast<int32_t>(c.firstRow) * 30 + c.height;
    OffscreenImage whole(700, tall);
    rt::Paint(whole, 5);
    ASSERT_TRUE(DrawHexText(whole, glyphs, bytes, resolved));
    OffscreenImage part(700, c.height);
    rt::Paint(part, 5);
    ASSERT_TRUE(DrawHexText(part, glyphs, bytes, resolved, c.firstRow));
    // The seed's pattern differs from place to place: only the strip is compared.
    const int64_t stripRows =
        (static_cast<int64_t>(resolved.cells) + 15) / 16 - static_cast<int64_t>(c.firstRow);
    const int strip = static_cast<int>(std::clamp<int64_t>(stripRows * 30, 0, c.height));
    int wrong = 0;
    for (int y = 0; y < strip; ++y)
      for (int x = 0; x < 600; ++x) {
        const gl::Pixel4 a = PixelAt(part, x, y);
        const gl::Pixel4 b = PixelAt(whole, x, y + static_cast<int>(c.firstRow) * 30);
        wrong += (a.b.raw != b.b.raw || a.g.raw != b.g.raw || a.r.raw != b.r.raw) ? 1 : 0;
      }
    if (c.firstRow * 16 >= c.held && c.firstRow * 16 >= 64) {
      // Nothing of the grid lies there: the seed's pixels stay.
      OffscreenImage seed(700, c.height);
      rt::Paint(seed, 5);
      EXPECT_TRUE(rt::Snapshot(part) == rt::Snapshot(seed));
    } else {
      EXPECT_EQ(wrong, 0);
    }
  }
}

}  // namespace
