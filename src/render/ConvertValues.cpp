// Conversion of raw little-endian elements into the value list of a 1D view.

#include <array>
#include <cstddef>
#include <new>
#include <stdexcept>
#include <utility>

#include "model/ElementCodec.h"
#include "model/MemoryBudget.h"
#include "model/Settings.h"
#include "model/Vocabulary.h"
#include "render/PlotGraph.h"

namespace render {

namespace {

using Converter = void (*)(std::vector<double>& values, const uint8_t* bytes, std::size_t count);

// Resizes values to the number of whole elements and converts each one to double (exact for
// integers up to 32 bits and float, nearest for 64-bit integers, bit for bit for double).
// An allocation failure, or a list larger than the memory budget, leaves values as they were.
template <model::ElementType E>
void ConvertElements(std::vector<double>& values, const uint8_t* bytes, std::size_t count) {
  using T = model::ElementValue<E>;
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
  for (std::size_t i = 0; i < n; ++i)
    out[i] = static_cast<double>(model::DecodeElement<E>(bytes + i * sizeof(T)));
}

// The converter table, keyed by element type code: row i converts ElementType i.
template <std::size_t... I>
constexpr std::array<Converter, sizeof...(I)> MakeConverters(std::index_sequence<I...>) {
  return {&ConvertElements<static_cast<model::ElementType>(I)>...};
}

constexpr std::array<Converter, model::kElementTypeCount> kConverters =
    MakeConverters(std::make_index_sequence<model::kElementTypeCount>{});

}  // namespace

void ConvertValues(std::vector<double>& values, const model::DataSetting1D& setting, const uint8_t* bytes,
                   std::size_t count) {
  const int32_t code = setting.elementType;
  if (code < 0 || code >= model::kElementTypeCount) return;  // no converter: values stay as they are
  kConverters[static_cast<std::size_t>(code)](values, bytes, count);
}

}  // namespace render
