#pragma once
// Value range of the scalar-to-grey conversions.

namespace gl {

struct ValueRange {
  double minimum = 0.0;
  double maximum = 0.0;
  double inverseSpan = 0.0;  // 1 / (maximum - minimum); infinite when the ends are equal

  constexpr ValueRange() = default;
  constexpr ValueRange(double min, double max) : minimum(min), maximum(max), inverseSpan(1.0 / (max - min)) {}
};

}  // namespace gl
