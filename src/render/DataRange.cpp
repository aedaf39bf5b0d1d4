/*
 * Scans a block of scalar elements for the range of its finite values: either the full minimum and
 * maximum, or the values at two percentiles taken from a histogram. FindDataRange decides from the
 * resolved settings whether the data must supply a range and describes the block; ByElement then
 * picks the C++ type once, so that the loops run on typed values. The percentile path starts with
 * the same Bounds pass as the full one and keeps its result when there is nothing to refine.
 * DataRangeWords turns the outcome into text, ConversionRange into the input of the grey
 * conversion.
 */
#include "render/DataRange.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <type_traits>
#include <vector>

#include "model/ElementCodec.h"
#include "model/FormatTable.h"
#include "model/ReadMessages.h"
#include "model/ResolvedSettings.h"

namespace render {

namespace {

template <typename T>
bool Finite(T v) {
  if constexpr (std::is_floating_point_v<T>) {
    return std::isfinite(v);
  } else {
    (void)v;
    return true;
  }
}

// f(value) for every element of the block, line by line.
template <typename T, typename F>
void ForEach(const ScalarBlock& b, F&& f) {
  for (int32_t y = 0; y < b.height; ++y) {
    // The line step may be negative; y then walks from the last stored line back towards the start
    // of the buffer.
    const uint8_t* line = b.first + b.lineStep * y;
    if (b.pixelStep == static_cast<int32_t>(sizeof(T))) {
      for (int32_t x = 0; x < b.width; ++x)
        f(model::LoadLittleEndian<T>(line + static_cast<std::size_t>(x) * sizeof(T)));
    } else {
      for (int32_t x = 0; x < b.width; ++x)
        f(model::LoadLittleEndian<T>(line + static_cast<int64_t>(x) * b.pixelStep));
    }
  }
}

template <typename T>
DataRange Bounds(const ScalarBlock& b) {
  DataRange r;
  T lo = std::numeric_limits<T>::max();
  // Uses lowest() because min() of a floating-point type is its smallest positive normal value,
  // which would hide the maximum of an all-negative block.
  T hi = std::numeric_limits<T>::lowest();
  uint64_t nonFinite = 0;
  ForEach<T>(b, [&](T v) {
    if (!Finite(v)) {
      ++nonFinite;
      return;
    }
    lo = v < lo ? v : lo;
    hi = v > hi ? v : hi;
  });
  const uint64_t all =
      static_cast<uint64_t>(std::max(b.width, 0)) * static_cast<uint64_t>(std::max(b.height, 0));
  r.nonFinite = nonFinite;
  r.finite = all - nonFinite;
  // Without a finite element lo and hi still hold their starting values, so they must not reach
  // the result.
  if (r.finite == 0) return r;
  r.minimum = static_cast<double>(lo);
  r.maximum = static_cast<double>(hi);
  r.state = lo < hi ? DataRange::State::Spread : DataRange::State::Constant;
  return r;
}

// The rank of percentile p among n values, nearest rank: ceil(p / 100 * n), at least 1.
uint64_t Rank(double percent, uint64_t n) {
  // One percent of 250 values gives ceil(2.5) = rank 3.
  const double rank = std::ceil(percent * static_cast<double>(n) / 100.0);
  // Written as a negated comparison so that a NaN also ends at rank 1.
  if (!(rank >= 1.0)) return 1;
  return rank >= static_cast<double>(n) ? n : static_cast<uint64_t>(rank);
}

// The first bin at which the running count reaches rank.
std::size_t BinOfRank(const std::vector<uint32_t>& bins, uint64_t rank) {
  // With bins 3, 0, 4 and rank 4 the running count goes 3, 3, 7, so the result is bin 2.
  uint64_t count = 0;
  for (std::size_t i = 0; i < bins.size(); ++i) {
    count += bins[i];
    if (count >= rank) return i;
  }
  return bins.empty() ? 0 : bins.size() - 1;
}

template <typename T>
DataRange Percentiles(const ScalarBlock& b, double lowPercent, double highPercent,
                      std::vector<uint32_t>& bins) {
  DataRange r = Bounds<T>(b);
  // A constant block, or one without finite values, has no spread to cut, so its bounds are
  // already the answer.
  if (r.state != DataRange::State::Spread) return r;
  const double lo = r.minimum;
  const double hi = r.maximum;
  // One bin per integer where the values span few enough of them: exact percentiles.
  const bool exact = std::is_integral_v<T> && hi - lo < kRangeHistogramBins;
  try {
    // The caller owns the buffer, so its capacity can be reused from call to call; assign also
    // zeroes the counts left by the previous one. Integers from 10 to 14 take 5 bins.
    bins.assign(exact ? static_cast<std::size_t>(hi - lo) + 1 : static_cast<std::size_t>(kRangeHistogramBins),
                0);
  } catch (const std::bad_alloc&) {
    return r;  // no room for the bins: the finite minimum and maximum
  }
  const auto last = static_cast<int64_t>(bins.size() - 1);
  // A span beyond the double range (-max to max) is scaled by one half first.
  const double half = std::isfinite(hi - lo) ? 1.0 : 0.5;
  // Each end is halved before the subtraction, because hi - lo itself would already be infinite.
  // Where half is 1.0 this changes nothing.
  const double span = hi * half - lo * half;
  const double scale = static_cast<double>(kRangeHistogramBins) / span;
  if (exact) {
    const auto base = static_cast<int64_t>(lo);
    ForEach<T>(b, [&](T v) { ++bins[static_cast<std::size_t>(static_cast<int64_t>(v) - base)]; });
  } else {
    ForEach<T>(b, [&](T v) {
      if (!Finite(v)) return;
      const double at = (static_cast<double>(v) * half - lo * half) * scale;
      // The maximum itself maps to the bin count, one past the end, so it goes into the last bin.
      // Comparing as doubles first keeps an oversized value out of the integer cast.
      const int64_t i = at < static_cast<double>(last) ? static_cast<int64_t>(at) : last;
      ++bins[static_cast<std::size_t>(i < 0 ? 0 : i)];
    });
  }
  const std::size_t low = BinOfRank(bins, Rank(lowPercent, r.finite));
  const std::size_t high = BinOfRank(bins, Rank(highPercent, r.finite));
  if (exact) {
    // Bin i stands for the integer lo + i, so a minimum of 10 and low = 2 give exactly 12.
    r.minimum = lo + static_cast<double>(low);
    r.maximum = lo + static_cast<double>(high);
  } else {
    const double width = span / static_cast<double>(kRangeHistogramBins);
    // The lower edge of bin i, with the halving undone at the end. Bin 0 returns lo directly, free
    // of rounding.
    const auto edge = [&](std::size_t i) {
      return i == 0 ? lo : (lo * half + width * static_cast<double>(i)) / half;
    };
    // Runs from the lower edge of the low bin to the upper edge of the high one, so that the
    // values at both ranks lie inside: with lo = 0 and width 0.5, bins 4 and 9 give 2.0 to 5.0.
    // The clamp removes rounding beyond the true bounds.
    r.minimum = std::clamp(edge(low), lo, hi);
    r.maximum = high + 1 >= bins.size() ? hi : std::clamp(edge(high + 1), lo, hi);
  }
  // Judged again because both percentiles can fall on one value, as in an image that is nearly all
  // zeros with a few bright pixels.
  r.state = r.minimum < r.maximum ? DataRange::State::Spread : DataRange::State::Constant;
  if (r.state == DataRange::State::Constant) r.maximum = r.minimum;
  return r;
}

// f<T>() with T the C++ type of the block's element type.
template <typename F>
DataRange ByElement(model::ElementType element, F&& f) {
  using model::ElementType;
  // The argument handed to f only carries a type: the callers take decltype of it and ignore its
  // value.
  switch (element) {
    case ElementType::Char:
      return f(int8_t{});
    case ElementType::UnsignedChar:
      return f(uint8_t{});
    case ElementType::Short:
      return f(int16_t{});
    case ElementType::UnsignedShort:
      return f(uint16_t{});
    case ElementType::Int:
      return f(int32_t{});
    case ElementType::UnsignedInt:
      return f(uint32_t{});
    case ElementType::LongLong:
      return f(int64_t{});
    case ElementType::UnsignedLongLong:
      return f(uint64_t{});
    case ElementType::Float:
      return f(float{});
    case ElementType::Double:
      return f(double{});
  }
  return {};
}

// Positive sizes guarantee at least one element. A negative pixelStep is refused, whereas lineStep
// may have either sign.
bool Usable(const ScalarBlock& b) {
  return b.first != nullptr && b.width > 0 && b.height > 0 && b.pixelStep > 0;
}

}  // namespace

DataRange FiniteRange(const ScalarBlock& block) {
  if (!Usable(block)) return {};
  return ByElement(block.element, [&](auto type) { return Bounds<decltype(type)>(block); });
}

DataRange PercentileRange(const ScalarBlock& block, double lowPercent, double highPercent) {
  // Serves this call only; a caller that measures repeatedly can pass its own bins and save the
  // allocation.
  std::vector<uint32_t> bins;
  return PercentileRange(block, lowPercent, highPercent, bins);
}

DataRange PercentileRange(const ScalarBlock& block, double lowPercent, double highPercent,
                          std::vector<uint32_t>& bins) {
  if (!Usable(block)) return {};
  // Percentiles outside 0..100 or out of order are refused before they reach a record; any
  // pair that still comes is clamped and ordered.
  lowPercent = std::isnan(lowPercent) ? 0.0 : std::clamp(lowPercent, 0.0, 100.0);
  // NaN is tested first because std::clamp passes it through. A NaN at either end opens that end
  // fully, to 0 or 100.
  highPercent = std::isnan(highPercent) ? 100.0 : std::clamp(highPercent, 0.0, 100.0);
  if (lowPercent > highPercent) std::swap(lowPercent, highPercent);
  return ByElement(block.element, [&](auto type) {
    return Percentiles<decltype(type)>(block, lowPercent, highPercent, bins);
  });
}

std::optional<DataRange> FindDataRange(const model::Resolved2D& r, const uint8_t* bytes, std::size_t count) {
  std::vector<uint32_t> bins;
  return FindDataRange(r, bytes, count, bins);
}

std::optional<DataRange> FindDataRange(const model::Resolved2D& r, const uint8_t* bytes, std::size_t count,
                                       std::vector<uint32_t>& bins) {
  if (r.drawFault != model::SettingField::None || !r.usesRange || r.rangeMode == model::kRangeGiven)
    return std::nullopt;
  // The geometry in r describes a block of exactly blockBytes bytes, so a buffer of another length
  // is not scanned.
  if (bytes == nullptr || r.blockBytes != count) return std::nullopt;
  const std::optional<model::ElementType> element = model::ScalarElementType(r.colorFormat);
  if (!element) return std::nullopt;
  const int64_t absStride = r.lineStep < 0 ? -r.lineStep : r.lineStep;
  ScalarBlock block;
  block.element = *element;
  block.first = r.lineStep > 0
                    ? bytes
                    : bytes + static_cast<std::size_t>(absStride) * static_cast<std::size_t>(r.h - 1);
  block.width = r.w;
  block.height = r.h;
  block.lineStep = r.lineStep;
  block.pixelStep = r.pixelStep;
  return r.rangeMode == model::kRangePercentiles ? PercentileRange(block, r.lowPercent, r.highPercent, bins)
                                                 : FiniteRange(block);
}

std::string DataRangeWords(const DataRange& range) {
  std::string words;
  switch (range.state) {
    case DataRange::State::Spread:
      words = "grey range " + model::FormatNumber(range.minimum) + " to " +
              model::FormatNumber(range.maximum) + " from the data";
      break;
    case DataRange::State::Constant:
      words = "constant image at " + model::FormatNumber(range.minimum);
      break;
    case DataRange::State::NoFinite:
      words = "no finite values";
      break;
  }
  // Added whatever the state, so a block of three NaNs reads "no finite values, 3 NaN or infinite
  // values ignored".
  if (range.nonFinite > 0)
    words += ", " + std::to_string(range.nonFinite) +
             (range.nonFinite == 1 ? " NaN or infinite value ignored" : " NaN or infinite values ignored");
  return words;
}

gl::ValueRange ConversionRange(const DataRange& range) {
  if (range.state == DataRange::State::Spread) return {range.minimum, range.maximum};
  // A constant image has maximum - minimum = 0, which has no inverse, so the factor is set by hand
  // instead of being derived.
  gl::ValueRange flat;
  flat.minimum = range.minimum;
  flat.maximum = range.maximum;
  flat.inverseSpan = 0.0;  // every value at t = 0: black; a NaN product is black as well
  return flat;
}

}  // namespace render
