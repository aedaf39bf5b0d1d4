#pragma once
// What the view writes around the graph's plot: its vertical range (the maximum at the plot's
// top edge, the minimum at its bottom edge, in the left margin) and its sample range (the first
// index under the plot's left end, the last under its sample), in the margins the plot leaves,
// so that the plot's own pixels stay as the renderer draws them.

#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QPainter;

namespace model {
struct Resolved1D;
}

namespace view {

struct GraphScale {
  double minimum = 0.0;
  double maximum = 0.0;
  uint32_t samples = 0;  // the graph's N: indexes 0 to N - 1
};

// The range the plot maps to its height under the record (the record's, or the values' own, as
// the plot takes it: a constant one widened by 1 each way); none without values or samples.
std::optional<GraphScale> GraphScaleOf(const std::vector<double>& values, const model::Resolved1D& record);

// The label texts: a number in at most six significant digits.
QString GraphNumberText(double value);

// Draws the four labels for a client area of size client (the plot inset from it as the renderer
// insets it); nothing when the client leaves no plot.
void PaintGraphLabels(QPainter& painter, const QSize& client, const GraphScale& scale);

}  // namespace view
