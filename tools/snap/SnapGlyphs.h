#pragma once
// The glyph set of the hex grid from the desktop's fixed-pitch font, as the view draws it.

#include <optional>
#include <string>

#include "render/HexText.h"

namespace snap {

// Needs a QGuiApplication. Nothing (with the reason in why) when this build has no glyph maker.
std::optional<GlyphSet> MakeSystemHexGlyphs(std::string& why);

}  // namespace snap
