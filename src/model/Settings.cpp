#include "model/Settings.h"

#include <limits>

#include "model/Expression.h"
#include "model/Vocabulary.h"

namespace {

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// An exact size outside the signed 32-bit range reads nothing rather than wrapping.
int32_t FitInt32(int64_t value) {
  return (value < kInt32Min || value > kInt32Max) ? 0 : static_cast<int32_t>(value);
}

int64_t EvaluateTrunc(const ExpressionText& text) { return Trunc32(Evaluate(text.View())); }

int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }  // |INT32_MIN| fits in 64 bits

// Bytes of one line when no line stride is given: whole bytes for "1", else width times the
// pixel stride (or the format's bytes per pixel). At most 2^31 * 2^31 in magnitude: fits.
int64_t PackedLineLength(const DataSetting2D& s, int64_t width) {
  if (s.colorFormat == static_cast<int32_t>(ColorFormat::Bit1)) return (width + 7) / 8;
  const int64_t p = s.pixelStrideEnabled ? EvaluateTrunc(s.pixelStride) : BytesPerPixel(s.colorFormat);
  return width * p;
}

}  // namespace

int32_t DataSetting1D::ReadSize() const {
  return FitInt32(EvaluateTrunc(count) * ElementTypeSize(elementType));
}

int32_t DataSettingTEXT::ReadSize() const { return static_cast<int32_t>(EvaluateTrunc(byteCount)); }

int32_t DataSetting2D::ReadSize() const {
  const int64_t w = Abs64(EvaluateTrunc(width));
  const int64_t h = Abs64(EvaluateTrunc(height));
  const int64_t line = lineStrideEnabled ? Abs64(EvaluateTrunc(lineStride)) : PackedLineLength(*this, w);
  int64_t size = 0;
  if (__builtin_mul_overflow(h, line, &size)) return 0;
  return FitInt32(size);
}

int64_t DataSetting2D::ReadStartShift() const {
  // The read covers the whole block of lines in memory, from its lowest address. With a
  // positive stride the image's last line is the block's last one, so an address naming the
  // last line moves back by (h - 1) lines; with a negative stride the image's first line is
  // the block's last one, so an address naming the first line moves back likewise. The other
  // two combinations already name the block's start. This also holds for the packed line
  // length when no stride is given.
  const int64_t h = Abs64(EvaluateTrunc(height));
  if (h == 0) return 0;
  const int64_t line = lineStrideEnabled ? EvaluateTrunc(lineStride)
                                         : PackedLineLength(*this, Abs64(EvaluateTrunc(width)));
  int64_t shift = 0;
  if (addressedLine == 1 && line > 0) {
    if (__builtin_mul_overflow(-line, h - 1, &shift)) return 0;
  } else if (addressedLine == 0 && line < 0) {
    if (__builtin_mul_overflow(line, h - 1, &shift)) return 0;
  }
  return shift;
}
