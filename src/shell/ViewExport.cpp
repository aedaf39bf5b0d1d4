/*
 * Chooses a picture by the kind of the view's data, then encodes it as PNG in memory. The branches
 * only have to leave a QImage; a null one is reported once for all of them.
 */
#include "shell/ViewExport.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPixmap>

#include "view/CDataView.h"

namespace shell {

QByteArray ViewImagePng(view::CDataView& view, QString& why, QString* note) {
  if (note != nullptr) note->clear();
  QImage image;
  if (view.Data() && view.Data()->Kind() == model::DataKind::TwoD) {
    const render::OffscreenImage* decoded = view.DecodedImage();
    static const render::OffscreenImage kNone(0, 0);
    const render::OffscreenImage& offscreen = decoded != nullptr ? *decoded : kNone;
    const auto width = static_cast<int>(offscreen.imageWidth);
    const auto height = static_cast<int>(offscreen.imageHeight);
    // Wrapping the pixels is valid only while the image lies inside its block.
    if (width <= 0 || height <= 0 || width > offscreen.Width() || height > offscreen.Height()) {
      why = QStringLiteral("this view has decoded no 2D image yet: read first");
      return {};
    }
    // Blue, green, red, alpha in memory: the little-endian form of ARGB32, not premultiplied.
    image = QImage(offscreen.Bits(), width, height, offscreen.Pitch(), QImage::Format_ARGB32).copy();
  } else if (view.Data() && view.Data()->Kind() == model::DataKind::Text && view.Grid().Rows() > 0) {
    uint64_t rows = 0;
    image = view.TextGridPicture(kImageGridRows, rows);
    // With 70000 rows, 65536 drawn is the plain limit; 32768 drawn means the row count was halved
    // to fit the memory, and the note says so.
    if (note != nullptr && !image.isNull() && rows < view.Grid().Rows())
      *note = QStringLiteral(" (the first %1 of %2 rows%3)")
                  .arg(rows)
                  .arg(view.Grid().Rows())
                  .arg(rows < kImageGridRows ? QStringLiteral(": no more fit the memory") : QString());
  } else {
    // Also taken by a text view without rows and a view without data.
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
