#pragma once
// The texts that tell what lies under a point of a view: the status bar's readout, and the
// numbers drawn inside the pixels of a 2D image at high zoom.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace view {

// The raw bytes of one element or pixel, as read, in the source's order.
struct RawElement {
  const uint8_t* bytes = nullptr;
  int count = 0;
  int bit = -1;  // format "1": the pixel's bit in bytes[0], 7 = most significant (the first pixel); else -1
};

// The value of a pixel in its format's own terms: "B 100 G 50 R 86 A 255" for the colour formats,
// the number for the scalar ones (floating point with enough digits to read back the same
// value), "0" or "1" for format "1". Empty for a code outside the table or too few bytes.
QString PixelValueText(int32_t colorFormat, const RawElement& raw);
// The same value as the lines drawn inside the pixel: one component a line for the colour
// formats, the number (floating point cut to 4 significant digits) for the scalar ones.
QStringList PixelNumberLines(int32_t colorFormat, const RawElement& raw);
// How many lines PixelNumberLines gives for the format (1 to 4).
int PixelNumberLineCount(int32_t colorFormat);
// The format's usual widest line ("B255", "-128", "65535", "-0.125", "1"): what a cell must hold.
QString PixelNumberSample(int32_t colorFormat);
// The widest line the format's numbers take ("-2147483648", "-1.234e-38"): the numbers of one
// format are drawn in one font, in which this fits where the cell allows.
QString PixelNumberWidest(int32_t colorFormat);

// "100, 50 · 64 32 56 FF · B 100 G 50 R 86 A 255 · 0x1000D990"; scalar formats add the decoded
// grey level ("grey 128") after the value.
QString Readout2D(int32_t x, int32_t y, int32_t colorFormat, const RawElement& raw, int grey,
                  uint64_t address);
// "sample 12 · 00 00 80 3F · 1 · 0x10000030": the value in the element type's own terms (a
// float with the digits that read back as the same float); value is used for a type code
// outside the table.
QString Readout1D(uint64_t index, const RawElement& raw, int32_t elementType, double value, uint64_t address);
// "offset 12 · 0x1000000C · 0C 12 '\f'" : the byte in hexadecimal, decimal and as a character.
QString ReadoutText(uint64_t offset, uint8_t byte, uint64_t address);

// An element's value in its type's own terms, as Readout1D says it; empty for a code outside the
// table or a byte count that is not the type's.
QString ElementValueText(int32_t elementType, const RawElement& raw);
// What a readout adds while changes are shown: " · changed, was 41" or " · unchanged"; " · new"
// after a read that is all new.
QString ChangeReadout(bool allNew, bool changed, const QString& before);

// The status bar's words of a read's changes: "3 changed pixels in 10, 4 - 12, 5", "no changed
// bytes", "all new (4096 samples)". what names the elements ("pixels", "samples", "bytes").
QString ChangesSummary(uint64_t count, bool allNew, int64_t left, int64_t top, int64_t right, int64_t bottom,
                       const QString& what);

// The zoom from which a 2D view draws each visible pixel's number inside it, whatever the format.
inline constexpr double kPixelNumbersZoom = 32.0;

}  // namespace view
