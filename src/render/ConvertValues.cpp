// Conversion of raw little-endian elements into the value list of a 1D view.

#include <array>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "model/MemoryBudget.h"
#include "model/Settings.h"
#include "model/Vocabulary.h"
#include "render/PlotGraph.h"

namespace render {

namespace {

using Converter = void (*)(std::vector<double>& values, const uint8_t* bytes, std::size_t count);

// Reads element i as T from unaligned little-endian bytes.
template <typename T>
T LoadLittleEndian(const uint8_t* p) {
  using U = std::conditional_t<sizeof(T) == 1, uint8_t,
            std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
  U u = 0;
  for (std::size_t b = 0; b < sizeof(T); ++b) u |= static_cast<U>(static_cast<U>(p[b]) << (8 * b));
  T value;
  std::memcpy(&value, &u, sizeof(T));
  return value;
}

// Resizes values to the number of whole elements and converts each one to double (exact for
// integers up to 32 bits and float, nearest for 64-bit integers, bit for bit for double).
// An allocation failure, or a list larger than the memory budget, leaves values as they were.
template <typename T>
void ConvertElements(std::vector<double>& values, const uint8_t* bytes, std::size_t count) {
  const std::size_t n = bytes ? count / sizeof(T) : 0;
  if (n > values.capacity() && !model::BufferFitsMemory(uint64_t{n} * sizeof(double))) return;
  try {
    values.resize(n);
  } catch (const std::bad_alloc&) {
    return;
  } catch (const std::length_error&) {
    return;
  }
  double* out = values.data();
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<double>(LoadLittleEndian<T>(bytes + i * sizeof(T)));
}

// The converter table, keyed by element type code; one entry per type of the vocabulary.
constexpr std::array<Converter, model::kElementTypeCount> kConverters = {
    &ConvertElements<int8_t>,   &ConvertElements<uint8_t>,  &ConvertElements<int16_t>, &ConvertElements<uint16_t>,
    &ConvertElements<int32_t>,  &ConvertElements<uint32_t>, &ConvertElements<int64_t>, &ConvertElements<uint64_t>,
    &ConvertElements<float>,    &ConvertElements<double>,
};

}  // namespace

void ConvertValues(std::vector<double>& values, const model::DataSetting1D& setting, const uint8_t* bytes,
                   std::size_t count) {
  const int32_t code = setting.elementType;
  if (code < 0 || code >= model::kElementTypeCount) return;  // no converter: values stay as they are
  kConverters[static_cast<std::size_t>(code)](values, bytes, count);
}

}  // namespace render
