/*
 * Encodes a view's picture as PNG in memory. 2D data supplies its decoded pixels, while any other
 * view, even one without data, is grabbed from its viewport. Both paths fill one QImage that
 * shares the null check and the encoder, and why is written only on failure.
 */
#include "shell/ViewExport.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPixmap>

#include "view/CDataView.h"

namespace shell {

QByteArray ViewImagePng(view::CDataView& view, QString& why) {
  QImage image;
  if (view.Data() && view.Data()->Kind() == model::DataKind::TwoD) {
    const render::OffscreenImage* decoded = view.DecodedImage();
    static const render::OffscreenImage kNone(0, 0);
    const render::OffscreenImage& offscreen = decoded != nullptr ? *decoded : kNone;
    const auto width = static_cast<int>(offscreen.imageWidth);
    const auto height = static_cast<int>(offscreen.imageHeight);
    // A missing image arrives here as the 0 x 0 kNone and is refused. The upper bounds keep QImage
    // inside the buffer: 640 columns in a 512 wide buffer fail.
    if (width <= 0 || height <= 0 || width > offscreen.Width() || height > offscreen.Height()) {
      why = QStringLiteral("this view has decoded no 2D image yet: read first");
      return {};
    }
    // Blue, green, red, alpha in memory: the little-endian form of ARGB32, not premultiplied.
    image = QImage(offscreen.Bits(), width, height, offscreen.Pitch(), QImage::Format_ARGB32).copy();
  } else {
    image = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  if (image.isNull()) {
    why = QStringLiteral("not enough memory for the picture");
    return {};
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(image)) {
    why = QStringLiteral("the picture cannot be encoded as PNG: ") + writer.errorString();
    return {};
  }
  return bytes;
}

}  // namespace shell
