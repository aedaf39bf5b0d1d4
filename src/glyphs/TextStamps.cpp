#include "glyphs/TextStamps.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>
#include <QTransform>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>

namespace glyphs {

namespace {

// The raster engine's multiplication of the four bytes of x by a / 255 (rounded its way).
inline uint32_t ByteMul(uint32_t x, uint32_t a) {
  uint32_t t = (x & 0xff00ffu) * a;
  t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
  x = ((x >> 8) & 0xff00ffu) * a;
  x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
  return x | t;
}

// An opaque pen over d at coverage c, as the raster engine blends a grey glyph mask: the pen
// scaled by the coverage plus what the scaled pen leaves of d (c = 0 keeps d, 255 gives the pen).
inline uint32_t Blend(uint32_t d, uint32_t c, uint32_t pen) {
  return ByteMul(pen, c) + ByteMul(d, 255u - c);
}

// One row of a mask over n pixels of d. A pen whose bytes are each 0 or 255 (black, white)
// scales to the coverage or to 0 exactly, which lets four pixels go at once in 16-bit lanes.
void BlendRow(uint32_t* d, const uint8_t* c, int n, uint32_t pen) {
  int i = 0;
#if defined(__SSE2__)
  bool wholeBytes = true;
  for (int b = 0; b < 32; b += 8)
    wholeBytes = wholeBytes && (((pen >> b) & 255u) == 0 || ((pen >> b) & 255u) == 255);
  if (wholeBytes) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi8(static_cast<char>(0xff));
    const __m128i round = _mm_set1_epi16(0x80);
    const __m128i penBytes = _mm_set1_epi32(static_cast<int>(pen));
    for (; i + 4 <= n; i += 4) {
      int four = 0;
      std::memcpy(&four, c + i, 4);
      if (four == 0) continue;  // most of a line's box is bare
      __m128i cover = _mm_cvtsi32_si128(four);
      cover = _mm_unpacklo_epi8(cover, cover);
      cover = _mm_unpacklo_epi16(cover, cover);         // each pixel's coverage in its four bytes
      const __m128i rest = _mm_xor_si128(cover, ones);  // 255 - c
      const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
      __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(pixels, zero), _mm_unpacklo_epi8(rest, zero));
      __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(pixels, zero), _mm_unpackhi_epi8(rest, zero));
      lo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), round), 8);
      hi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), round), 8);
      const __m128i kept = _mm_packus_epi16(lo, hi);
      const __m128i out = _mm_add_epi8(_mm_and_si128(cover, penBytes), kept);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), out);
    }
  }
#endif
  for (; i < n; ++i) d[i] = Blend(d[i], c[i], pen);
}

constexpr QRgb kBlack = 0xff000000u;
constexpr QRgb kWhite = 0xffffffffu;
// The background of the check of each mask: three different levels, none at either end.
constexpr QRgb kCheckBackground = 0xff3080d0u;

}  // namespace

void TextStamps::BlendPart(const Target& target, QPoint origin, const Part& part, QRgb pen,
                           const QRect& clip) {
  const int left = origin.x() + part.left;
  const int top = origin.y() + part.top;
  const QRect area = QRect(left, top, part.width, part.height) & clip & QRect(QPoint(0, 0), target.size);
  if (area.isEmpty()) return;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const uint8_t* c = part.coverage.data() +
                       static_cast<std::size_t>(y - top) * static_cast<std::size_t>(part.width) +
                       (area.left() - left);
    BlendRow(reinterpret_cast<uint32_t*>(target.bits + y * target.pitch) + area.left(), c, area.width(), pen);
  }
}

TextStamps::TextStamps(const QFont& font) : font_(font) {
  const QFontMetrics metrics(font_);
  lineHeight_ = std::max(1, metrics.height());
  margin_ = lineHeight_ + 4;
}

void TextStamps::Clear() {
  lines_.clear();
  numbers_.clear();
  masks_.clear();
}

int TextStamps::Line(const QString& text) {
  const auto found = numbers_.constFind(text);
  if (found != numbers_.cend()) return *found;
  LineData data;
  data.text = QStaticText(text);
  data.text.setTextFormat(Qt::PlainText);
  data.text.prepare(QTransform(), font_);
  data.width = data.text.size().width();
  const int number = static_cast<int>(lines_.size());
  lines_.push_back(std::move(data));
  numbers_.insert(text, number);
  return number;
}

QImage TextStamps::Rendered(int line, const QStaticText& text, QPointF at, QRgb background, QRgb pen) const {
  const LineData& data = lines_[static_cast<std::size_t>(line)];
  const int width = static_cast<int>(std::ceil(std::max(0.0, data.width))) + 2 * margin_;
  QImage image(width, lineHeight_ + 2 * margin_, QImage::Format_RGB32);
  if (image.isNull()) return image;
  image.fill(background);
  QPainter painter(&image);
  painter.setFont(font_);
  painter.setPen(QColor::fromRgb(pen));
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.drawStaticText(at, text);
  return image;
}

// The bounding box of white-on-black ink as a part, relative to the scratch image's origin at
// (margin, margin); false for coverage that is not grey or that reaches the image's edge (ink
// that could lie beyond it).
bool TextStamps::Crop(const QImage& ink, Part* part) const {
  int left = ink.width(), right = -1, top = ink.height(), bottom = -1;
  for (int y = 0; y < ink.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(ink.constScanLine(y));
    for (int x = 0; x < ink.width(); ++x) {
      const int c = qBlue(row[x]);
      if (qRed(row[x]) != c || qGreen(row[x]) != c) return false;
      if (c == 0) continue;
      if (x == 0 || y == 0 || x == ink.width() - 1 || y == ink.height() - 1) return false;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  *part = Part{};
  if (right < left) return true;  // no ink (a space)
  part->left = left - margin_;
  part->top = top - margin_;
  part->width = right - left + 1;
  part->height = bottom - top + 1;
  part->coverage.resize(static_cast<std::size_t>(part->width) * static_cast<std::size_t>(part->height));
  for (int y = 0; y < part->height; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(ink.constScanLine(top + y)) + left;
    uint8_t* out =
        part->coverage.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(part->width);
    for (int x = 0; x < part->width; ++x) out[x] = static_cast<uint8_t>(qBlue(row[x]));
  }
  return true;
}

// The parts a line is blended in. QPainter blends glyph after glyph, which one mask of the whole
// line gives only where no pixel takes coverage from two glyphs. Each glyph is drawn alone (the
// others replaced by spaces: the same places in a fixed-pitch font); their images blended in
// order must give the line's ink again, which shows that the places were right. The parts are
// layers: the first holds each pixel's first glyph coverage, the second the next one where two
// glyphs share a pixel, and so on, so that blending the layers in order blends every pixel's
// glyphs in order. A line whose glyphs share no pixel is its ink, one part.
bool TextStamps::Parts(int line, QPointF at, const QImage& ink, std::vector<Part>* parts) const {
  parts->clear();
  Part whole;
  if (!Crop(ink, &whole)) return false;
  const QString text = lines_[static_cast<std::size_t>(line)].text.text();
  if (text.size() < 2) {
    parts->push_back(std::move(whole));
    return true;
  }
  const int width = ink.width();
  const int height = ink.height();
  const auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::vector<std::vector<uint8_t>> layers;
  std::vector<uint8_t> depth(pixels, 0);  // glyphs so far at each pixel
  QImage composed(ink.size(), QImage::Format_RGB32);
  composed.fill(kBlack);
  for (qsizetype k = 0; k < text.size(); ++k) {
    if (text[k].isSpace()) continue;
    QString alone(text.size(), QChar::Space);
    alone[k] = text[k];
    QStaticText glyph(alone);
    glyph.setTextFormat(Qt::PlainText);
    glyph.prepare(QTransform(), font_);
    Part part;
    if (!Crop(Rendered(line, glyph, at, kBlack, kWhite), &part)) return false;
    BlendPart(Of(composed), QPoint(margin_, margin_), part, kWhite, composed.rect());
    for (int y = 0; y < part.height; ++y)
      for (int x = 0; x < part.width; ++x) {
        const uint8_t c = part.coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(part.width) +
                                        static_cast<std::size_t>(x)];
        if (c == 0) continue;
        const std::size_t at =
            static_cast<std::size_t>(margin_ + part.top + y) * static_cast<std::size_t>(width) +
            static_cast<std::size_t>(margin_ + part.left + x);
        const std::size_t layer = depth[at]++;
        if (layer == layers.size()) layers.emplace_back(pixels, 0);
        layers[layer][at] = c;
      }
  }
  if (composed != ink) return false;
  if (layers.size() <= 1) {
    parts->push_back(std::move(whole));
    return true;
  }
  for (const std::vector<uint8_t>& layer : layers) {
    QImage plane(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
      auto* row = reinterpret_cast<QRgb*>(plane.scanLine(y));
      for (int x = 0; x < width; ++x) {
        const uint8_t c = layer[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                static_cast<std::size_t>(x)];
        row[x] = qRgb(c, c, c);
      }
    }
    Part part;
    if (!Crop(plane, &part)) return false;
    parts->push_back(std::move(part));
  }
  return true;
}

const TextStamps::Mask& TextStamps::MaskFor(int line, int fractionX, int fractionY) {
  const uint64_t key = (static_cast<uint64_t>(line) << 12) | (static_cast<uint64_t>(fractionX) << 6) |
                       static_cast<uint64_t>(fractionY);
  const auto found = masks_.find(key);
  if (found != masks_.end()) return found->second;

  // Drawn at margin + fraction, whose fixed-point position is exactly 64 * margin + fraction: the
  // same glyph images as at any position with that fraction, moved by whole pixels.
  const QPointF at(margin_ + fractionX / 64.0, margin_ + fractionY / 64.0);
  const QStaticText& text = lines_[static_cast<std::size_t>(line)].text;
  const QImage ink = Rendered(line, text, at, kBlack, kWhite);  // white on black: the coverage itself
  Mask& mask = masks_[key];
  if (ink.isNull() || !Parts(line, at, ink, &mask.parts)) return mask;  // not exact
  // The parts blended here on a coloured background, in black and in white, as QPainter draws the line.
  mask.exact = true;
  for (const QRgb pen : {kBlack, kWhite}) {
    QImage expected(ink.size(), QImage::Format_RGB32);
    expected.fill(kCheckBackground);
    for (const Part& part : mask.parts)
      BlendPart(Of(expected), QPoint(margin_, margin_), part, pen, expected.rect());
    mask.exact = mask.exact && expected == Rendered(line, text, at, kCheckBackground, pen);
  }
  for (const Part& part : mask.parts) mask.bounds |= QRect(part.left, part.top, part.width, part.height);
  return mask;
}

bool TextStamps::Draw(QImage& target, const QRect& clip, int line, QPointF topLeft, QPoint offset, QRgb pen) {
  if (target.format() != QImage::Format_RGB32 && target.format() != QImage::Format_ARGB32_Premultiplied)
    return false;
  Placed placed;
  if (!Prepare(line, topLeft, offset, &placed)) return false;
  Stamp(Of(target), clip, placed, pen);
  return true;
}

bool TextStamps::Prepare(int line, QPointF topLeft, QPoint offset, Placed* placed, QRect* reach) {
  if (placed != nullptr) *placed = Placed{};
  if (reach != nullptr) *reach = QRect();
  if (line < 0 || static_cast<std::size_t>(line) >= lines_.size()) return false;
  // The position on the device, as QPainter maps it, in the engine's fixed point (1/64 pixel,
  // toward zero).
  const double x = topLeft.x() + offset.x();
  const double y = topLeft.y() + offset.y();
  constexpr double kLimit = 16777216.0;
  if (!(std::abs(x) < kLimit) || !(std::abs(y) < kLimit)) return true;  // nowhere to draw
  const int fixedX = static_cast<int>(x * 64);
  const int fixedY = static_cast<int>(y * 64);
  LineData& data = lines_[static_cast<std::size_t>(line)];
  const int fraction = ((fixedX & 63) << 6) | (fixedY & 63);
  if (data.lastFraction != fraction) {
    data.last = &MaskFor(line, fixedX & 63, fixedY & 63);  // kept in place until Clear
    data.lastFraction = fraction;
  }
  const Mask& mask = *data.last;
  if (!mask.exact) return false;
  const QPoint origin((fixedX >> 6) - offset.x(), (fixedY >> 6) - offset.y());  // in target's pixels
  if (placed != nullptr) *placed = Placed{&mask, origin};
  if (reach != nullptr) *reach = mask.bounds.translated(origin);
  return true;
}

void TextStamps::Stamp(const Target& target, const QRect& clip, const Placed& placed, QRgb pen) {
  if (placed.mask == nullptr) return;
  for (const Part& part : placed.mask->parts) BlendPart(target, placed.origin, part, pen, clip);
}

}  // namespace glyphs
