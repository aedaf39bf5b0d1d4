#pragma once
// The hex grid's glyph set drawn from a real font (QtGui only, so the headless tool can use it).

#include <QFont>

#include "render/HexText.h"

namespace glyphs {

// The 256 texts "00" ... "FF", each drawn black on an opaque white box of the text's size
// (advance width x line height of the font), as top-down BGRA rows.
render::GlyphSet MakeHexGlyphs(const QFont& font);

// The glyph set the data view draws its grid with: MakeHexGlyphs of the desktop's fixed-pitch
// font. Needs a QGuiApplication.
render::GlyphSet MakeViewHexGlyphs();

}  // namespace glyphs
