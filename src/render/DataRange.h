#pragma once
// The grey range of a scalar image taken from its own values: the finite minimum and maximum, or
// two percentiles of the finite values (nearest rank, by histogram). NaN and infinities never
// count; they are counted instead, for the status bar.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gl/ValueRange.h"
#include "model/Vocabulary.h"

namespace model {
struct Resolved2D;
}  // namespace model

namespace render {

struct DataRange {
  enum class State {
    Spread,    // minimum < maximum
    Constant,  // every finite value counted is the same (minimum == maximum)
    NoFinite,  // no finite value at all (minimum and maximum are 0)
  };
  State state = State::NoFinite;
  double minimum = 0.0;
  double maximum = 0.0;
  uint64_t finite = 0;     // values that counted
  uint64_t nonFinite = 0;  // NaN and infinities, ignored
};

// Scalar elements laid out as the 2D decode reads them: line y starts lineStep * y bytes after
// first (lineStep may be negative), element x of a line pixelStep * x bytes after its start.
struct ScalarBlock {
  model::ElementType element = model::ElementType::UnsignedChar;
  const uint8_t* first = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int64_t lineStep = 0;
  int32_t pixelStep = 0;
};

// Bins of the percentile histogram. Elements of 16 bits and less, and any block whose values
// span fewer integers than this, get one bin per value: their percentiles are exact.
inline constexpr int32_t kRangeHistogramBins = 65536;

// The finite minimum and maximum.
DataRange FiniteRange(const ScalarBlock& block);
// The lowPercent and highPercent percentiles (0 to 100, low below high) of the finite values,
// nearest rank: rank ceil(P / 100 * n), at least 1. Each is exact to one bin: the low one is its
// bin's lower edge, the high one its bin's upper edge, and 0 and 100 give the minimum and the
// maximum exactly.
DataRange PercentileRange(const ScalarBlock& block, double lowPercent, double highPercent);
// The same with the histogram's bins kept in bins between calls (a steady read allocates
// nothing). Where they cannot be held, the finite minimum and maximum stand in.
DataRange PercentileRange(const ScalarBlock& block, double lowPercent, double highPercent,
                          std::vector<uint32_t>& bins);

// The range a resolved 2D record takes from bytes[0, count) (exactly its blockBytes) under its
// range mode; none for a record that takes its range as given, that uses none, or bytes that do
// not fit it.
std::optional<DataRange> FindDataRange(const model::Resolved2D& setting, const uint8_t* bytes,
                                       std::size_t count);
std::optional<DataRange> FindDataRange(const model::Resolved2D& setting, const uint8_t* bytes,
                                       std::size_t count, std::vector<uint32_t>& bins);

// The range in words, as the status bar and quorvel-snap's summary say it: "grey range 0.5 to 3
// from the data", "constant image at 2" or "no finite values", each followed by
// ", 12 NaN or infinite values ignored" when there were any.
std::string DataRangeWords(const DataRange& range);

// The conversion range of a data range. One without a spread (constant, or no finite value) maps
// every value onto black, with no division by a zero span.
gl::ValueRange ConversionRange(const DataRange& range);

}  // namespace render
