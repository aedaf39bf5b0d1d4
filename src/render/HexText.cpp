// TEXT grid: a black clear of the grid area, then one glyph copy per visible byte.

#include "render/HexText.h"

#include <algorithm>
#include <cstring>

#include "gl/Fill.h"
#include "model/ResolvedSettings.h"
#include "render/ChangeMask.h"
#include "render/OffscreenImage.h"

namespace render {

namespace {

constexpr int64_t kCell = kHexCell;
constexpr int64_t kPerRow = kHexPerRow;
constexpr int64_t kClearWidth = kHexClearWidth;
constexpr gl::Pixel4 kBlack = gl::Pixel4::FromBytes(0, 0, 0, 255);  // opaque black

// Copies glyph g with its top-left corner at (x, y), clipped to the image. A glyph whose
// pixel block does not match its size is skipped.
void CopyGlyph(OffscreenImage& image, const GlyphSet::Glyph& g, int64_t x, int64_t y) {
  if (g.width <= 0 || g.height <= 0) return;
  const uint64_t need = static_cast<uint64_t>(g.width) * static_cast<uint64_t>(g.height) * 4u;
  if (g.bgra.size() < need) return;
  const int64_t w = std::min<int64_t>(g.width, image.Width() - x);
  const int64_t h = std::min<int64_t>(g.height, image.Height() - y);
  if (w <= 0 || h <= 0) return;
  const uint8_t* src = g.bgra.data();
  const std::size_t srcPitch = static_cast<std::size_t>(g.width) * 4u;
  for (int64_t r = 0; r < h; ++r) {
    uint8_t* dst = image.Buffer().Row(static_cast<int32_t>(y + r)) + x * 4;
    std::memcpy(dst, src + static_cast<std::size_t>(r) * srcPitch, static_cast<std::size_t>(w) * 4u);
  }
}

}  // namespace

std::array<char, 3> HexCellText(uint8_t byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[byte >> 4], kDigits[byte & 0x0F], '\0'};
}

bool DrawHexText(OffscreenImage& image, const GlyphSet& glyphs, const std::vector<uint8_t>& bytes,
                 const model::DataSettingTEXT& setting) {
  if (bytes.empty()) return false;  // nothing to evaluate either
  return DrawHexText(image, glyphs, bytes, model::Resolve(setting));
}

bool DrawHexText(OffscreenImage& image, const GlyphSet& glyphs, const std::vector<uint8_t>& bytes,
                 const model::ResolvedText& setting) {
  return DrawHexText(image, glyphs, bytes, setting, 0);
}

bool DrawHexText(OffscreenImage& image, const GlyphSet& glyphs, const std::vector<uint8_t>& bytes,
                 const model::ResolvedText& setting, uint64_t firstRow) {
  if (bytes.empty()) return false;
  const uint64_t n = std::min<uint64_t>(setting.cells, bytes.size());
  if (n == 0) return false;
  const int64_t rows = static_cast<int64_t>((n + kPerRow - 1) / kPerRow);
  const int64_t imageW = image.Width();
  const int64_t imageH = image.Height();
  if (imageW <= 0 || imageH <= 0 || image.Bits() == nullptr) return false;

  // Black clear of the strip the count asks for, (0, 0)-(600, rows * 30), clipped to the image:
  // a count beyond the bytes held clears below their cells too, so no earlier picture stays there.
  const uint64_t askedRows = (static_cast<uint64_t>(setting.cells) + kPerRow - 1) / kPerRow;
  const uint64_t rowsLeft = askedRows > firstRow ? askedRows - firstRow : 0;
  const auto clearRows = static_cast<int64_t>(std::min<uint64_t>(rowsLeft, static_cast<uint64_t>(imageH)));
  gl::Fill(image.Buffer(), static_cast<int32_t>(std::min(kClearWidth, imageW)),
           static_cast<int32_t>(std::min(clearRows * kCell, imageH)), kBlack);

  // Cells that start right of or below the image would be clipped away entirely: skip them.
  if (firstRow >= static_cast<uint64_t>(rows)) return true;
  const int64_t start = static_cast<int64_t>(firstRow);
  const int64_t visibleRows = std::min(rows - start, (imageH + kCell - 1) / kCell);
  const int64_t visibleCols = std::min(kPerRow, (imageW + kCell - 1) / kCell);
  for (int64_t r = 0; r < visibleRows; ++r) {
    const int64_t first = (start + r) * kPerRow;
    const int64_t cols = std::min<int64_t>(visibleCols, static_cast<int64_t>(n) - first);
    for (int64_t c = 0; c < cols; ++c) {
      CopyGlyph(image, glyphs[bytes[static_cast<std::size_t>(first + c)]], c * kCell, r * kCell);
    }
  }
  return true;
}

void HighlightHexCells(OffscreenImage& image, const GlyphSet& glyphs, const std::vector<uint8_t>& bytes,
                       uint64_t n, const std::vector<uint8_t>& levels, uint64_t firstRow) {
  if (image.Bits() == nullptr) return;
  const uint64_t cells = std::min<uint64_t>({n, bytes.size(), levels.size()});
  const int64_t imageW = image.Width();
  const int64_t imageH = image.Height();
  if (firstRow > cells / kPerRow) return;
  for (uint64_t i = firstRow * kPerRow; i < cells; ++i) {
    const uint8_t level = std::min(levels[i], ChangeFade::kFadeFull);
    if (level == 0) continue;
    const int64_t x = static_cast<int64_t>(i % kPerRow) * kCell;
    const int64_t y = static_cast<int64_t>(i / kPerRow - firstRow) * kCell;
    if (y >= imageH) break;
    const GlyphSet::Glyph& g = glyphs[bytes[i]];
    const int64_t w = std::min<int64_t>(g.width, imageW - x);
    const int64_t h = std::min<int64_t>(g.height, imageH - y);
    if (w <= 0 || h <= 0) continue;
    // Each channel c of the cell goes to c * (255 - level / full * (255 - highlight)) / 255.
    const auto factor = [level](int highlight) {
      return 255 - (255 - highlight) * level / ChangeFade::kFadeFull;
    };
    const int fb = factor(kChangeHighlight.blue), fg = factor(kChangeHighlight.green),
              fr = factor(kChangeHighlight.red);
    for (int64_t r = 0; r < h; ++r) {
      uint8_t* p = image.Buffer().Row(static_cast<int32_t>(y + r)) + x * 4;
      for (int64_t c = 0; c < w; ++c, p += 4) {
        p[0] = static_cast<uint8_t>(p[0] * fb / 255);
        p[1] = static_cast<uint8_t>(p[1] * fg / 255);
        p[2] = static_cast<uint8_t>(p[2] * fr / 255);
      }
    }
  }
}

}  // namespace render
