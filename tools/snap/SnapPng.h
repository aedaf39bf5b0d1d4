#pragma once
// PNG encoding of quorvel-snap's pictures, by the platform's image library: Qt's PNG writer
// (SnapPngQt.cpp) or the Windows Imaging Component (SnapPngWic.cpp). Both write the same
// pixels: 8-bit RGB, no alpha.

#include <cstdint>
#include <optional>
#include <vector>

namespace snap {

// PNG file bytes of the top-left width x height pixels of a top-down BGRA block with the given
// pitch, opaque (the fourth byte is ignored, as a screen ignores it). Nothing on failure.
std::optional<std::vector<uint8_t>> EncodePng(const uint8_t* bgra, int32_t width, int32_t height,
                                              int32_t pitch);

}  // namespace snap
