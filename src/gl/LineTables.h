#pragma once
// The two tables shared by every anti-aliased line drawer of the process.

#include <atomic>
#include <cstdint>

namespace gl {

inline constexpr int kSlopeTableSize = 513;
inline constexpr int kFilterTableSize = 128;

// slope[i] = 0.707106781 * sqrt(1 + ((i + 0.5) / 513)^2), indexed by trunc(512 * |slope|).
void InitSlopeTable();
// filter[m] = exp(-(((|m - 64| + 0.5) / 32) / sigma)^2), symmetric about entry 64.
void InitFilterTable(double sigma);

// The shared tables. They hold the values of InitSlopeTable() and InitFilterTable(0.75) from the
// first access on, so a drawer never reads unfilled entries.
const double* SlopeTable();
const double* FilterTable();

namespace line_tables {
inline std::atomic<uint32_t> generation{0};
}
// Changes whenever InitSlopeTable or InitFilterTable refills a table, so that values made from
// the tables can tell that they are stale.
inline uint32_t LineTableGeneration() {
  return line_tables::generation.load(std::memory_order_relaxed);
}

}  // namespace gl
