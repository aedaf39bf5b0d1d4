#include "view/PixelNumbers.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <QTransform>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/Rendition.h"
#include "view/Readout.h"

namespace view {

namespace {

constexpr qsizetype kMaxLaidOutTexts = 8192;
// Stamp's caches start again beyond these (a paint never needs nearly as many).
constexpr std::size_t kMaxCellValues = std::size_t{1} << 16;
constexpr std::size_t kMaxStampLines = std::size_t{1} << 14;
constexpr std::size_t kMaxStampMasks = std::size_t{1} << 14;

// Black on light pixels, white on dark ones, by the shown colour's luminance.
QRgb InkFor(QRgb shown) {
  const int luma = (qRed(shown) * 299 + qGreen(shown) * 587 + qBlue(shown) * 114) / 1000;
  return luma >= 128 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
}

// What a pixel's lines depend on within one format: its bytes, or for format "1" its bit.
uint64_t ValueKey(const render::PointInfo& info) {
  if (info.bit >= 0) return (info.raw[0] >> (info.bit & 7)) & 1u;
  uint64_t key = 0;
  std::memcpy(&key, info.raw.data(), std::min<std::size_t>(info.byteCount, sizeof key));
  return key;
}

// A widget that draws a sample line as the view draws its numbers, to see through
// QWidget::render whether text on a window comes out as text drawn into an image (the window's
// glyphs may be of coloured subpixel antialiasing where an image's are grey).
class TextProbe : public QWidget {
 public:
  TextProbe(const QFont& font, const QString& text) : font_(font), text_(text) {
    setAttribute(Qt::WA_DontShowOnScreen);
    resize(Probe().size());
  }
  static QImage Blank(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 0));
    return image;
  }
  QImage Probe() const {
    const QFontMetrics metrics(font_);
    return Blank(QSize(metrics.horizontalAdvance(text_) + 16, metrics.height() + 16));
  }
  void Draw(QPainter& painter) const {
    painter.fillRect(QRect(QPoint(0, 0), size()), QColor(0, 0, 0));
    painter.setFont(font_);
    painter.setPen(Qt::white);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.drawText(QPointF(4.3, 4.6 + QFontMetricsF(font_).ascent()), text_);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    Draw(painter);
  }

 private:
  QFont font_;
  QString text_;
};

bool WindowTextLikeImages(const QFont& font) {
  TextProbe probe(font, QStringLiteral("B255 G8 R0 A9 -0.125e+38 inf nan"));
  QImage rendered = probe.Probe();
  probe.render(&rendered);
  QImage direct = probe.Probe();
  {
    QPainter painter(&direct);
    probe.Draw(painter);
  }
  return rendered == direct;
}

}  // namespace

PixelNumbers::PixelNumbers() = default;
PixelNumbers::~PixelNumbers() = default;

const PixelNumbers::Layout& PixelNumbers::LayoutFor(double zoom, int32_t colorFormat) {
  // One font size for the whole paint, the largest at which a cell's lines fit its cell, and
  // never below a legible 8 pixels: the colour formats have up to four lines (one a component;
  // alpha, the last, only where four fit, from zoom 48), the scalar ones one.
  const int room = static_cast<int>(zoom) - 2;
  const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (room == layoutRoom_ && colorFormat == layoutFormat_ && system == layoutSystemFont_) return layout_;
  const int fitting =
      std::max(1, static_cast<int>(room / (kPixelNumberLegiblePixels * kPixelNumberLineSpacing)));
  const int lines = std::min(PixelNumberLineCount(colorFormat), fitting);
  QFont font = system;
  int pixels =
      std::clamp(static_cast<int>(room / (lines * kPixelNumberLineSpacing)), kPixelNumberLegiblePixels, 24);
  font.setPixelSize(pixels);
  // Wide enough for the format's usual text ("B255", "65535", "-0.125").
  const QString typical = PixelNumberSample(colorFormat);
  while (pixels > kPixelNumberLegiblePixels && QFontMetrics(font).horizontalAdvance(typical) > room)
    font.setPixelSize(--pixels);
  // Every number of the format in one font: the widest (-1.234e-38) fits too, down to 6 pixels.
  const QString widest = PixelNumberWidest(colorFormat);
  while (pixels > kPixelNumberSmallestPixels && QFontMetrics(font).horizontalAdvance(widest) > room)
    font.setPixelSize(--pixels);
  const QFont small = font;
  layout_ = Layout{room, lines, font, small, static_cast<double>(QFontMetrics(font).height())};
  layoutRoom_ = room;
  layoutFormat_ = colorFormat;
  layoutSystemFont_ = system;
  return layout_;
}

int PixelNumbers::Paint(QPainter& painter, const render::IRendition& rendition,
                        const std::vector<uint8_t>& bytes, int32_t colorFormat, const QImage& image,
                        const Cells& cells) {
  const Layout& layout = LayoutFor(cells.zoom, colorFormat);
  const double z = cells.zoom;
  const QFontMetrics metrics(layout.font);
  if (layout.font != textsFont_) {
    texts_.clear();
    textsFont_ = layout.font;
  }
  QHash<QString, QStaticText> smallTexts;  // the rare long numbers: not kept
  int drawn = 0;
  painter.save();
  painter.setFont(layout.font);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  for (int64_t y = cells.y0; y < cells.y1; ++y) {
    for (int64_t x = cells.x0; x < cells.x1; ++x) {
      const render::PointInfo info =
          rendition.Describe(bytes, static_cast<double>(x), static_cast<double>(y));
      if (info.what != render::PointInfo::What::Pixel || info.byteCount == 0) continue;
      painter.setPen(QColor::fromRgb(InkFor(image.pixel(static_cast<int>(x), static_cast<int>(y)))));
      const QRectF cell(static_cast<double>(x) * z - static_cast<double>(cells.h),
                        static_cast<double>(y) * z - static_cast<double>(cells.v), z, z);
      const RawElement raw{info.raw.data(), static_cast<int>(info.byteCount), info.bit};
      const QStringList texts = PixelNumberLines(colorFormat, raw).mid(0, layout.lines);
      const bool wide = layout.lines == 1 && metrics.horizontalAdvance(texts.value(0)) > layout.room;
      if (wide) painter.setFont(layout.small);
      // Each line centred, the block of lines centred in the cell. The laid-out lines are kept
      // between paints (the texts repeat: components, neighbouring values), which makes drawing
      // them several times cheaper than laying them out anew.
      QHash<QString, QStaticText>& laidOut = wide ? smallTexts : texts_;
      double top = cell.center().y() - layout.lineHeight * static_cast<double>(texts.size()) / 2.0;
      for (const QString& text : texts) {
        auto found = laidOut.find(text);
        if (found == laidOut.end()) {
          if (laidOut.size() >= kMaxLaidOutTexts) laidOut.clear();
          QStaticText line(text);
          line.setTextFormat(Qt::PlainText);
          line.prepare(QTransform(), painter.font());
          found = laidOut.insert(text, line);
        }
        painter.drawStaticText(QPointF(cell.center().x() - found->size().width() / 2.0, top), *found);
        top += layout.lineHeight;
      }
      if (wide) painter.setFont(layout.font);
      ++drawn;
    }
  }
  painter.restore();
  return drawn;
}

int PixelNumbers::Prepare(QPoint toPicture, const RasterWindow& window, const render::IRendition& rendition,
                          const std::vector<uint8_t>& bytes, int32_t colorFormat, const QImage& image,
                          const Cells& cells) {
  prepared_ = false;
  // Whole zooms only: there each line lies at one position fraction in every cell, so it is
  // drawn once (other zooms would draw nearly every line anew at each scroll).
  const double z = cells.zoom;
  if (!stampingAllowed_ || z != std::floor(z) || window.image == nullptr) return -1;
  const Layout& layout = LayoutFor(z, colorFormat);
  if (!stamps_ || stamps_->Font() != layout.font || smallStamps_->Font() != layout.small) {
    stamps_ = std::make_unique<glyphs::TextStamps>(layout.font);
    smallStamps_ = std::make_unique<glyphs::TextStamps>(layout.small);
    cells_.clear();
    cellsFormat_ = -1;
    // Text on the window as in an image, or this layout's numbers are never stamped.
    windowLikeImages_ = WindowTextLikeImages(layout.font) && WindowTextLikeImages(layout.small);
  }
  if (!windowLikeImages_) return -1;
  if (cellsFormat_ != colorFormat || cells_.size() > kMaxCellValues ||
      stamps_->LineCount() > kMaxStampLines || smallStamps_->LineCount() > kMaxStampLines ||
      stamps_->MaskCount() > kMaxStampMasks || smallStamps_->MaskCount() > kMaxStampMasks) {
    cells_.clear();
    stamps_->Clear();
    smallStamps_->Clear();
    cellsFormat_ = colorFormat;
    stampable_ = true;
  }
  if (!stampable_) return -1;

  // Each value's lines and each line's mask at its place; and how far any text reaches above or
  // below its cell, so that a band of rows knows which cells to stamp.
  const QPoint offset = window.offset - toPicture;
  const QPointF shift(toPicture);
  reachAbove_ = 0;
  reachBelow_ = 0;
  placed_.clear();
  rowStarts_.clear();
  int count = 0;
  for (int64_t y = cells.y0; y < cells.y1; ++y) {
    rowStarts_.push_back(placed_.size());
    for (int64_t x = cells.x0; x < cells.x1; ++x) {
      const render::PointInfo info =
          rendition.Describe(bytes, static_cast<double>(x), static_cast<double>(y));
      if (info.what != render::PointInfo::What::Pixel || info.byteCount == 0) continue;
      auto found = cells_.find(ValueKey(info));
      if (found == cells_.end()) {
        // A value not seen yet: its lines as Paint makes them.
        const RawElement raw{info.raw.data(), static_cast<int>(info.byteCount), info.bit};
        const QStringList texts = PixelNumberLines(colorFormat, raw).mid(0, layout.lines);
        CellLines lines;
        lines.count = static_cast<int>(std::min<qsizetype>(texts.size(), 4));
        lines.wide =
            layout.lines == 1 && QFontMetrics(layout.font).horizontalAdvance(texts.value(0)) > layout.room;
        glyphs::TextStamps& stamps = lines.wide ? *smallStamps_ : *stamps_;
        for (int i = 0; i < lines.count; ++i) lines.line[i] = stamps.Line(texts[i]);
        found = cells_.emplace(ValueKey(info), lines).first;
      }
      const CellLines& lines = found->second;
      const QRgb ink = InkFor(image.pixel(static_cast<int>(x), static_cast<int>(y)));
      const QRectF cell(static_cast<double>(x) * z - static_cast<double>(cells.h),
                        static_cast<double>(y) * z - static_cast<double>(cells.v), z, z);
      glyphs::TextStamps& stamps = lines.wide ? *smallStamps_ : *stamps_;
      double top = cell.center().y() - layout.lineHeight * static_cast<double>(lines.count) / 2.0;
      const int cellTop = static_cast<int>(std::floor(cell.top())) + toPicture.y();
      const int cellBottom = static_cast<int>(std::ceil(cell.bottom())) + toPicture.y();
      for (int i = 0; i < lines.count; ++i) {
        const int line = lines.line[i];
        QRect reach;
        glyphs::TextStamps::Placed placed;
        if (!stamps.Prepare(line, QPointF(cell.center().x() - stamps.Width(line) / 2.0, top) + shift, offset,
                            &placed, &reach)) {
          stampable_ = false;  // a line QPainter draws otherwise: this layout is painted
          return -1;
        }
        if (placed.mask != nullptr) placed_.push_back(Stamped{placed, ink});
        if (!reach.isEmpty()) {
          reachAbove_ = std::max(reachAbove_, cellTop - reach.top());
          reachBelow_ = std::max(reachBelow_, reach.bottom() + 1 - cellBottom);
        }
        top += layout.lineHeight;
      }
      ++count;
    }
  }
  rowStarts_.push_back(placed_.size());
  prepared_ = true;
  return count;
}

void PixelNumbers::StampRows(const glyphs::TextStamps::Target& picture, QPoint toPicture, const QRect& clip,
                             const Cells& cells) const {
  if (!prepared_ || clip.isEmpty()) return;
  // The cell rows whose text may reach the clip's rows, all of their lines in the order Paint
  // draws them, so that each pixel takes its lines in that order.
  const double z = cells.zoom;
  const double b0 = clip.top() - toPicture.y() + cells.v;
  const double b1 = clip.bottom() + 1 - toPicture.y() + cells.v;
  const int64_t y0 = std::max(cells.y0, static_cast<int64_t>(std::floor((b0 - reachBelow_) / z)));
  const int64_t y1 = std::min(cells.y1, static_cast<int64_t>(std::ceil((b1 + reachAbove_) / z)));
  if (y0 >= y1) return;
  const std::size_t from = rowStarts_[static_cast<std::size_t>(y0 - cells.y0)];
  const std::size_t to = rowStarts_[static_cast<std::size_t>(y1 - cells.y0)];
  for (std::size_t i = from; i < to; ++i)
    glyphs::TextStamps::Stamp(picture, clip, placed_[i].placed, placed_[i].ink);
}

}  // namespace view
