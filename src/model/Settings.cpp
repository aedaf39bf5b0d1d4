#include "model/Settings.h"

#include <limits>
#include <optional>

#include "model/Expression.h"
#include "model/Vocabulary.h"

namespace {

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// An exact size outside the signed 32-bit range reads nothing rather than wrapping.
int32_t FitInt32(int64_t value) {
  return (value < kInt32Min || value > kInt32Max) ? 0 : static_cast<int32_t>(value);
}

// trunc32 of an expression's value, or nothing when the value is NaN or lies outside the
// signed 32-bit range: a size built from such a value has no exact 32-bit result.
std::optional<int64_t> EvaluateTrunc(const ExpressionText& text) {
  const double v = Evaluate(text.View());
  if (!(v > -2147483649.0 && v < 2147483648.0)) return std::nullopt;
  return Trunc32(v);
}

int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }

// Bytes of one line when no line stride is given: whole bytes for "1", else width times the
// pixel stride (or the format's bytes per pixel). At most 2^31 * 2^31 in magnitude: fits.
std::optional<int64_t> PackedLineLength(const DataSetting2D& s) {
  const auto w = EvaluateTrunc(s.width);
  if (!w) return std::nullopt;
  const int64_t width = Abs64(*w);
  if (s.colorFormat == static_cast<int32_t>(ColorFormat::Bit1)) return (width + 7) / 8;
  if (!s.pixelStrideEnabled) return width * BytesPerPixel(s.colorFormat);
  const auto p = EvaluateTrunc(s.pixelStride);
  if (!p) return std::nullopt;
  return width * *p;
}

// The signed distance between line starts: the line stride when enabled, else the packed length.
std::optional<int64_t> LineStep(const DataSetting2D& s) {
  return s.lineStrideEnabled ? EvaluateTrunc(s.lineStride) : PackedLineLength(s);
}

}  // namespace

int32_t DataSetting1D::ReadSize() const {
  const auto n = EvaluateTrunc(count);
  return n ? FitInt32(*n * ElementTypeSize(elementType)) : 0;
}

int32_t DataSettingTEXT::ReadSize() const {
  const auto n = EvaluateTrunc(byteCount);
  return n ? static_cast<int32_t>(*n) : 0;
}

int32_t DataSetting2D::ReadSize() const {
  const auto h = EvaluateTrunc(height);
  const auto line = LineStep(*this);
  if (!h || !line) return 0;
  const int64_t length = lineStrideEnabled ? Abs64(*line) : *line;
  int64_t size = 0;
  if (__builtin_mul_overflow(Abs64(*h), length, &size)) return 0;
  return FitInt32(size);
}

int64_t DataSetting2D::ReadStartShift() const {
  // The read covers the whole block of lines in memory, from its lowest address. With a
  // positive stride the image's last line is the block's last one, so an address naming the
  // last line moves back by (h - 1) lines; with a negative stride the image's first line is
  // the block's last one, so an address naming the first line moves back likewise. The other
  // two combinations already name the block's start. This holds for the packed line length
  // too, when no stride is given.
  const auto hv = EvaluateTrunc(height);
  const auto line = LineStep(*this);
  // A negative packed length (negative pixel stride) reads nothing at all: no shift.
  if (!hv || !line || *hv == 0 || (!lineStrideEnabled && *line < 0)) return 0;
  const int64_t lines = Abs64(*hv) - 1;
  int64_t shift = 0;
  if (addressedLine == 1 && *line > 0) {
    if (__builtin_mul_overflow(-*line, lines, &shift)) return 0;
  } else if (addressedLine == 0 && *line < 0) {
    if (__builtin_mul_overflow(*line, lines, &shift)) return 0;
  }
  return shift;
}
