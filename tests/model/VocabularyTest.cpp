/*
 * Pins the numeric codes of the element types and colour formats, and the double to int32
 * conversion, to literal tables. Rows are looked up from code to name and back, so the two
 * directions cannot drift apart, and sizes and the scalar flag are compared on the way. Codes and
 * names outside the tables must give neutral answers: an empty name, size 0, not scalar, or code
 * -1.
 */
#include "model/Vocabulary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace model;

namespace {

struct ElementRow {
  int32_t code;
  const char16_t* name;
  int32_t size;
};

TEST(Vocabulary, ElementTypesMapBothWays) {
  const ElementRow rows[] = {
      {0, u"char", 1},          {1, u"unsigned char", 1},      {2, u"short", 2}, {3, u"unsigned short", 2},
      {4, u"int", 4},           {5, u"unsigned int", 4},       {6, u"long long", 8},
      {7, u"unsigned long long", 8}, {8, u"float", 4},         {9, u"double", 8},
  };
  for (const auto& r : rows) {
    // Names the failing row, as the rows share the same source lines.
    SCOPED_TRACE(r.code);
    EXPECT_EQ(ElementTypeName(r.code), r.name);
    EXPECT_EQ(ElementTypeFromName(r.name), r.code);
    EXPECT_EQ(ElementTypeSize(r.code), r.size);
  }
  for (const int32_t outside : {-1, 10, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
    EXPECT_TRUE(ElementTypeName(outside).empty());
    EXPECT_EQ(ElementTypeSize(outside), 0);
  }
  // The match is exact: case, a trailing space or a mere prefix such as "unsigned" misses.
  for (const char16_t* unknown : {u"", u"Int", u"int ", u"long", u"unsigned"}) EXPECT_EQ(ElementTypeFromName(unknown), -1);
}

struct FormatRow {
  int32_t code;
  const char16_t* name;
  int32_t bytesPerPixel;
  bool scalar;
};

TEST(Vocabulary, ColorFormatsMapBothWays) {
  // Format "1" is scalar yet has 0 bytes per pixel, so a size of 0 alone does not mark an unknown
  // code.
  const FormatRow rows[] = {
      {0, u"B5G6R5", 2, false}, {1, u"B8G8R8", 3, false}, {2, u"B8G8R8A8", 4, false}, {3, u"F32", 4, true},
      {4, u"F64", 8, true},     {5, u"1", 0, true},       {6, u"U8", 1, true},        {7, u"U16", 2, true},
      {8, u"U32", 4, true},     {9, u"S8", 1, true},      {10, u"S16", 2, true},      {11, u"S32", 4, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.code);
    EXPECT_EQ(ColorFormatName(r.code), r.name);
    EXPECT_EQ(ColorFormatFromName(r.name), r.code);
    EXPECT_EQ(BytesPerPixel(r.code), r.bytesPerPixel);
    EXPECT_EQ(IsScalarFormat(r.code), r.scalar);
  }
  for (const int32_t outside : {-1, 12, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
    EXPECT_TRUE(ColorFormatName(outside).empty());
    EXPECT_EQ(BytesPerPixel(outside), 0);
    EXPECT_FALSE(IsScalarFormat(outside));
  }
  for (const char16_t* unknown : {u"", u"u8", u"B8G8R8A", u"2"}) EXPECT_EQ(ColorFormatFromName(unknown), -1);
}

TEST(Vocabulary, Trunc32TruncatesTowardZeroAndGivesInt32MinOutsideTheRange) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  // The range is judged after truncation: 2147483647.9 becomes 2147483647 and fits, 2147483648.0
  // does not. kMin is therefore ambiguous, being the true result for -2147483648.9 and also the
  // answer for NaN.
  const struct {
    double in;
    int32_t out;
  } rows[] = {
      {0.0, 0}, {2.9, 2}, {-2.9, -2}, {-0.5, 0}, {2147483647.0, 2147483647}, {2147483647.9, 2147483647},
      {-2147483648.0, kMin}, {-2147483648.9, kMin}, {2147483648.0, kMin}, {-2147483649.0, kMin}, {1e300, kMin},
      {-1e300, kMin}, {std::numeric_limits<double>::infinity(), kMin}, {-std::numeric_limits<double>::infinity(), kMin},
      {std::nan(""), kMin},
  };
  for (const auto& r : rows) EXPECT_EQ(Trunc32(r.in), r.out) << r.in;
}

}  // namespace
