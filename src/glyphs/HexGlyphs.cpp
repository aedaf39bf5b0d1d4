/*
 * Rasterises each byte value's two-digit hex text through QPainter, then repacks the pixels as
 * unpadded BGRA in an array indexed by that byte.
 */
#include "glyphs/HexGlyphs.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>

namespace glyphs {

render::GlyphSet MakeHexGlyphs(const QFont& font) {
  const QFontMetrics metrics(font);
  std::array<render::GlyphSet::Glyph, 256> glyphs;
  for (int byte = 0; byte < 256; ++byte) {
    const QString text = QString::asprintf("%02X", byte);
    const int width = std::max(0, metrics.horizontalAdvance(text));
    const int height = std::max(0, metrics.height());
    render::GlyphSet::Glyph& glyph = glyphs[static_cast<std::size_t>(byte)];
    // Skipping leaves a default-constructed entry, so later glyphs still sit at their byte's
    // index.
    if (width == 0 || height == 0) continue;

    QImage box(width, height, QImage::Format_ARGB32);
    if (box.isNull()) continue;
    box.fill(QColor(255, 255, 255, 255));
    {
      // This scope ends the painter before box's pixels are read.
      QPainter painter(&box);
      painter.setFont(font);
      painter.setPen(QColor(0, 0, 0));
      // drawText takes the baseline, so the ascent puts the line's top at row 0.
      painter.drawText(0, metrics.ascent(), text);
    }
    glyph.width = width;
    glyph.height = height;
    glyph.bgra.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
      const QRgb* src = reinterpret_cast<const QRgb*>(box.constScanLine(y));
      // Rows follow without padding: at width 14, row 2 starts at byte 2 * 14 * 4 = 112.
      uint8_t* dst = glyph.bgra.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
      for (int x = 0; x < width; ++x) {
        dst[4 * x + 0] = static_cast<uint8_t>(qBlue(src[x]));
        dst[4 * x + 1] = static_cast<uint8_t>(qGreen(src[x]));
        dst[4 * x + 2] = static_cast<uint8_t>(qRed(src[x]));
        dst[4 * x + 3] = 255;  // opaque, whatever the text antialiasing did to alpha
      }
    }
  }
  return render::GlyphSet(std::move(glyphs));
}

// The font is looked up on each call, so a set made earlier keeps its old pixels.
render::GlyphSet MakeViewHexGlyphs() {
  return MakeHexGlyphs(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

}  // namespace glyphs
