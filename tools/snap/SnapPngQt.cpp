#include <new>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "SnapPng.h"

namespace snap {

std::optional<std::vector<uint8_t>> EncodePng(const uint8_t* bgra, int32_t width, int32_t height,
                                              int32_t pitch) {
  if (bgra == nullptr || width <= 0 || height <= 0 || pitch < width * 4LL) return std::nullopt;
  // A failed allocation anywhere in the encoding is a failed encoding, never the end of the run.
  try {
    // Little-endian B, G, R, X bytes are the 0xXXRRGGBB words of Format_RGB32, which the PNG
    // writer stores as opaque 8-bit RGB as it is: no converted copy of a large picture (whose
    // conversion threads cannot even be started when memory runs short).
    const QImage view(bgra, width, height, pitch, QImage::Format_RGB32);
    QByteArray encoded;
    QBuffer device(&encoded);
    if (!device.open(QIODevice::WriteOnly) || !view.save(&device, "PNG")) return std::nullopt;
    return std::vector<uint8_t>(encoded.begin(), encoded.end());
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace snap
