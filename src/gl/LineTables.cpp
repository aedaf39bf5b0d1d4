/*
 * Builds the slope and filter tables once, on first access, and hands out pointers into that one
 * static object. The Init functions refill it in place, so pointers already held see the new
 * values, and then advance the generation counter.
 */
#include "gl/LineTables.h"

#include <cmath>

namespace gl {
namespace {

struct Tables {
  double slope[kSlopeTableSize];
  double filter[kFilterTableSize];
};

void FillSlope(Tables& t) {
  for (int i = 0; i < kSlopeTableSize; ++i) {
    const double q = (i + 0.5) / 513.0;
    t.slope[i] = 0.707106781 * std::sqrt(1.0 + q * q);
  }
}

// Entries 64..127 sample the Gaussian half a step (1/64 pixel) beyond u / 32; 1..64 mirror them.
// Entry 0, which no drawer reads, follows the same formula.
void FillFilter(Tables& t, double sigma) {
  // At u = 0 both writes hit entry 64; at u = 63 they reach 127 and 1, which leaves entry 0 for
  // after the loop.
  for (int u = 0; u < kFilterTableSize / 2; ++u) {
    const double q = ((u + 0.5) * 0.03125) / sigma;
    t.filter[64 + u] = std::exp(-(q * q));
    t.filter[64 - u] = t.filter[64 + u];
  }
  const double q0 = ((64 + 0.5) * 0.03125) / sigma;
  t.filter[0] = std::exp(-(q0 * q0));
}

Tables& Shared() {
  static Tables tables = [] {
    Tables t{};
    FillSlope(t);
    FillFilter(t, 0.75);
    return t;
  }();
  return tables;
}

}  // namespace

void InitSlopeTable() {
  FillSlope(Shared());
  line_tables::generation.fetch_add(1, std::memory_order_relaxed);
}
void InitFilterTable(double sigma) {
  FillFilter(Shared(), sigma);
  line_tables::generation.fetch_add(1, std::memory_order_relaxed);
}
const double* SlopeTable() {
  return Shared().slope;
}
const double* FilterTable() {
  return Shared().filter;
}

}  // namespace gl
