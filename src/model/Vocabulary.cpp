/*
 * Answers questions about element type and colour format codes from two constant tables. A code is
 * simply a row's index, so names, sizes and the enums in the header agree only while the row order
 * matches. Look-ups by code check the range before indexing, and look-ups by name scan the rows.
 */
#include "model/Vocabulary.h"

#include <array>
#include <cmath>
#include <limits>

namespace model {

namespace {

struct ElementTypeInfo {
  std::u16string_view name;
  int32_t size;
};

constexpr std::array<ElementTypeInfo, kElementTypeCount> kElementTypes{{
    {u"char", 1},
    {u"unsigned char", 1},
    {u"short", 2},
    {u"unsigned short", 2},
    {u"int", 4},
    {u"unsigned int", 4},
    {u"long long", 8},
    {u"unsigned long long", 8},
    {u"float", 4},
    {u"double", 8},
}};

struct ColorFormatInfo {
  std::u16string_view name;
  int32_t bytesPerPixel;
};

// "1" has 0 bytes per pixel, so its line length cannot come from multiplying the width by this
// size.
constexpr std::array<ColorFormatInfo, kColorFormatCount> kColorFormats{{
    {u"B5G6R5", 2},
    {u"B8G8R8", 3},
    {u"B8G8R8A8", 4},
    {u"F32", 4},
    {u"F64", 8},
    {u"1", 0},
    {u"U8", 1},
    {u"U16", 2},
    {u"U32", 4},
    {u"S8", 1},
    {u"S16", 2},
    {u"S32", 4},
}};

template <typename Table>
int32_t FindName(const Table& table, std::u16string_view name) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].name == name) return static_cast<int32_t>(i);
  }
  // No row has this code, so passing it on to the look-ups gives an empty name or size 0.
  return -1;
}

constexpr bool InTable(int32_t code, int32_t count) { return code >= 0 && code < count; }

}  // namespace

std::u16string_view ElementTypeName(int32_t code) {
  return InTable(code, kElementTypeCount) ? kElementTypes[code].name : std::u16string_view{};
}

int32_t ElementTypeFromName(std::u16string_view name) { return FindName(kElementTypes, name); }

int32_t ElementTypeSize(int32_t code) { return InTable(code, kElementTypeCount) ? kElementTypes[code].size : 0; }

std::u16string_view ColorFormatName(int32_t code) {
  return InTable(code, kColorFormatCount) ? kColorFormats[code].name : std::u16string_view{};
}

int32_t ColorFormatFromName(std::u16string_view name) { return FindName(kColorFormats, name); }

int32_t BytesPerPixel(int32_t code) {
  return InTable(code, kColorFormatCount) ? kColorFormats[code].bytesPerPixel : 0;
}

// The bounds are row numbers of kColorFormats, "F32" to "S32"; they must move with the table.
bool IsScalarFormat(int32_t code) { return code >= 3 && code <= 11; }

int32_t Trunc32(double x) {
  // Only values whose truncation lies in [INT32_MIN, INT32_MAX] convert; a plain cast of
  // anything else (or of NaN) would be undefined behaviour.
  if (x > -2147483649.0 && x < 2147483648.0) return static_cast<int32_t>(x);
  // Also the proper result for -2147483648.0, so the return value alone does not reveal a failed
  // conversion. NaN lands here because both comparisons are false.
  return std::numeric_limits<int32_t>::min();
}

}  // namespace model
