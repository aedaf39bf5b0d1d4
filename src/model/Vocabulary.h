#pragma once
// The two vocabularies of the data model: element types of a 1D array and colour formats of a
// 2D image, with their codes, display names and sizes (the rows are in model/FormatTable.h).
// Codes outside the tables are valid inputs everywhere and give empty names, size 0 and "not
// scalar".

#include <cstdint>
#include <optional>
#include <string_view>

namespace model {

enum class ElementType : int32_t {
  Char = 0,
  UnsignedChar,
  Short,
  UnsignedShort,
  Int,
  UnsignedInt,
  LongLong,
  UnsignedLongLong,
  Float,
  Double,
};
inline constexpr int32_t kElementTypeCount = 10;

enum class ColorFormat : int32_t {
  B5G6R5 = 0,
  B8G8R8,
  B8G8R8A8,
  F32,
  F64,
  Bit1,
  U8,
  U16,
  U32,
  S8,
  S16,
  S32,
};
inline constexpr int32_t kColorFormatCount = 12;

// Display name of an element type code ("char" ... "double"); empty for codes outside the table.
std::u16string_view ElementTypeName(int32_t code);
// Code of a display name (exact match); -1 when no name matches.
int32_t ElementTypeFromName(std::u16string_view name);
// Size in bytes; 0 for codes outside the table.
int32_t ElementTypeSize(int32_t code);

std::u16string_view ColorFormatName(int32_t code);
int32_t ColorFormatFromName(std::u16string_view name);
// Bytes per pixel; 0 for "1" and for codes outside the table.
int32_t BytesPerPixel(int32_t code);
// True for the formats of one number a pixel ("F32" ... "S32", "1" included).
bool IsScalarFormat(int32_t code);

// trunc32: a double to a signed 32-bit integer by truncation toward zero; NaN and values
// outside the signed 32-bit range give INT32_MIN (what the processor's conversion gives).
int32_t Trunc32(double x);

}  // namespace model
