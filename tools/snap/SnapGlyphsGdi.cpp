// The hex grid's glyphs through GDI text output: each text drawn with TextOutW into a DIB
// section selected into a memory device context, with that context's defaults (the system font,
// black text on an opaque white background), as the desktop program draws its grid.
#include <windows.h>

#include <algorithm>
#include <array>
#include <new>

#include "SnapGlyphs.h"

using namespace render;

namespace snap {
namespace {

std::optional<GlyphSet> MakeGdiHexGlyphs(std::string& why) {
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) {
    why = "no memory device context for text output";
    return std::nullopt;
  }
  std::array<std::array<wchar_t, 3>, 256> texts{};
  std::array<SIZE, 256> sizes{};
  LONG widest = 0, tallest = 0;
  for (int byte = 0; byte < 256; ++byte) {
    const std::array<char, 3> cell = HexCellText(static_cast<uint8_t>(byte));
    texts[byte] = {static_cast<wchar_t>(cell[0]), static_cast<wchar_t>(cell[1]), L'\0'};
    if (!GetTextExtentPoint32W(dc, texts[byte].data(), 2, &sizes[byte])) sizes[byte] = SIZE{0, 0};
    widest = std::max(widest, sizes[byte].cx);
    tallest = std::max(tallest, sizes[byte].cy);
  }
  if (widest <= 0 || tallest <= 0 || widest > 4096 || tallest > 4096) {
    DeleteDC(dc);
    why = "the system font gives no usable text size";
    return std::nullopt;
  }

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = widest;
  info.bmiHeader.biHeight = -tallest;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr || bits == nullptr) {
    if (bitmap != nullptr) DeleteObject(bitmap);
    DeleteDC(dc);
    why = "no bitmap for text output";
    return std::nullopt;
  }
  HGDIOBJ previous = SelectObject(dc, bitmap);

  std::optional<GlyphSet> result;
  try {
    std::array<GlyphSet::Glyph, 256> glyphs;
    for (int byte = 0; byte < 256; ++byte) {
      const SIZE size = sizes[byte];
      if (size.cx <= 0 || size.cy <= 0) continue;
      PatBlt(dc, 0, 0, widest, tallest, WHITENESS);
      TextOutW(dc, 0, 0, texts[byte].data(), 2);
      GdiFlush();
      GlyphSet::Glyph& glyph = glyphs[static_cast<std::size_t>(byte)];
      glyph.width = size.cx;
      glyph.height = size.cy;
      glyph.bgra.resize(std::size_t(size.cx) * std::size_t(size.cy) * 4);
      for (LONG y = 0; y < size.cy; ++y) {
        const auto* from = static_cast<const uint8_t*>(bits) + std::size_t(y) * std::size_t(widest) * 4;
        uint8_t* to = glyph.bgra.data() + std::size_t(y) * std::size_t(size.cx) * 4;
        for (LONG x = 0; x < size.cx; ++x, from += 4, to += 4) {
          to[0] = from[0], to[1] = from[1], to[2] = from[2];
          to[3] = 255;  // GDI leaves the fourth byte alone; the box is opaque
        }
      }
    }
    result.emplace(std::move(glyphs));
  } catch (const std::bad_alloc&) {
    why = "not enough memory for the glyphs";
  }
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return result;
}

}  // namespace

GlyphMaker SystemGlyphMaker(const char*) {
  return MakeGdiHexGlyphs;
}

}  // namespace snap
