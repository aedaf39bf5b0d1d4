#pragma once
// The element types and colour formats as data: one row per enumerator, in code order. The
// vocabulary's names and sizes, the element codec and the decoders all read these rows, so a new
// enumerator needs its row here and nothing is missed silently (the checks below fail to compile).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "model/Vocabulary.h"

namespace model {

// How the bits of an element type's value are read.
enum class ElementKind : uint8_t { Integer, Float };

struct ElementTypeInfo {
  ElementType type;
  std::u16string_view name;
  int32_t size;  // bytes
  bool isSigned;
  ElementKind kind;
};

inline constexpr std::array<ElementTypeInfo, kElementTypeCount> kElementTypeTable{{
    {ElementType::Char, u"char", 1, true, ElementKind::Integer},
    {ElementType::UnsignedChar, u"unsigned char", 1, false, ElementKind::Integer},
    {ElementType::Short, u"short", 2, true, ElementKind::Integer},
    {ElementType::UnsignedShort, u"unsigned short", 2, false, ElementKind::Integer},
    {ElementType::Int, u"int", 4, true, ElementKind::Integer},
    {ElementType::UnsignedInt, u"unsigned int", 4, false, ElementKind::Integer},
    {ElementType::LongLong, u"long long", 8, true, ElementKind::Integer},
    {ElementType::UnsignedLongLong, u"unsigned long long", 8, false, ElementKind::Integer},
    {ElementType::Float, u"float", 4, true, ElementKind::Float},
    {ElementType::Double, u"double", 8, true, ElementKind::Float},
}};

// The arrangement of a pixel's bits. Grey: one number of the format's element type, mapped to a
// grey level through the minimum/maximum range; Bits1: one bit a pixel, the first pixel in the
// most significant bit; the others are packed colour channels, named from the lowest bits up.
enum class PixelLayout : uint8_t { Grey, Bits1, B5G6R5, B8G8R8, B8G8R8A8 };

// Scalar layouts hold one number a pixel (shown as a grey level, with a value in the readout);
// the packed ones hold colour channels.
constexpr bool IsScalarLayout(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::Grey:
    case PixelLayout::Bits1:
      return true;
    case PixelLayout::B5G6R5:
    case PixelLayout::B8G8R8:
    case PixelLayout::B8G8R8A8:
      return false;
  }
  return false;
}

struct ColorFormatInfo {
  ColorFormat format;
  std::u16string_view name;
  int32_t bytesPerPixel;  // 0 for "1", whose pixels share bytes
  int32_t bitsPerPixel;
  PixelLayout layout;
  std::optional<ElementType> element;  // the number of a Grey pixel; none for the others
};

inline constexpr std::array<ColorFormatInfo, kColorFormatCount> kColorFormatTable{{
    {ColorFormat::B5G6R5, u"B5G6R5", 2, 16, PixelLayout::B5G6R5, std::nullopt},
    {ColorFormat::B8G8R8, u"B8G8R8", 3, 24, PixelLayout::B8G8R8, std::nullopt},
    {ColorFormat::B8G8R8A8, u"B8G8R8A8", 4, 32, PixelLayout::B8G8R8A8, std::nullopt},
    {ColorFormat::F32, u"F32", 4, 32, PixelLayout::Grey, ElementType::Float},
    {ColorFormat::F64, u"F64", 8, 64, PixelLayout::Grey, ElementType::Double},
    {ColorFormat::Bit1, u"1", 0, 1, PixelLayout::Bits1, std::nullopt},
    {ColorFormat::U8, u"U8", 1, 8, PixelLayout::Grey, ElementType::UnsignedChar},
    {ColorFormat::U16, u"U16", 2, 16, PixelLayout::Grey, ElementType::UnsignedShort},
    {ColorFormat::U32, u"U32", 4, 32, PixelLayout::Grey, ElementType::UnsignedInt},
    {ColorFormat::S8, u"S8", 1, 8, PixelLayout::Grey, ElementType::Char},
    {ColorFormat::S16, u"S16", 2, 16, PixelLayout::Grey, ElementType::Short},
    {ColorFormat::S32, u"S32", 4, 32, PixelLayout::Grey, ElementType::Int},
}};

// The row of a code; none for codes outside the table.
constexpr const ElementTypeInfo* FindElementType(int32_t code) {
  return code >= 0 && code < kElementTypeCount ? &kElementTypeTable[static_cast<std::size_t>(code)] : nullptr;
}
constexpr const ColorFormatInfo* FindColorFormat(int32_t code) {
  return code >= 0 && code < kColorFormatCount ? &kColorFormatTable[static_cast<std::size_t>(code)] : nullptr;
}
constexpr const ElementTypeInfo& RowOf(ElementType type) {
  return kElementTypeTable[static_cast<std::size_t>(type)];
}
constexpr const ColorFormatInfo& RowOf(ColorFormat format) {
  return kColorFormatTable[static_cast<std::size_t>(format)];
}

// The element type of a Grey format's pixels; none for the other formats and codes outside.
constexpr std::optional<ElementType> ScalarElementType(int32_t colorFormat) {
  const ColorFormatInfo* row = FindColorFormat(colorFormat);
  return row != nullptr ? row->element : std::nullopt;
}

namespace format_table_checks {

// Every enumerator, by a switch without a default: a new enumerator fails to compile here
// (-Werror=switch) until it is listed, and then the checks below ask for its row.
constexpr bool IsEnumerator(ElementType type) {
  switch (type) {
    case ElementType::Char:
    case ElementType::UnsignedChar:
    case ElementType::Short:
    case ElementType::UnsignedShort:
    case ElementType::Int:
    case ElementType::UnsignedInt:
    case ElementType::LongLong:
    case ElementType::UnsignedLongLong:
    case ElementType::Float:
    case ElementType::Double:
      return true;
  }
  return false;
}

constexpr bool IsEnumerator(ColorFormat format) {
  switch (format) {
    case ColorFormat::B5G6R5:
    case ColorFormat::B8G8R8:
    case ColorFormat::B8G8R8A8:
    case ColorFormat::F32:
    case ColorFormat::F64:
    case ColorFormat::Bit1:
    case ColorFormat::U8:
    case ColorFormat::U16:
    case ColorFormat::U32:
    case ColorFormat::S8:
    case ColorFormat::S16:
    case ColorFormat::S32:
      return true;
  }
  return false;
}

constexpr ElementType RowFormat(const ElementTypeInfo& row) {
  return row.type;
}
constexpr ColorFormat RowFormat(const ColorFormatInfo& row) {
  return row.format;
}

// The codes 0 to count - 1 are exactly the enumerators, and row i describes code i.
template <typename Enum, typename Table>
constexpr bool OneRowPerEnumerator(const Table& table, int32_t count) {
  if (table.size() != static_cast<std::size_t>(count) || IsEnumerator(static_cast<Enum>(count)) ||
      IsEnumerator(static_cast<Enum>(-1)))
    return false;
  for (int32_t i = 0; i < count; ++i) {
    const auto& row = table[static_cast<std::size_t>(i)];
    if (!IsEnumerator(static_cast<Enum>(i)) || static_cast<int32_t>(RowFormat(row)) != i || row.name.empty())
      return false;
  }
  return true;
}

// A format's columns agree: Grey rows have an element of the pixel's size, the others none.
constexpr bool FormatRowsAgree() {
  for (const ColorFormatInfo& row : kColorFormatTable) {
    const bool grey = row.layout == PixelLayout::Grey;
    if (grey != row.element.has_value()) return false;
    if (grey && RowOf(*row.element).size != row.bytesPerPixel) return false;
    if (row.bitsPerPixel != (row.layout == PixelLayout::Bits1 ? 1 : 8 * row.bytesPerPixel)) return false;
  }
  return true;
}

}  // namespace format_table_checks

static_assert(format_table_checks::OneRowPerEnumerator<ElementType>(kElementTypeTable, kElementTypeCount),
              "kElementTypeTable needs exactly one row per ElementType, in code order");
static_assert(format_table_checks::OneRowPerEnumerator<ColorFormat>(kColorFormatTable, kColorFormatCount),
              "kColorFormatTable needs exactly one row per ColorFormat, in code order");
static_assert(format_table_checks::FormatRowsAgree(), "a colour format's size, layout and element disagree");

}  // namespace model
