#pragma once
// One element from its bytes: little-endian, at any alignment, as the C++ type of its element
// type. The hot loops take the type as a template parameter (DecodeElement<E>, a plain load the
// compiler vectorises); the callers that hold a code at run time go through VisitElement, one
// switch per element.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

#include "model/FormatTable.h"
#include "model/Vocabulary.h"

namespace model {

// The C++ type of each element type, in code order ("char" is signed).
using ElementValueTypes =
    std::tuple<int8_t, uint8_t, int16_t, uint16_t, int32_t, uint32_t, int64_t, uint64_t, float, double>;

template <ElementType E>
using ElementValue = std::tuple_element_t<static_cast<std::size_t>(E), ElementValueTypes>;

// The bytes of a T stored little-endian at p, which need not be aligned.
template <typename T>
inline T LoadLittleEndian(const uint8_t* p) {
  static_assert(std::is_arithmetic_v<T>);
  T value;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&value, p, sizeof value);
  } else {
    uint8_t reversed[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i) reversed[i] = p[sizeof(T) - 1 - i];
    std::memcpy(&value, reversed, sizeof value);
  }
  return value;
}

// The element of type E at p (ElementType::Int: its 4 bytes as int32_t).
template <ElementType E>
inline ElementValue<E> DecodeElement(const uint8_t* p) {
  return LoadLittleEndian<ElementValue<E>>(p);
}

// f(value) with the element of type at p as its own C++ type; a value-initialised result for a
// type outside the enumeration (nothing is read then).
template <typename F>
inline auto VisitElement(ElementType type, const uint8_t* p, F&& f) -> decltype(f(int8_t{})) {
  switch (type) {
    case ElementType::Char:
      return f(DecodeElement<ElementType::Char>(p));
    case ElementType::UnsignedChar:
      return f(DecodeElement<ElementType::UnsignedChar>(p));
    case ElementType::Short:
      return f(DecodeElement<ElementType::Short>(p));
    case ElementType::UnsignedShort:
      return f(DecodeElement<ElementType::UnsignedShort>(p));
    case ElementType::Int:
      return f(DecodeElement<ElementType::Int>(p));
    case ElementType::UnsignedInt:
      return f(DecodeElement<ElementType::UnsignedInt>(p));
    case ElementType::LongLong:
      return f(DecodeElement<ElementType::LongLong>(p));
    case ElementType::UnsignedLongLong:
      return f(DecodeElement<ElementType::UnsignedLongLong>(p));
    case ElementType::Float:
      return f(DecodeElement<ElementType::Float>(p));
    case ElementType::Double:
      return f(DecodeElement<ElementType::Double>(p));
  }
  return decltype(f(int8_t{})){};
}

// The element as a double: exact for integers up to 32 bits and for float, the nearest double
// for 64-bit integers, bit for bit for double (NaN payloads and signed zeros kept). 0 for a type
// outside the enumeration.
inline double ElementAsDouble(ElementType type, const uint8_t* p) {
  return VisitElement(type, p, [](auto value) { return static_cast<double>(value); });
}

namespace element_codec_checks {

template <std::size_t... I>
constexpr bool TypesMatchTable(std::index_sequence<I...>) {
  return ((sizeof(std::tuple_element_t<I, ElementValueTypes>) ==
               static_cast<std::size_t>(kElementTypeTable[I].size) &&
           std::is_signed_v<std::tuple_element_t<I, ElementValueTypes>> == kElementTypeTable[I].isSigned &&
           std::is_floating_point_v<std::tuple_element_t<I, ElementValueTypes>> ==
               (kElementTypeTable[I].kind == ElementKind::Float)) &&
          ...);
}

}  // namespace element_codec_checks

static_assert(std::tuple_size_v<ElementValueTypes> == static_cast<std::size_t>(kElementTypeCount),
              "one C++ type per element type");
static_assert(element_codec_checks::TypesMatchTable(std::make_index_sequence<kElementTypeCount>{}),
              "the C++ types disagree with kElementTypeTable's sizes, signedness or kind");

}  // namespace model
