#pragma once
// The numbers a 2D view draws inside its pixels at high zoom: each visible cell's value (one
// component a line for the colour formats), black on light pixels and white on dark ones, each
// line centred and the block of lines centred in its cell, in the desktop's fixed-pitch font at
// the largest size at which the format's usual text fits (never below a legible 8 pixels), made
// smaller where the format's widest text needs it (never below 6), the same for every value.
//
// Two ways to the same pixels: Paint draws the lines with QPainter on the window; Stamp blends
// lines drawn once (glyphs::TextStamps) into the enlarged picture before it is copied to the
// window, wherever that is known to give what Paint would (a raster backing store of 32-bit
// pixels at whole-pixel offsets, text antialiased in grey as in an image).

#include <QFont>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QStaticText>
#include <QString>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "glyphs/TextStamps.h"
#include "view/RasterWindow.h"

class QPainter;

namespace render {
class IRendition;
}

namespace view {

// Never a smaller font than this, lines this far apart.
inline constexpr int kPixelNumberLegiblePixels = 8;
// The font the widest numbers of a format may take all numbers of the format down to.
inline constexpr int kPixelNumberSmallestPixels = 6;
inline constexpr double kPixelNumberLineSpacing = 1.25;

class PixelNumbers {
 public:
  // Image cells [x0, x1) x [y0, y1) at zoom z, with the scroll positions h and v: image pixel
  // (x, y) covers window pixels [x * z - h, (x + 1) * z - h) across and likewise down.
  struct Cells {
    int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double zoom = 1;
    int64_t h = 0, v = 0;
  };

  PixelNumbers();
  ~PixelNumbers();
  PixelNumbers(const PixelNumbers&) = delete;
  PixelNumbers& operator=(const PixelNumbers&) = delete;

  // Draws the numbers of cells on painter's device; image is the decoded picture (its pixel
  // colours choose black or white). Returns the number of cells drawn.
  int Paint(QPainter& painter, const render::IRendition& rendition, const std::vector<uint8_t>& bytes,
            int32_t colorFormat, const QImage& image, const Cells& cells);
  // Makes ready what stamping the numbers of cells needs (each value's lines, each line's mask
  // at its place), for a picture whose pixel p + toPicture is window point p: the number of
  // cells with a number, or -1 when they cannot be stamped with the pixels Paint would give on
  // window (then Paint draws them).
  int Prepare(QPoint toPicture, const RasterWindow& window, const render::IRendition& rendition,
              const std::vector<uint8_t>& bytes, int32_t colorFormat, const QImage& image,
              const Cells& cells);
  // Stamps the numbers made ready by the last Prepare into picture within clip (picture pixels),
  // over the enlarged image already there: every number that reaches the clip, in Paint's order.
  // Changes nothing here, so that bands of one picture may be stamped on several threads at once.
  void StampRows(const glyphs::TextStamps::Target& picture, QPoint toPicture, const QRect& clip,
                 const Cells& cells) const;

  // Stamp always says -1, so that every paint takes Paint; for comparing the two in tests.
  void SetStampingAllowed(bool allowed) { stampingAllowed_ = allowed; }

 private:
  // The fonts and lines of one zoom and format.
  struct Layout {
    int room = 0;  // cell pixels the text may use across and down
    int lines = 1;
    QFont font;
    QFont small;  // for numbers wider than the room even so (one line only): the same font
    double lineHeight = 0;
  };
  // A value's lines in the stamps: the small font's when wide.
  struct CellLines {
    int count = 0;
    bool wide = false;
    int line[4] = {};
  };
  const Layout& LayoutFor(double zoom, int32_t colorFormat);

  int layoutRoom_ = -1;
  int layoutFormat_ = -1;
  QFont layoutSystemFont_;
  Layout layout_;

  // Paint's laid-out lines, kept between paints (the texts repeat).
  QFont textsFont_;
  QHash<QString, QStaticText> texts_;

  // Stamp's lines of the current layout, and each value's lines (by its raw bits).
  std::unique_ptr<glyphs::TextStamps> stamps_;
  std::unique_ptr<glyphs::TextStamps> smallStamps_;
  std::unordered_map<uint64_t, CellLines> cells_;
  int cellsFormat_ = -1;
  bool windowLikeImages_ = false;  // the window's text comes out as text drawn into an image
  bool stampable_ = false;         // no line of this layout and format has failed to match QPainter
  bool prepared_ = false;          // the last Prepare made its cells ready
  int reachAbove_ = 0;             // how far the prepared text reaches above its cells, in pixels
  int reachBelow_ = 0;             // and below
  // The prepared lines in Paint's order, and where each cell row's begin.
  struct Stamped {
    glyphs::TextStamps::Placed placed;
    QRgb ink = 0;
  };
  std::vector<Stamped> placed_;
  std::vector<std::size_t> rowStarts_;
  bool stampingAllowed_ = true;
};

}  // namespace view
