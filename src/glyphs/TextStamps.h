#pragma once
// Short lines of text in one font, drawn by QPainter once per line and position fraction and then
// stamped wherever they are shown: the same pixels as QPainter::drawStaticText of the line with a
// black or white pen, at a fraction of the cost.
//
// QPainter's raster engine places a line in steps of 1/64 pixel (the fixed-point position,
// truncated toward zero) and blends grey-antialiased text into 32-bit images with exact integer
// arithmetic; both are reproduced here. Each line is kept as a coverage mask per position
// fraction, taken from QPainter itself (white text on black), and every mask is checked when it
// is made against QPainter drawing the line in black and in white on a coloured background: a
// line that does not come out that way (coloured subpixel antialiasing, gamma-corrected blending,
// glyphs of a tiny font sharing pixels, whose sequential blends one mask cannot give) is not stamped, and its
// caller draws it with QPainter instead.

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QStaticText>
#include <QString>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace glyphs {

class TextStamps {
 public:
  explicit TextStamps(const QFont& font);

  const QFont& Font() const { return font_; }

  // The number of a text's line, laid out on its first use (that allocates; a known text does not).
  int Line(const QString& text);
  // The laid-out width of a line, as QStaticText::size() gives it.
  double Width(int line) const { return lines_[static_cast<std::size_t>(line)].width; }
  // Lines and masks kept.
  std::size_t LineCount() const { return lines_.size(); }
  std::size_t MaskCount() const { return masks_.size(); }
  // Forgets every line and mask (line numbers given out before are void).
  void Clear();

  // Rows of 32-bit pixels (Format_RGB32 or Format_ARGB32_Premultiplied, opaque) to stamp into.
  struct Target {
    uchar* bits = nullptr;
    qsizetype pitch = 0;
    QSize size;
  };
  static Target Of(QImage& image) { return {image.bits(), image.bytesPerLine(), image.size()}; }

  // Blends line with its top left at topLeft into target within clip, as
  // QPainter::drawStaticText with a black or white pen would: offset is where target's pixel
  // (0, 0) lies on the device whose coordinates place the text (a widget's place in its window's
  // backing store). False, with nothing drawn, when that cannot be promised: the line at this
  // position did not match QPainter, or no such line. Positions beyond +-2^24 (NaN included)
  // draw nothing. Prepare, then Stamp.
  bool Draw(QImage& target, const QRect& clip, int line, QPointF topLeft, QPoint offset, QRgb pen);
  // A prepared line at its place: the mask to blend and where its origin lies in the target.
  struct Mask;
  struct Placed {
    const Mask* mask = nullptr;  // none: nothing to draw there
    QPoint origin;
  };
  // Makes the line's mask for that position (the one step that draws with QPainter and
  // allocates); true when it can be stamped. placed: what Stamp then blends (valid until Clear);
  // reach: the target pixels the stamp may touch.
  bool Prepare(int line, QPointF topLeft, QPoint offset, Placed* placed = nullptr, QRect* reach = nullptr);
  // Blends a prepared line. Changes nothing here, so that several threads may stamp at once into
  // parts of one target.
  static void Stamp(const Target& target, const QRect& clip, const Placed& placed, QRgb pen);

 private:
  struct LineData {
    QStaticText text;
    double width = 0;
    // The mask of the fraction last asked for (a line lies at one fraction in every cell of a
    // whole zoom): found without a look-up.
    int lastFraction = -1;
    const Mask* last = nullptr;
  };
  // Coverage of one glyph, or of a whole line whose glyphs share no pixel: pixel (left, top) lies
  // at the whole-pixel part of the line's position plus (left, top).
  struct Part {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage;
  };

 public:
  // The line at one position fraction: its parts, blended in order as QPainter blends its glyphs.
  struct Mask {
    bool exact = false;  // matched QPainter
    std::vector<Part> parts;
    QRect bounds;  // of the parts, from the origin
  };

 private:
  const Mask& MaskFor(int line, int fractionX, int fractionY);
  QImage Rendered(int line, const QStaticText& text, QPointF at, QRgb background, QRgb pen) const;
  bool Parts(int line, QPointF at, const QImage& ink, std::vector<Part>* parts) const;
  bool Crop(const QImage& ink, Part* part) const;
  // Blends part into target (32-bit pixels) with its origin at origin, within clip.
  static void BlendPart(const Target& target, QPoint origin, const Part& part, QRgb pen, const QRect& clip);

  QFont font_;
  int margin_ = 0;      // room around a line's box in the scratch image, for ink beyond it
  int lineHeight_ = 0;  // the box's height
  std::vector<LineData> lines_;
  QHash<QString, int> numbers_;
  std::unordered_map<uint64_t, Mask> masks_;  // (line, fraction x, fraction y)
};

}  // namespace glyphs
