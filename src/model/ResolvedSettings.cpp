#include "model/ResolvedSettings.h"

#include <limits>
#include <utility>

#include "model/Expression.h"
#include "model/Vocabulary.h"

namespace model {

namespace {

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// An exact size outside the signed 32-bit range reads nothing rather than wrapping.
int32_t FitInt32(int64_t value) {
  return (value < kInt32Min || value > kInt32Max) ? 0 : static_cast<int32_t>(value);
}

int64_t Abs64(int64_t v) {
  return v < 0 ? -v : v;
}

// A count field that leaves nothing to read: not a number in range, or 0 or less.
bool NoCount(const EvaluatedField& f) {
  return !f.inRange || f.trunc <= 0;
}
// A size field whose magnitude counts (2D width and height): not a number in range, or 0.
bool NoMagnitude(const EvaluatedField& f) {
  return !f.inRange || f.trunc == 0;
}

// The read of a 2D record: ReadSize, ReadStartShift and the field that leaves nothing to read.
void ResolveRead(Resolved2D& r) {
  const bool bit1 = r.colorFormat == static_cast<int32_t>(ColorFormat::Bit1);
  // The signed distance between line starts: the line stride when enabled, else the packed
  // length, which is negative for a negative pixel stride. At most 2^31 * 2^31 in magnitude.
  bool haveLine = false;
  int64_t line = 0;
  if (r.lineStrideEnabled) {
    haveLine = r.lineStride.inRange;
    line = r.lineStride.trunc;
  } else if (r.width.inRange) {
    const int64_t width = Abs64(r.width.trunc);
    if (bit1) {
      haveLine = true;
      line = (width + 7) / 8;
    } else if (!r.pixelStrideEnabled) {
      haveLine = true;
      line = width * r.bytesPerPixel;
    } else if (r.pixelStride.inRange) {
      haveLine = true;
      line = width * r.pixelStride.trunc;
    }
  }
  r.lineBytes = r.lineStrideEnabled ? Abs64(line) : line;
  if (r.height.inRange && haveLine) {
    int64_t size = 0;
    if (!__builtin_mul_overflow(Abs64(r.height.trunc), r.lineBytes, &size)) r.readSize = FitInt32(size);
  }

  // The read covers the whole block of lines in memory, from its lowest address. With a
  // positive stride the image's last line is the block's last one, so an address naming the
  // last line moves back by (h - 1) lines; with a negative stride the image's first line is
  // the block's last one, so an address naming the first line moves back likewise. The other
  // two combinations already name the block's start. This holds for the packed line length
  // too, when no stride is given; a negative packed length reads nothing at all: no shift.
  if (r.height.inRange && haveLine && r.height.trunc != 0 && (r.lineStrideEnabled || line >= 0)) {
    const int64_t lines = Abs64(r.height.trunc) - 1;
    int64_t shift = 0;
    bool fits = true;
    if (r.addressedLine == 1 && line > 0) {
      fits = !__builtin_mul_overflow(-line, lines, &shift);
    } else if (r.addressedLine == 0 && line < 0) {
      fits = !__builtin_mul_overflow(line, lines, &shift);
    }
    r.startShift = fits ? shift : 0;
  }

  if (r.readSize > 0) return;
  if (!r.lineStrideEnabled && NoMagnitude(r.width)) {
    r.readFault = SettingField::Width;
  } else if (NoMagnitude(r.height)) {
    r.readFault = SettingField::Height;
  } else if (r.lineStrideEnabled && NoMagnitude(r.lineStride)) {
    r.readFault = SettingField::LineStride;
  } else if (!r.lineStrideEnabled && !bit1 && r.pixelStrideEnabled && NoCount(r.pixelStride)) {
    r.readFault = SettingField::PixelStride;
  } else if (!r.lineStrideEnabled && !bit1 && !r.pixelStrideEnabled && r.bytesPerPixel == 0) {
    r.readFault = SettingField::ColorFormat;
  } else {
    r.readFault = SettingField::Size;
  }
}

// The decoding of a 2D record: every check before the byte count, in the decoder's order.
void ResolveDraw(Resolved2D& r, const DataSetting2D& s) {
  const auto fault = [&r](SettingField field) { r.drawFault = field; };
  // A code outside the table has nothing to convert: refuse it like any input that does not fit.
  if (r.colorFormat < 0 || r.colorFormat >= kColorFormatCount) return fault(SettingField::ColorFormat);
  if (r.width.trunc <= 0) return fault(SettingField::Width);
  if (r.height.trunc <= 0) return fault(SettingField::Height);
  r.w = r.width.trunc;
  r.h = r.height.trunc;
  r.pixelStep = r.bytesPerPixel;
  if (r.pixelStrideEnabled) {
    r.pixelStep = r.pixelStride.trunc;
    if (r.pixelStep <= 0 || r.pixelStep < r.bytesPerPixel) return fault(SettingField::PixelStride);
  }
  // Sizes in 64 bits: no product may wrap and let a short block pass.
  r.lineLength = r.colorFormat == static_cast<int32_t>(ColorFormat::Bit1)
                     ? (static_cast<int64_t>(r.w) + 7) / 8
                     : static_cast<int64_t>(r.pixelStep) * r.w;
  r.lineStep = r.lineStrideEnabled ? static_cast<int64_t>(r.lineStride.trunc) : r.lineLength;
  const int64_t absStride = Abs64(r.lineStep);
  // A stride that is no number in range gives no block that a read can hold.
  if (r.lineStep == 0 || (r.lineStrideEnabled && !r.lineStride.inRange))
    return fault(SettingField::LineStride);
  if (absStride < r.lineLength) return fault(SettingField::LineStride);
  if (absStride > kInt32Max) return fault(SettingField::LineStride);  // the source pitch is 32-bit
  r.blockBytes = static_cast<uint64_t>(absStride) * static_cast<uint64_t>(r.h);
  r.usesRange = IsScalarFormat(r.colorFormat) && r.colorFormat != static_cast<int32_t>(ColorFormat::Bit1);
  if (r.usesRange) {
    r.minimum = Evaluate(s.minimum.View());
    r.maximum = Evaluate(s.maximum.View());
    if (s.rangeMode == kRangeFiniteMinMax || s.rangeMode == kRangePercentiles) r.rangeMode = s.rangeMode;
    // Out-of-range percentiles cannot come from the panel or the command line; any record still
    // gets a usable pair.
    const auto clampPercent = [](double p) { return p >= 0.0 ? (p <= 100.0 ? p : 100.0) : 0.0; };
    r.lowPercent = clampPercent(s.lowPercent);
    r.highPercent = clampPercent(s.highPercent);
    if (r.lowPercent > r.highPercent) std::swap(r.lowPercent, r.highPercent);
  }
}

}  // namespace

const char* PercentilesFault(double lowPercent, double highPercent) {
  if (!(lowPercent >= 0.0 && lowPercent <= 100.0 && highPercent >= 0.0 && highPercent <= 100.0))
    return "the percentiles must lie between 0 and 100";
  if (!(lowPercent < highPercent)) return "the low percentile must be below the high one";
  return "";
}

EvaluatedField EvaluateField(const ExpressionText& text) {
  EvaluatedField f;
  f.value = Evaluate(text.View());
  f.inRange = f.value > -2147483649.0 && f.value < 2147483648.0;
  f.trunc = Trunc32(f.value);
  return f;
}

Resolved1D Resolve(const DataSetting1D& s) {
  Resolved1D r;
  r.elementType = s.elementType;
  r.elementSize = ElementTypeSize(s.elementType);
  r.count = EvaluateField(s.count);
  if (r.count.inRange) r.readSize = FitInt32(static_cast<int64_t>(r.count.trunc) * r.elementSize);
  r.samples =
      r.elementSize == 0 ? 0u : static_cast<uint32_t>(r.readSize) / static_cast<uint32_t>(r.elementSize);
  if (r.readSize <= 0) {
    r.readFault = NoCount(r.count)     ? SettingField::Count
                  : r.elementSize == 0 ? SettingField::ElementType
                                       : SettingField::Size;
  }
  r.viewAuto = s.viewAuto;
  r.viewAutoMode = s.viewAutoMode == 1 ? 1 : 0;
  if (!s.viewAuto) {
    r.viewMin = Evaluate(s.viewMin.View());
    r.viewMax = Evaluate(s.viewMax.View());
  }
  return r;
}

ResolvedText Resolve(const DataSettingTEXT& s) {
  ResolvedText r;
  r.byteCount = EvaluateField(s.byteCount);
  r.readSize = r.byteCount.inRange ? r.byteCount.trunc : 0;
  r.cells = static_cast<uint32_t>(r.readSize);
  if (r.readSize <= 0) r.readFault = SettingField::ByteCount;
  return r;
}

Resolved2D Resolve(const DataSetting2D& s) {
  Resolved2D r;
  r.colorFormat = s.colorFormat;
  r.bytesPerPixel = BytesPerPixel(s.colorFormat);
  r.pixelStrideEnabled = s.pixelStrideEnabled;
  r.lineStrideEnabled = s.lineStrideEnabled;
  r.addressedLine = s.addressedLine;
  r.width = EvaluateField(s.width);
  r.height = EvaluateField(s.height);
  if (s.pixelStrideEnabled) r.pixelStride = EvaluateField(s.pixelStride);
  if (s.lineStrideEnabled) r.lineStride = EvaluateField(s.lineStride);
  ResolveRead(r);
  ResolveDraw(r, s);
  return r;
}

}  // namespace model
