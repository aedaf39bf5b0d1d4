/*
 * Answers questions about element types and colour formats from the rows of the format tables.
 * Look-ups by code turn a missing row into an empty name, 0 or false, so callers may pass any
 * code; look-ups by name scan the table and give -1 when nothing matches.
 */
#include "model/Vocabulary.h"

#include <cmath>
#include <cstddef>
#include <limits>

#include "model/FormatTable.h"

namespace model {

namespace {

// The row's position is returned as the code, so the rows must stand in the order of the codes.
template <typename Table>
int32_t FindName(const Table& table, std::u16string_view name) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].name == name) return static_cast<int32_t>(i);
  }
  return -1;
}

}  // namespace

std::u16string_view ElementTypeName(int32_t code) {
  const ElementTypeInfo* row = FindElementType(code);
  return row != nullptr ? row->name : std::u16string_view{};
}

int32_t ElementTypeFromName(std::u16string_view name) {
  return FindName(kElementTypeTable, name);
}

int32_t ElementTypeSize(int32_t code) {
  const ElementTypeInfo* row = FindElementType(code);
  return row != nullptr ? row->size : 0;
}

std::u16string_view ColorFormatName(int32_t code) {
  const ColorFormatInfo* row = FindColorFormat(code);
  return row != nullptr ? row->name : std::u16string_view{};
}

int32_t ColorFormatFromName(std::u16string_view name) {
  return FindName(kColorFormatTable, name);
}

int32_t BytesPerPixel(int32_t code) {
  const ColorFormatInfo* row = FindColorFormat(code);
  return row != nullptr ? row->bytesPerPixel : 0;
}

bool IsScalarFormat(int32_t code) {
  const ColorFormatInfo* row = FindColorFormat(code);
  return row != nullptr && IsScalarLayout(row->layout);
}

int32_t Trunc32(double x) {
  // Only values whose truncation lies in [INT32_MIN, INT32_MAX] convert; a plain cast of
  // anything else (or of NaN) would be undefined behaviour.
  if (x > -2147483649.0 && x < 2147483648.0) return static_cast<int32_t>(x);
  // NaN lands here too, as it fails both comparisons. 2147483647.9 still converts, to 2147483647,
  // while 2147483648.0 does not.
  return std::numeric_limits<int32_t>::min();
}

}  // namespace model
