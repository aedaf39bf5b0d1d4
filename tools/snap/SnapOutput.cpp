#include "SnapOutput.h"

#include <algorithm>

#include "gl/ClipboardDib.h"
#include "render/OffscreenImage.h"

using namespace render;

namespace snap {

std::optional<std::vector<uint8_t>> MakeDibBlock(const OffscreenImage& image) {
  std::vector<uint8_t> block = gl::MakeClipboardDib(image.Buffer(), image.imageWidth, image.imageHeight);
  if (block.empty()) return std::nullopt;
  return block;
}

bool WriteHexDump(std::ostream& out, const std::vector<uint8_t>& bytes, const std::vector<uint8_t>* changed) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  constexpr std::size_t kPiece = 4096;  // bytes a piece: at most 16 KiB of text
  char text[kPiece * 4];
  for (std::size_t start = 0; start < bytes.size() && out; start += kPiece) {
    const std::size_t end = std::min(bytes.size(), start + kPiece);
    char* at = text;
    for (std::size_t i = start; i < end; ++i) {
      *at++ = kDigits[bytes[i] >> 4];
      *at++ = kDigits[bytes[i] & 15];
      if (changed != nullptr && i < changed->size() && (*changed)[i] != 0) *at++ = '*';
      *at++ = (i % 16 == 15 || i + 1 == bytes.size()) ? '\n' : ' ';
    }
    out.write(text, at - text);
  }
  return static_cast<bool>(out);
}

}  // namespace snap
