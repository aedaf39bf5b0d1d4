/*
 * Works out the value range a 1D graph spans and writes the numbers around its plot. GraphScaleOf
 * turns the converted values and their record into a GraphScale, which PaintGraphLabels later
 * takes to place text in the margins given by the plot's constants. Nothing is kept between calls.
 */
#include "view/GraphLabels.h"

#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "model/ResolvedSettings.h"
#include "render/PlotGraph.h"

namespace view {

namespace {

const QColor kLabelColour(170, 170, 170);
constexpr int kLabelPixels = 11;
constexpr int kGap = 4;  // between a label and the plot's edge

}  // namespace

std::optional<GraphScale> GraphScaleOf(const std::vector<double>& values, const model::Resolved1D& record) {
  // Only the values at hand are scanned for an automatic range, but the scale returned keeps the
  // record's full count.
  const std::size_t samples = std::min<std::size_t>(record.samples, values.size());
  if (values.empty() || record.samples == 0) return std::nullopt;
  double lo = record.viewMin;
  double hi = record.viewMax;
  if (record.viewAuto) {
    const render::ValueBounds bounds = render::AutoRange(values, samples, record);
    lo = bounds.lo;
    hi = bounds.hi;
  }
  // A flat range has no height to map, so 5 to 5 becomes 4 to 6; fixed ranges are widened too.
  if (lo == hi) {
    lo -= 1.0;
    hi += 1.0;
  }
  return GraphScale{lo, hi, record.samples};
}

QString GraphNumberText(double value) {
  if (value == 0.0) return QStringLiteral("0");  // no "-0"
  return QString::number(value, 'g', 6);
}

void PaintGraphLabels(QPainter& painter, const QSize& client, const GraphScale& scale) {
  const int left = render::kPlotMarginLeft;
  const int top = render::kPlotMarginTop;
  const int right = client.width() - render::kPlotMarginRight;
  const int bottom = client.height() - render::kPlotMarginBottom;
  if (bottom < render::kPlotMinimumClientHeight - render::kPlotMarginBottom || right <= left) return;
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(kLabelPixels);
  painter.save();
  painter.setFont(font);
  painter.setPen(kLabelColour);
  const int line = QFontMetrics(font).height();
  // The range at the left edge, each centred on its row of the plot (kept inside the client).
  const auto atRow = [&](int y, double value) {
    // The inner max keeps clamp's upper bound from falling below 0 when the client is shorter than
    // a line.
    const int at = std::clamp(y - line / 2, 0, std::max(0, client.height() - line));
    painter.drawText(QRect(0, at, left - kGap, line), Qt::AlignRight | Qt::AlignVCenter,
                     GraphNumberText(value));
  };
  atRow(top, scale.maximum);
  atRow(bottom, scale.minimum);
  // The samples below the plot: 0 at its left end, N - 1 under its own place.
  const int below = bottom + kGap;
  painter.drawText(QRect(left, below, (right - left) / 2, line), Qt::AlignLeft | Qt::AlignTop,
                   QStringLiteral("0"));
  if (scale.samples > 1) {
    // Each sample takes 1/N of the width: with N = 4 and a plot from 50 to 450, the last index
    // sits at 350.
    const double last = left + (right - left) * (static_cast<double>(scale.samples) - 1.0) / scale.samples;
    const QString text = QString::number(scale.samples - 1);
    const int width = QFontMetrics(font).horizontalAdvance(text);
    // The text ends at its sample, but starts at least its own width right of the plot's left end,
    // clear of the "0"; that bound wins over the client's right edge.
    const int x =
        std::max(left + width, std::min(static_cast<int>(std::lround(last)) - width, client.width() - width));
    painter.drawText(QRect(x, below, width, line), Qt::AlignRight | Qt::AlignTop, text);
  }
  painter.restore();
}

}  // namespace view
