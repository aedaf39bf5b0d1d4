#pragma once
// What quorvel-snap writes: the clipboard block of a decoded image, PNG pictures (SnapPng.h) and
// hex dumps. The files themselves are written by cli::OutputSet, whole or not at all.

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "SnapPng.h"

namespace render {
class OffscreenImage;
}  // namespace render

namespace snap {

// The clipboard block of the last decoded image: 40-byte BITMAPINFOHEADER (little-endian, height
// positive) followed by the image rows bottom-up, w * 4 bytes each, fourth byte as stored.
// Nothing when no image was decoded or the block cannot be allocated.
std::optional<std::vector<uint8_t>> MakeDibBlock(const render::OffscreenImage& image);

// The bytes as text: 16 two-digit uppercase hexadecimal numbers a line, separated by one space,
// written a bounded piece at a time (the text of a large read is never held whole). False when
// the stream failed.
// With changed (one entry a byte, non-zero for a changed one), a changed byte's digits are
// followed by "*".
bool WriteHexDump(std::ostream& out, const std::vector<uint8_t>& bytes,
                  const std::vector<uint8_t>* changed = nullptr);

}  // namespace snap
