#pragma once
// TEXT: the byte list as a grid of two-digit hexadecimal cells, 16 to a row, 30 x 30 pixels each.

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace model {
class DataSettingTEXT;
struct ResolvedText;
}  // namespace model

namespace render {

class OffscreenImage;

// Layout of the grid: 16 cells to a row, each 30 x 30 pixels, on a black strip 600 pixels wide.
inline constexpr int32_t kHexCell = 30;
inline constexpr int32_t kHexPerRow = 16;
inline constexpr int32_t kHexClearWidth = 600;

// The 256 cell texts "00" ... "FF", each a small opaque BGRA image (black digits on a white box
// the size of the text). The GUI layer renders them from a real font; tests may build any.
class GlyphSet {
 public:
  struct Glyph {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bgra;  // width * height * 4 bytes, rows top-down, no padding
  };

  GlyphSet() = default;
  // Takes the 256 images; glyph i shows the text of byte i. Sizes may differ between glyphs.
  explicit GlyphSet(std::array<Glyph, 256> glyphs) : glyphs_(std::move(glyphs)) {}

  const Glyph& operator[](uint8_t byte) const { return glyphs_[byte]; }

 private:
  std::array<Glyph, 256> glyphs_{};
};

// The text of one cell: the byte as two uppercase hexadecimal digits ("00", "0A", "FF"),
// zero-terminated. The GUI layer draws these into the glyph set.
std::array<char, 3> HexCellText(uint8_t byte);

// Clears (0, 0)-(600, rows * 30) to black and copies glyph b of each byte to (30 * c, 30 * r),
// clipped to the image; n is the setting's ReadSize as unsigned, limited to bytes.size().
// Cells starting right of or below the image are skipped (they would be clipped away whole).
// Returns false (nothing drawn) for an empty byte list, n = 0 or an empty image.
bool DrawHexText(OffscreenImage& image, const GlyphSet& glyphs, const std::vector<uint8_t>& bytes,
                 const model::DataSettingTEXT& setting);
// The same grid under a record resolved by the caller (byte count evaluated for this paint).
bool DrawHexText(OffscreenImage& image, const GlyphSet& glyphs, const std::vector<uint8_t>& bytes,
                 const model::ResolvedText& setting);
// The same grid from row firstRow on: row firstRow + r is drawn (and cleared) at y = 30 * r, so a
// window that scrolls by rows draws only the rows it shows. Row 0 gives the picture above.
bool DrawHexText(OffscreenImage& image, const GlyphSet& glyphs, const std::vector<uint8_t>& bytes,
                 const model::ResolvedText& setting, uint64_t firstRow);

// Highlights the cells of the grid DrawHexText drew for n bytes: the glyph box of byte i tinted
// with the highlight colour by levels[i] of ChangeFade::kFadeFull (0: as drawn). Dark digits stay
// dark: each channel is scaled towards the highlight colour's.
void HighlightHexCells(OffscreenImage& image, const GlyphSet& glyphs, const std::vector<uint8_t>& bytes,
                       uint64_t n, const std::vector<uint8_t>& levels, uint64_t firstRow = 0);

}  // namespace render
