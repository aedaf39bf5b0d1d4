#include <new>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "SnapPng.h"

namespace snap {

std::optional<std::vector<uint8_t>> EncodePng(const uint8_t* bgra, int32_t width, int32_t height,
                                              int32_t pitch) {
  if (bgra == nullptr || width <= 0 || height <= 0 || pitch < width * 4LL) return std::nullopt;
  // Little-endian B, G, R, X bytes are the 0xXXRRGGBB words of Format_RGB32.
  const QImage view(bgra, width, height, pitch, QImage::Format_RGB32);
  const QImage opaque = view.convertToFormat(QImage::Format_RGB888);
  if (opaque.isNull()) return std::nullopt;
  QByteArray encoded;
  QBuffer device(&encoded);
  if (!device.open(QIODevice::WriteOnly) || !opaque.save(&device, "PNG")) return std::nullopt;
  try {
    return std::vector<uint8_t>(encoded.begin(), encoded.end());
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace snap
