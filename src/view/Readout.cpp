/*
 * Turns the raw bytes of a single element into the text shown for it: the number lines drawn
 * inside 2D pixels, and the readouts with bytes, value and address. The 2D value paths first check
 * that the bytes suffice for the format, then split a colour pixel into its components, and only
 * when there are none format it as one scalar. Scalars go through a visitor on the element's
 * stored type, so the text follows that type rather than a widened double. Other functions give
 * the sample and widest texts of a format and word what changed between reads. No state is kept
 * between calls.
 */
#include "view/Readout.h"

#include <QChar>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <type_traits>

#include "model/ElementCodec.h"
#include "model/FormatTable.h"
#include "model/ReadMessages.h"
#include "model/Vocabulary.h"
#include "view/ReadReport.h"

namespace view {

namespace {

const QString kDot = QStringLiteral(" \u00B7 ");

QString Number(double value) {
  return QString::fromStdString(model::FormatNumber(value));
}

// Shortest text that reads back as the same float (not the same double).
QString Number(float value) {
  // Infinities and NaN take the double overload, so both types word them alike.
  if (!std::isfinite(value)) return Number(static_cast<double>(value));
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return ec == std::errc() ? QString::fromLatin1(text, static_cast<int>(end - text)) : QStringLiteral("?");
}

// Bytes stay in memory order, so a little-endian 16-bit 0x1234 shows as "34 12".
QString HexBytes(const RawElement& raw) {
  QString text;
  if (raw.bytes == nullptr) return text;  // no element there
  for (int i = 0; i < raw.count; ++i) {
    if (i > 0) text += QLatin1Char(' ');
    text += QStringLiteral("%1").arg(raw.bytes[i], 2, 16, QLatin1Char('0')).toUpper();
  }
  return text;
}

// The value is the stored one, not scaled to 255: a 5-bit blue ends at 31.
struct Component {
  char name;
  unsigned value;
};

// The components of a colour pixel in memory order; count 0 for the scalar formats.
int Components(int32_t format, const uint8_t* b, Component out[4]) {
  // Reads up to four bytes of b without knowing its length, so callers check the size first.
  const model::ColorFormatInfo* row = model::FindColorFormat(format);
  if (row == nullptr) return 0;
  switch (row->layout) {
    case model::PixelLayout::B5G6R5: {
      // Blue lies in the low bits: bytes 1F F8 load as 0xF81F, giving B 31, G 0, R 31.
      const auto v = model::LoadLittleEndian<uint16_t>(b);
      out[0] = {'B', v & 31u}, out[1] = {'G', (v >> 5) & 63u}, out[2] = {'R', (v >> 11) & 31u};
      return 3;
    }
    case model::PixelLayout::B8G8R8:
      out[0] = {'B', b[0]}, out[1] = {'G', b[1]}, out[2] = {'R', b[2]};
      return 3;
    case model::PixelLayout::B8G8R8A8:
      out[0] = {'B', b[0]}, out[1] = {'G', b[1]}, out[2] = {'R', b[2]}, out[3] = {'A', b[3]};
      return 4;
    case model::PixelLayout::Grey:
    case model::PixelLayout::Bits1:
      return 0;
  }
  return 0;
}

// An element's number as text; shortFloat cuts floating point to 4 significant digits.
struct ElementText {
  bool shortFloat = false;
  template <typename T>
  QString operator()(T value) const {
    if constexpr (std::is_floating_point_v<T>) {
      // Number is chosen by T, so a float keeps its own shortest digits. In the short form 1234567
      // becomes "1.235e+06".
      return shortFloat && std::isfinite(value) ? QString::number(value, 'g', 4) : Number(value);
    } else {
      return QString::number(value);
    }
  }
};

// The scalar value as text; shortFloat cuts floating point to 4 significant digits.
QString ScalarText(int32_t format, const RawElement& raw, bool shortFloat) {
  // One bit of the byte is the whole value: byte 0x05 with bit 2 gives "1".
  if (format == static_cast<int32_t>(model::ColorFormat::Bit1))
    return (raw.bytes[0] >> raw.bit) & 1 ? QStringLiteral("1") : QStringLiteral("0");
  const std::optional<model::ElementType> element = model::ScalarElementType(format);
  return element ? model::VisitElement(*element, raw.bytes, ElementText{shortFloat}) : QString();
}

// The gate before any pixel bytes are read. Surplus bytes are accepted, while a one-bit pixel
// needs a byte and a bit position from 0 to 7.
bool Usable(int32_t format, const RawElement& raw) {
  if (raw.bytes == nullptr || format < 0 || format >= model::kColorFormatCount) return false;
  if (format == static_cast<int32_t>(model::ColorFormat::Bit1))
    return raw.count >= 1 && raw.bit >= 0 && raw.bit < 8;
  return raw.count >= model::BytesPerPixel(format);
}

}  // namespace

// The full-precision value on one line, such as "B 31 G 0 R 31"; empty when the element is missing
// or too short.
QString PixelValueText(int32_t colorFormat, const RawElement& raw) {
  if (!Usable(colorFormat, raw)) return {};
  Component parts[4];
  const int n = Components(colorFormat, raw.bytes, parts);
  if (n == 0) return ScalarText(colorFormat, raw, false);
  QString text;
  for (int i = 0; i < n; ++i) {
    if (i > 0) text += QLatin1Char(' ');
    text += QString(QLatin1Char(parts[i].name)) + QLatin1Char(' ') + QString::number(parts[i].value);
  }
  return text;
}

// Same route as PixelValueText, but one string per component ("B31") and floats cut to four digits
// to fit a cell. An unusable element gives no lines at all.
QStringList PixelNumberLines(int32_t colorFormat, const RawElement& raw) {
  if (!Usable(colorFormat, raw)) return {};
  Component parts[4];
  const int n = Components(colorFormat, raw.bytes, parts);
  if (n == 0) return {ScalarText(colorFormat, raw, true)};
  QStringList lines;
  for (int i = 0; i < n; ++i) lines << QString(QLatin1Char(parts[i].name)) + QString::number(parts[i].value);
  return lines;
}

int PixelNumberLineCount(int32_t colorFormat) {
  // Only the count is wanted, so dummy bytes do; they must cover the largest pixel that Components
  // reads.
  static const uint8_t zeros[8] = {};
  Component parts[4];
  // Scalar and unknown formats have no components but still take one line.
  return std::max(1, Components(colorFormat, zeros, parts));
}

// Differs from the sample only for 32-bit integers and floating point, whose extremes are much
// longer. The float texts match the four-digit form of ScalarText: sign, four digits and an
// exponent, which has three digits for doubles.
QString PixelNumberWidest(int32_t colorFormat) {
  if (model::FindColorFormat(colorFormat) == nullptr) return PixelNumberSample(colorFormat);
  switch (static_cast<model::ColorFormat>(colorFormat)) {
    case model::ColorFormat::U32:
      return QStringLiteral("4294967295");
    case model::ColorFormat::S32:
      return QStringLiteral("-2147483648");
    case model::ColorFormat::F32:
      return QStringLiteral("-1.234e-38");
    case model::ColorFormat::F64:
      return QStringLiteral("-1.234e-308");
    default:
      return PixelNumberSample(colorFormat);
  }
}

// A usual text, not a bound: 32-bit integers share the 16-bit samples, and a longer value is
// covered by PixelNumberWidest.
QString PixelNumberSample(int32_t colorFormat) {
  if (model::FindColorFormat(colorFormat) == nullptr) return QStringLiteral("B255");
  switch (static_cast<model::ColorFormat>(colorFormat)) {
    case model::ColorFormat::Bit1:
      return QStringLiteral("1");
    case model::ColorFormat::U8:
      return QStringLiteral("255");
    case model::ColorFormat::S8:
      return QStringLiteral("-128");
    case model::ColorFormat::U16:
    case model::ColorFormat::U32:
      return QStringLiteral("65535");
    case model::ColorFormat::S16:
    case model::ColorFormat::S32:
      return QStringLiteral("-32768");
    case model::ColorFormat::F32:
    case model::ColorFormat::F64:
      return QStringLiteral("-0.125");
    case model::ColorFormat::B5G6R5:
    case model::ColorFormat::B8G8R8:
    case model::ColorFormat::B8G8R8A8:
      return QStringLiteral("B255");
  }
  return QStringLiteral("B255");
}

// Bytes 10 20 30 of a B8G8R8 pixel at 3, 4 and address 0x1000 give "3, 4 · 10 20 30 · B 16 G 32 R
// 48 · 0x1000". Without bytes, the hex and value parts are empty but their separators stay.
QString Readout2D(int32_t x, int32_t y, int32_t colorFormat, const RawElement& raw, int grey,
                  uint64_t address) {
  QString text = QStringLiteral("%1, %2").arg(x).arg(y) + kDot + HexBytes(raw);
  if (raw.bit >= 0) text += QStringLiteral(" bit %1").arg(raw.bit);
  text += kDot + PixelValueText(colorFormat, raw);
  // Colour and one-bit pixels get no grey part.
  if (model::IsScalarFormat(colorFormat) && colorFormat != static_cast<int32_t>(model::ColorFormat::Bit1))
    text += kDot + QStringLiteral("grey %1").arg(grey);
  return text + kDot + StatusAddress(address);
}

QString Readout1D(uint64_t index, const RawElement& raw, int32_t elementType, double value,
                  uint64_t address) {
  QString number = Number(value);
  // The stored bytes win over value, which serves only when they are missing or their count does
  // not match the type. Requiring a positive count keeps an element size of 0 from matching an
  // empty element.
  if (raw.bytes != nullptr && raw.count > 0 && raw.count == model::ElementTypeSize(elementType))
    number = model::VisitElement(static_cast<model::ElementType>(elementType), raw.bytes, ElementText{});
  return QStringLiteral("sample %1").arg(index) + kDot + HexBytes(raw) + kDot + number + kDot +
         StatusAddress(address);
}

QString ReadoutText(uint64_t offset, uint8_t byte, uint64_t address) {
  const QChar c(static_cast<char16_t>(byte));  // Latin-1
  const QString shown =
      c.isPrint() ? QStringLiteral("'") + c + QLatin1Char('\'') : QStringLiteral("no character");
  // Uppercasing comes before the decimal is filled in and the character appended, so a lowercase
  // letter keeps its case: byte 0x6A gives "6A 106 'j'". Appending the character last also keeps a
  // '%' out of the placeholders.
  return QStringLiteral("offset %1").arg(offset) + kDot + StatusAddress(address) + kDot +
         QStringLiteral("%1 %2 ").arg(byte, 2, 16, QLatin1Char('0')).toUpper().arg(byte) + shown;
}

QString ElementValueText(int32_t elementType, const RawElement& raw) {
  // The count must match exactly here, unlike in Usable, where more bytes will do.
  if (raw.bytes == nullptr || raw.count <= 0 || raw.count != model::ElementTypeSize(elementType)) return {};
  return model::VisitElement(static_cast<model::ElementType>(elementType), raw.bytes, ElementText{});
}

// The result starts with the separator, ready to follow a readout. allNew outranks changed, and an
// empty before drops the "was" part.
QString ChangeReadout(bool allNew, bool changed, const QString& before) {
  if (allNew) return kDot + QStringLiteral("new");
  if (!changed) return kDot + QStringLiteral("unchanged");
  return before.isEmpty() ? kDot + QStringLiteral("changed")
                          : kDot + QStringLiteral("changed, was ") + before;
}

QString ChangesSummary(uint64_t count, bool allNew, int64_t left, int64_t top, int64_t right, int64_t bottom,
                       const QString& what) {
  // The box is not used in these two cases, so it need not be meaningful. Otherwise right and
  // bottom are exclusive: 2 pixels with edges 2, 3, 5, 4 read "2 changed pixels in 2, 3 - 4, 3".
  if (allNew) return QStringLiteral("all new (%1 %2)").arg(count).arg(what);
  if (count == 0) return QStringLiteral("no changed ") + what;
  // The box as its first and last element, inclusive; one element is named in the singular.
  return QStringLiteral("%1 changed %2 in %3, %4 - %5, %6")
      .arg(count)
      .arg(count == 1 && what.endsWith(QLatin1Char('s')) ? what.chopped(1) : what)
      .arg(left)
      .arg(top)
      .arg(right - 1)
      .arg(bottom - 1);
}

}  // namespace view
