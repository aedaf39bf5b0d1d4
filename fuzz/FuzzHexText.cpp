// DrawHexText with any byte count n against any byte list and image size, and glyph sets of
// several shapes (empty glyphs, smaller and larger than a cell, blocks too short for their
// size). The result is compared pixel for pixel with a reference drawing of the grid on a copy
// of the earlier image: a black clear of (0, 0)-(600, rows * 30), rows of the count asked for,
// and glyph b of each byte held at
// (30 * c, 30 * r), both clipped to the image; nothing outside changes, and a refused drawing
// changes nothing at all.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "model/Settings.h"
#include "render/HexText.h"
#include "render/OffscreenImage.h"

using namespace model;
using namespace render;

namespace {

GlyphSet MakeGlyphs(int kind) {
  std::array<GlyphSet::Glyph, 256> glyphs;
  for (int b = 0; b < 256; ++b) {
    GlyphSet::Glyph& g = glyphs[b];
    switch (kind) {
      case 0: break;                                    // empty glyphs
      case 1: g.width = 16, g.height = 20; break;       // a small font
      case 2: g.width = 30, g.height = 30; break;       // exactly a cell
      case 3: g.width = 31 + b % 40, g.height = 29 + b % 7; break;  // wider than a cell
      default: g.width = 1 + b % 33, g.height = 1 + b % 31; break;  // mixed, some broken below
    }
    std::size_t size = static_cast<std::size_t>(g.width) * g.height * 4;
    if (kind == 4 && b % 5 == 0 && size > 0) size -= 4;  // block shorter than its size: skipped
    g.bgra.resize(size);
    for (std::size_t i = 0; i < size; ++i) g.bgra[i] = static_cast<uint8_t>(b * 7 + i * 13 + 1);
  }
  return GlyphSet(std::move(glyphs));
}

const GlyphSet& Glyphs(int kind) {
  static const std::array<GlyphSet, 5> sets = {MakeGlyphs(0), MakeGlyphs(1), MakeGlyphs(2), MakeGlyphs(3), MakeGlyphs(4)};
  return sets[kind];
}

std::u16string Number(int64_t v) {
  const std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

// n cells drawn; the black strip covers the rows of the asked count.
void Reference(std::vector<uint8_t>& img, int64_t w, int64_t h, const GlyphSet& glyphs, const std::vector<uint8_t>& bytes, uint64_t n,
               uint64_t asked) {
  static const uint8_t kBlack[4] = {0, 0, 0, 255};
  const int64_t rows = static_cast<int64_t>(std::min<uint64_t>((asked + 15) / 16, static_cast<uint64_t>(h)));
  const int64_t clearW = std::min<int64_t>(w, 600);
  for (int64_t y = 0; y < std::min(h, rows * 30); ++y)
    for (int64_t x = 0; x < clearW; ++x) std::memcpy(&img[(y * w + x) * 4], kBlack, 4);
  for (uint64_t k = 0; k < n; ++k) {
    const GlyphSet::Glyph& g = glyphs[bytes[k]];
    if (g.width <= 0 || g.height <= 0 || g.bgra.size() < static_cast<std::size_t>(g.width) * g.height * 4) continue;
    const int64_t x0 = static_cast<int64_t>(k % 16) * 30, y0 = static_cast<int64_t>(k / 16) * 30;
    if (x0 >= w || y0 >= h) continue;
    const int64_t cols = std::min<int64_t>(g.width, w - x0);
    for (int64_t gy = 0; gy < g.height && y0 + gy < h; ++gy)
      std::memcpy(&img[((y0 + gy) * w + x0) * 4], &g.bgra[gy * g.width * 4], cols * 4);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const GlyphSet& glyphs = Glyphs(in.ConsumeIntegralInRange<int>(0, 4));
  const int32_t w = in.ConsumeIntegralInRange<int32_t>(0, 640);
  const int32_t h = in.ConsumeIntegralInRange<int32_t>(0, 66);
  std::vector<uint8_t> bytes(in.ConsumeIntegralInRange<size_t>(0, 600));
  DataSettingTEXT s;
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: s.byteCount.Assign(fuzz::ExprText(in)); break;
    case 1: s.byteCount.Assign(Number(static_cast<int64_t>(bytes.size()) + in.ConsumeIntegralInRange<int>(-20, 20))); break;
    default: s.byteCount.Assign(Number(in.ConsumeIntegralInRange<int>(0, 700))); break;
  }
  OffscreenImage image(w, h);
  const uint8_t fill = in.ConsumeIntegral<uint8_t>();
  const std::vector<uint8_t> content = in.ConsumeRemainingBytes<uint8_t>();
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = content.empty() ? static_cast<uint8_t>(i) : content[i % content.size()];
  const int32_t iw = image.Width(), ih = image.Height();
  const uint8_t* bits = image.Bits();
  if (bits != nullptr) std::memset(image.Bits(), fill, static_cast<size_t>(iw) * ih * 4);
  std::vector<uint8_t> expected(bits, bits + static_cast<size_t>(iw) * ih * 4);
  const std::vector<uint8_t> bytesBefore = bytes;

  const bool drew = DrawHexText(image, glyphs, bytes, s);
  FUZZ_CHECK(bytes == bytesBefore);
  FUZZ_CHECK(image.Bits() == bits && image.Width() == iw && image.Height() == ih);
  const uint64_t asked = static_cast<uint32_t>(s.ReadSize());
  const uint64_t n = std::min<uint64_t>(asked, bytes.size());
  const bool mustDraw = !bytes.empty() && n > 0 && iw > 0 && ih > 0;
  FUZZ_CHECK(drew == mustDraw);
  if (drew) Reference(expected, iw, ih, glyphs, bytes, n, asked);
  FUZZ_CHECK(expected.empty() || std::memcmp(expected.data(), image.Bits(), expected.size()) == 0);
  return 0;
}
