#include "view/RasterWindow.h"

#include <QPaintEngine>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/WorkerPool.h"
#include "gl/ZoomBlit.h"

namespace view {

bool FindRasterWindow(const QPainter& painter, RasterWindow* window) {
  QPaintEngine* engine = painter.paintEngine();
  if (engine == nullptr || engine->type() != QPaintEngine::Raster || painter.hasClipping() ||
      painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
    return false;
  QPaintDevice* device = engine->paintDevice();
  if (device == nullptr || device->devType() != QInternal::Image) return false;
  auto* image = static_cast<QImage*>(device);
  // Its own pixels (a shared image would be copied by the first write, away from the window).
  if ((image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied) ||
      !image->isDetached())
    return false;
  const QTransform transform = painter.deviceTransform();
  if (transform.type() > QTransform::TxTranslate) return false;
  const double dx = transform.dx();
  const double dy = transform.dy();
  if (dx != std::floor(dx) || dy != std::floor(dy) || std::abs(dx) > 1e6 || std::abs(dy) > 1e6) return false;
  const QRegion clip = engine->systemClip();
  if (clip.isEmpty()) return false;  // a painter without one is not a window's
  window->image = image;
  window->offset = QPoint(static_cast<int>(dx), static_cast<int>(dy));
  window->clip = clip;
  return true;
}

namespace {

// Where band k of shares begins among size rows. For a plain copy the first band is half as
// large again as the others, since the calling thread takes it at once while the helpers are
// still waking (3 threads so: 0.084-0.096 ms for a full HD viewport at zoom 1, against
// 0.110-0.125 for even bands on 2 or 4); an enlargement, which also stamps the numbers, keeps
// even bands (uneven ones were slower there).
int64_t BandEdge(int k, int shares, int64_t size, bool firstLarger) {
  if (k <= 0) return 0;
  if (k >= shares) return size;
  if (!firstLarger) return size * k / shares;
  return size * (2 * int64_t{k} + 1) / (2 * int64_t{shares} + 1);
}

}  // namespace

QRect BlitIntoWindow(const RasterWindow& window, const QRect& part, const gl::Buffer2D<gl::Pixel4>& pixels,
                     double z, int64_t h, int64_t v, std::vector<std::vector<int32_t>>& columns,
                     BandWritten written, void* context) {
  // The part on the image, and the image seen from the part's top left: window pixel (x, y)
  // of the part is pixel (x - left, y - top) there, with the origins moved by as much.
  const QRect onImage = part.translated(window.offset) & window.image->rect();
  if (onImage.isEmpty()) return {};
  const QRect inWindow = onImage.translated(-window.offset);
  QImage& image = *window.image;
  const int32_t pitch = static_cast<int32_t>(image.bytesPerLine());
  uchar* corner = image.bits() + static_cast<qsizetype>(onImage.top()) * pitch +
                  static_cast<qsizetype>(onImage.left()) * 4;
  const double originX = static_cast<double>(h + inWindow.left());
  const double originY = static_cast<double>(v + inWindow.top());
  // Bands of at least 64 rows and 256 KiB: a full-screen part copies 8 MB. At most three threads
  // for a plain copy (more wait longer for their helpers than they save), four when enlarging
  // (the numbers are stamped in the bands too).
  const int64_t bytes = int64_t{inWindow.width()} * inWindow.height() * 4;
  const int most = std::min(z == 1.0 ? 3 : 4, base::MostShareThreads());
  const int threads =
      static_cast<int>(std::clamp<int64_t>(std::min<int64_t>(bytes >> 18, inWindow.height() / 64), 1, most));
  if (columns.size() < static_cast<std::size_t>(threads)) columns.resize(static_cast<std::size_t>(threads));
  gl::BlitRect bands[4];
  if (z == 1.0) {
    // Each window pixel takes the image pixel (x + h, y + v), as ZoomBlit's pixel centres give
    // at zoom 1: the rows of the part that lie on the image, copied as they are.
    const int64_t x0 = std::max<int64_t>(inWindow.left(), -h);
    const int64_t x1 = std::min<int64_t>(int64_t{inWindow.right()} + 1, int64_t{pixels.width} - h);
    const int64_t y0 = std::max<int64_t>(inWindow.top(), -v);
    const int64_t y1 = std::min<int64_t>(int64_t{inWindow.bottom()} + 1, int64_t{pixels.height} - v);
    if (x0 >= x1 || y0 >= y1 || pixels.data == nullptr) return {};
    const auto bytes = static_cast<std::size_t>(x1 - x0) * 4;
    auto rows = [&](int share, int shares) {
      const int64_t from = y0 + BandEdge(share, shares, y1 - y0, true);
      const int64_t to = y0 + BandEdge(share + 1, shares, y1 - y0, true);
      for (int64_t y = from; y < to; ++y)
        std::memcpy(corner + (y - inWindow.top()) * pitch + (x0 - inWindow.left()) * 4,
                    pixels.Row(static_cast<int32_t>(y + v)) + (x0 + h) * 4, bytes);
      if (written != nullptr && from < to)
        written(context, QRect(static_cast<int>(x0), static_cast<int>(from), static_cast<int>(x1 - x0),
                               static_cast<int>(to - from)));
    };
    if (threads == 1)
      rows(0, 1);
    else
      base::RunShares(rows, threads, threads);
    return QRect(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                 static_cast<int>(y1 - y0));
  }
  constexpr int kPieceRows = 96;  // with the pixels a band's numbers are stamped over, about 1 MB
  auto band = [&](int share, int shares) {
    const int top = static_cast<int>(BandEdge(share, shares, inWindow.height(), false));
    const int bottom = static_cast<int>(BandEdge(share + 1, shares, inWindow.height(), false));
    gl::Buffer2D<gl::Pixel4> to(inWindow.width(), inWindow.height(), pitch, static_cast<void*>(corner));
    const int step = written != nullptr ? kPieceRows : bottom - top;
    gl::BlitRect& mine = bands[share];
    for (int from = top; from < bottom; from += step) {
      const int rows = std::min(step, bottom - from);
      const gl::BlitRect piece = gl::ZoomBlit(to, 0, from, inWindow.width(), rows, pixels, z, originX,
                                              originY, columns[static_cast<std::size_t>(share)]);
      if (piece.Empty()) continue;
      if (mine.Empty()) mine = piece;
      mine.left = std::min(mine.left, piece.left);
      mine.right = std::max(mine.right, piece.right);
      mine.top = std::min(mine.top, piece.top);
      mine.bottom = std::max(mine.bottom, piece.bottom);
      if (written != nullptr)
        written(context, QRect(piece.left, piece.top, piece.right - piece.left, piece.bottom - piece.top)
                             .translated(inWindow.topLeft()));
    }
  };
  if (threads == 1)
    band(0, 1);
  else
    base::RunShares(band, threads, threads);
  QRect done;
  for (int i = 0; i < threads; ++i)
    if (!bands[i].Empty())
      done |=
          QRect(bands[i].left, bands[i].top, bands[i].right - bands[i].left, bands[i].bottom - bands[i].top)
              .translated(inWindow.topLeft());
  return done;
}

}  // namespace view
