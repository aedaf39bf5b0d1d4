#pragma once
// The glyph set of the hex grid, drawn by the platform's text output as the desktop view draws
// it: Qt with the desktop's fixed-pitch font (SnapGlyphsQt.cpp), or GDI text output with a
// memory device context's default font on Windows (SnapGlyphsGdi.cpp).

#include <functional>
#include <optional>
#include <string>

#include "render/HexText.h"

namespace snap {

// Makes the glyph set, or nothing with the reason in why.
using GlyphMaker = std::function<std::optional<render::GlyphSet>(std::string& why)>;

// A maker that sets up what the platform's text drawing needs on its first call (for Qt a GUI
// application, on the offscreen platform when there is no display) and keeps it for the rest
// of the run. programName is argv[0].
GlyphMaker SystemGlyphMaker(const char* programName);

}  // namespace snap
