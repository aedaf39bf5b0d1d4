/*
 * Formats the raw bytes of an element or pixel as text, for the status bar and for the numbers
 * drawn inside enlarged pixels. The pixel functions first check that the format code and byte
 * count fit, then try to split the pixel into colour components; a count of 0 sends it on to the
 * scalar formatter. The 1D readout reuses that scalar formatter by mapping element types to colour
 * formats. Nothing is kept between calls.
 */
#include "view/Readout.h"

#include <QChar>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>

#include "model/ReadMessages.h"
#include "model/Vocabulary.h"
#include "view/ReadReport.h"

namespace view {

namespace {

const QString kDot = QStringLiteral(" \u00B7 ");

// Reads sizeof(T) bytes without a check, so the caller must have made sure that many are there.
template <typename T>
T Load(const uint8_t* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);  // little-endian, may be unaligned
  return value;
}

QString Number(double value) {
  return QString::fromStdString(model::FormatNumber(value));
}

// Shortest text that reads back as the same float (not the same double).
QString Number(float value) {
  // Infinities and NaN take the double path, so both overloads word them alike.
  if (!std::isfinite(value)) return Number(static_cast<double>(value));
  char text[32];
  // Formatting as float keeps the text short: 0.1f gives 0.1, where its exact double would give
  // 0.10000000149011612. to_chars writes no terminating zero, so the length comes from end.
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return ec == std::errc() ? QString::fromLatin1(text, static_cast<int>(end - text)) : QStringLiteral("?");
}

QString HexBytes(const RawElement& raw) {
  QString text;
  if (raw.bytes == nullptr) return text;  // no element there
  for (int i = 0; i < raw.count; ++i) {
    if (i > 0) text += QLatin1Char(' ');
    text += QStringLiteral("%1").arg(raw.bytes[i], 2, 16, QLatin1Char('0')).toUpper();
  }
  return text;
}

struct Component {
  char name;
  unsigned value;
};

// The components of a colour pixel in memory order; count 0 for the scalar formats.
int Components(int32_t format, const uint8_t* b, Component out[4]) {
  switch (static_cast<model::ColorFormat>(format)) {
    case model::ColorFormat::B5G6R5: {
      const auto v = Load<uint16_t>(b);
      // Blue sits in the low 5 bits, green in the next 6, red in the top 5. Bytes 1F F8 load as
      // 0xF81F and give B 31, G 0, R 31.
      out[0] = {'B', v & 31u}, out[1] = {'G', (v >> 5) & 63u}, out[2] = {'R', (v >> 11) & 31u};
      return 3;
    }
    case model::ColorFormat::B8G8R8:
      out[0] = {'B', b[0]}, out[1] = {'G', b[1]}, out[2] = {'R', b[2]};
      return 3;
    case model::ColorFormat::B8G8R8A8:
      out[0] = {'B', b[0]}, out[1] = {'G', b[1]}, out[2] = {'R', b[2]}, out[3] = {'A', b[3]};
      return 4;
    default:
      return 0;
  }
}

// The scalar value as text; shortFloat cuts floating point to 4 significant digits.
QString ScalarText(int32_t format, const RawElement& raw, bool shortFloat) {
  const uint8_t* b = raw.bytes;
  switch (static_cast<model::ColorFormat>(format)) {
    case model::ColorFormat::F32: {
      const auto v = Load<float>(b);
      // A non-finite value skips the 4-digit cut and is worded as in the full text.
      return shortFloat && std::isfinite(v) ? QString::number(v, 'g', 4) : Number(v);
    }
    case model::ColorFormat::F64: {
      const auto v = Load<double>(b);
      return shortFloat && std::isfinite(v) ? QString::number(v, 'g', 4) : Number(v);
    }
    case model::ColorFormat::Bit1:
      // The shift is defined only for a bit from 0 to 7, which Usable checks beforehand. With bit
      // 7, the byte 0x80 gives 1.
      return (b[0] >> raw.bit) & 1 ? QStringLiteral("1") : QStringLiteral("0");
    case model::ColorFormat::U8:
      return QString::number(b[0]);
    case model::ColorFormat::U16:
      return QString::number(Load<uint16_t>(b));
    case model::ColorFormat::U32:
      return QString::number(Load<uint32_t>(b));
    case model::ColorFormat::S8:
      return QString::number(Load<int8_t>(b));
    case model::ColorFormat::S16:
      return QString::number(Load<int16_t>(b));
    case model::ColorFormat::S32:
      return QString::number(Load<int32_t>(b));
    default:
      return {};
  }
}

// Guards the unchecked loads above: the code must lie in the format table and the bytes must cover
// a whole pixel. Format 1 needs a single byte, but also a valid bit number, since the default of
// -1 would make a negative shift.
bool Usable(int32_t format, const RawElement& raw) {
  if (raw.bytes == nullptr || format < 0 || format >= model::kColorFormatCount) return false;
  if (format == static_cast<int32_t>(model::ColorFormat::Bit1))
    return raw.count >= 1 && raw.bit >= 0 && raw.bit < 8;
  return raw.count >= model::BytesPerPixel(format);
}

}  // namespace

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
  // Only the component count matters here, so zeros serve as the pixel; Components reads at most 4
  // of these bytes.
  static const uint8_t zeros[8] = {};
  Component parts[4];
  // Scalar formats report 0 components but still take one line.
  return std::max(1, Components(colorFormat, zeros, parts));
}

// The sample is a usual width and not a bound: U32 shares 65535 with U16, although its largest
// value has ten digits.
QString PixelNumberSample(int32_t colorFormat) {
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
    default:
      return QStringLiteral("B255");
  }
}

QString Readout2D(int32_t x, int32_t y, int32_t colorFormat, const RawElement& raw, int grey,
                  uint64_t address) {
  QString text = QStringLiteral("%1, %2").arg(x).arg(y) + kDot + HexBytes(raw);
  if (raw.bit >= 0) text += QStringLiteral(" bit %1").arg(raw.bit);
  text += kDot + PixelValueText(colorFormat, raw);
  // For a colour pixel the grey level is left out, and for a 1-bit one too, where the value
  // already says everything.
  if (model::IsScalarFormat(colorFormat) && colorFormat != static_cast<int32_t>(model::ColorFormat::Bit1))
    text += kDot + QStringLiteral("grey %1").arg(grey);
  return text + kDot + StatusAddress(address);
}

QString Readout1D(uint64_t index, const RawElement& raw, int32_t elementType, double value,
                  uint64_t address) {
  // The element types read their bytes as the scalar colour formats of the same type do; the
  // 64-bit integers have none.
  using model::ColorFormat;
  using model::ElementType;
  // Indexed by element type code, so the order must follow that enumeration. The two U8 entries
  // after U32 only fill the places of the 64-bit integers, which are handled before the table is
  // used.
  static constexpr ColorFormat kAlike[] = {
      ColorFormat::S8,  ColorFormat::U8, ColorFormat::S16, ColorFormat::U16, ColorFormat::S32,
      ColorFormat::U32, ColorFormat::U8, ColorFormat::U8,  ColorFormat::F32, ColorFormat::F64};
  static_assert(std::size(kAlike) == model::kElementTypeCount);
  // This text stays when the type code is unknown, or when the bytes are absent or not exactly one
  // element long.
  QString number = Number(value);
  const bool known = elementType >= 0 && elementType < model::kElementTypeCount;
  // The 64-bit integers are loaded from the bytes because a double cannot hold them all:
  // 9007199254740993 would show as 9007199254740992. Testing known first also keeps the table
  // index in range.
  if (known && raw.bytes != nullptr && raw.count == model::ElementTypeSize(elementType)) {
    if (elementType == static_cast<int32_t>(ElementType::LongLong))
      number = QString::number(Load<int64_t>(raw.bytes));
    else if (elementType == static_cast<int32_t>(ElementType::UnsignedLongLong))
      number = QString::number(Load<uint64_t>(raw.bytes));
    else
      number = ScalarText(static_cast<int32_t>(kAlike[elementType]), raw, false);
  }
  return QStringLiteral("sample %1").arg(index) + kDot + HexBytes(raw) + kDot + number + kDot +
         StatusAddress(address);
}

QString ReadoutText(uint64_t offset, uint8_t byte, uint64_t address) {
  const QChar c(static_cast<char16_t>(byte));  // Latin-1
  const QString shown =
      c.isPrint() ? QStringLiteral("'") + c + QLatin1Char('\'') : QStringLiteral("no character");
  // The first arg fills %1 with two hexadecimal digits, and only then does the second fill %2 in
  // decimal. Byte 65 gives 41 65 'A'.
  return QStringLiteral("offset %1").arg(offset) + kDot + StatusAddress(address) + kDot +
         QStringLiteral("%1 %2 ").arg(byte, 2, 16, QLatin1Char('0')).toUpper().arg(byte) + shown;
}

}  // namespace view
