#pragma once
// A settings record turned into the plain numbers that reading, decoding and drawing use, each
// rule in one place. Resolving evaluates the record's expressions once, at the moment it is
// called: callers resolve again wherever a value must be evaluated anew (a read, a decoding, a
// paint of the graph or the grid).

#include <cstdint>

#include "model/Settings.h"

namespace model {

// One expression field as evaluated.
struct EvaluatedField {
  double value = 0.0;    // Evaluate(text): 0 for an invalid expression, NaN and infinities as they are
  int32_t trunc = 0;     // trunc32(value): INT32_MIN for NaN or a value outside the signed 32-bit range
  bool inRange = false;  // value is a number that truncates into the signed 32-bit range
};

// The field of a record that leaves it with nothing to read or nothing to show.
enum class SettingField {
  None,
  Count,        // 1D count: not a number in range, or 0 or less
  ElementType,  // 1D element type outside the table
  ByteCount,    // TEXT byte count: not a number in range, or 0 or less
  Width,
  Height,
  PixelStride,
  LineStride,
  ColorFormat,  // 2D colour format outside the table
  Size,         // every field usable, but the byte count does not fit a signed 32-bit integer
};

struct Resolved1D {
  int32_t elementType = 0;
  int32_t elementSize = 0;  // 0 for a code outside the table
  EvaluatedField count;
  int32_t readSize = 0;  // count x element size; 0 when that has no exact 32-bit value
  uint32_t samples = 0;  // the graph's N: readSize taken as unsigned, divided by the element size
  SettingField readFault = SettingField::None;  // why readSize is 0 or less
  bool viewAuto = true;
  int32_t viewAutoMode = 0;  // as the record's: 1 ignores NaN and infinities
  double viewMin = 0.0;      // evaluated only when viewAuto is off
  double viewMax = 0.0;
};

struct ResolvedText {
  EvaluatedField byteCount;
  int32_t readSize = 0;  // trunc32 of the byte count; 0 when not a number in range
  uint32_t cells = 0;    // the grid's n: readSize taken as unsigned
  SettingField readFault = SettingField::None;
};

struct Resolved2D {
  int32_t colorFormat = 0;
  int32_t bytesPerPixel = 0;
  bool pixelStrideEnabled = false;
  bool lineStrideEnabled = false;
  int32_t addressedLine = 0;
  EvaluatedField width, height;
  EvaluatedField pixelStride;  // evaluated only when enabled
  EvaluatedField lineStride;   // evaluated only when enabled

  // The read covers |height| lines of lineBytes: |line stride| when enabled, else the packed
  // line length (whole bytes for "1", else |width| times the pixel stride or bytes per pixel).
  int64_t lineBytes = 0;
  int32_t readSize = 0;                         // ReadSize
  int64_t startShift = 0;                       // ReadStartShift
  SettingField readFault = SettingField::None;  // why readSize is 0 or less

  // The decoding, in the decoder's order of checks. When drawFault is None, exactly blockBytes
  // bytes decode into a w x h image: line i starts lineStride * i bytes from the first line
  // (the block's start for a positive stride, its last line for a negative one).
  SettingField drawFault = SettingField::None;
  int32_t w = 0, h = 0;
  int32_t pixelStep = 0;   // bytes from one pixel to the next
  int64_t lineLength = 0;  // bytes a line needs
  int64_t lineStep = 0;    // signed line stride
  uint64_t blockBytes = 0;
  bool usesRange = false;  // scalar formats other than "1": minimum and maximum are evaluated
  double minimum = 0.0;
  double maximum = 0.0;
  // With usesRange: the record's range mode (0 given, 1 finite minimum and maximum, 2
  // percentiles), with its percentiles in percent, clamped to 0..100 and put in order.
  int32_t rangeMode = 0;
  double lowPercent = 0.0;
  double highPercent = 100.0;
};

// Range modes of the 2D scalar formats.
inline constexpr int32_t kRangeGiven = 0;
inline constexpr int32_t kRangeFiniteMinMax = 1;
inline constexpr int32_t kRangePercentiles = 2;
// Whether lowPercent and highPercent may stand as a record's percentiles: both within 0..100
// and the low one below the high one. Empty when they may, else why not in plain words.
const char* PercentilesFault(double lowPercent, double highPercent);

EvaluatedField EvaluateField(const ExpressionText& text);

Resolved1D Resolve(const DataSetting1D& setting);
ResolvedText Resolve(const DataSettingTEXT& setting);
Resolved2D Resolve(const DataSetting2D& setting);

}  // namespace model
