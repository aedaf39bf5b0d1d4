#include "SnapGlyphs.h"

#include <QGuiApplication>

#if QUORVEL_HAVE_HEXGLYPHS
#include "view/HexGlyphs.h"
#endif

namespace snap {

std::optional<GlyphSet> MakeSystemHexGlyphs(std::string& why) {
  if (QGuiApplication::instance() == nullptr) {
    why = "no GUI application for fonts";
    return std::nullopt;
  }
#if QUORVEL_HAVE_HEXGLYPHS
  return MakeViewHexGlyphs();
#else
  why = "this build has no glyph maker (quorvel_hexglyphs)";
  return std::nullopt;
#endif
}

}  // namespace snap
