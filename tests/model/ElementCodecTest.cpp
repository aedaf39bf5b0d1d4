/*
 * Turns hand-written little-endian bytes into numbers through the element codec and compares the
 * results bit for bit, then checks the element-type and colour-format tables against expectations
 * spelled out in the tests. The codec is reached in three ways: as a double, through a visitor
 * that receives the element's own type, and through a template chosen at compile time. The first
 * two are held to literal values, and the template is held to the double form. Type and format
 * codes double as array indices throughout, so the order of the expectation rows matters.
 */
#include "model/ElementCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "model/FormatTable.h"
#include "model/Vocabulary.h"

using namespace model;

namespace {

// One element written out by hand as its little-endian bytes, and the double it stands for.
struct CodecCase {
  ElementType type;
  // Lowest byte first. The length must equal the size the type table gives, which the decoding
  // test asserts before it uses the bytes.
  std::vector<uint8_t> bytes;
  // Compared by bit pattern, so the sign of a zero and the payload of a NaN are part of the
  // expectation.
  double value;
  const char* what;
};

// Copies the pattern instead of converting the number: a cast would turn 0xFFF8000000000001 into a
// huge ordinary value, while this gives a NaN.
double Bits(uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// The NaN case widens this result to double, because the codec's answer is a double as well: the
// expected bits are those of the widened NaN, not the four source bytes.
float FloatBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Plain == would not do here: it calls a NaN unequal to itself and takes -0.0 for 0.0, so NaN
// cases would fail and a lost sign would pass.
bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

const std::vector<CodecCase>& Cases() {
  // Multi-byte rows use different bytes where order is the point: {0x34, 0x12} is 0x34 + 0x12 *
  // 256 = 4660, and swapped it would be 13330. The 64-bit expectations are double literals, so
  // they round as the conversion does: 2^53 + 1 lies halfway between two doubles and becomes 2^53.
  static const std::vector<CodecCase> cases = {
      {ElementType::Char, {0x7F}, 127, "char max"},
      {ElementType::Char, {0x80}, -128, "char min"},
      {ElementType::Char, {0xFF}, -1, "char -1"},
      {ElementType::UnsignedChar, {0xFF}, 255, "unsigned char max"},
      {ElementType::UnsignedChar, {0x00}, 0, "unsigned char min"},
      {ElementType::Short, {0xFF, 0x7F}, 32767, "short max"},
      {ElementType::Short, {0x00, 0x80}, -32768, "short min"},
      {ElementType::Short, {0x34, 0x12}, 0x1234, "short byte order"},
      {ElementType::Short, {0xFE, 0xFF}, -2, "short -2"},
      {ElementType::UnsignedShort, {0xFF, 0xFF}, 65535, "unsigned short max"},
      {ElementType::UnsignedShort, {0x00, 0x80}, 32768, "unsigned short high bit"},
      {ElementType::Int, {0xFF, 0xFF, 0xFF, 0x7F}, 2147483647.0, "int max"},
      {ElementType::Int, {0x00, 0x00, 0x00, 0x80}, -2147483648.0, "int min"},
      {ElementType::Int, {0x78, 0x56, 0x34, 0x12}, 0x12345678, "int byte order"},
      {ElementType::UnsignedInt, {0xFF, 0xFF, 0xFF, 0xFF}, 4294967295.0, "unsigned int max"},
      {ElementType::UnsignedInt, {0x00, 0x00, 0x00, 0x80}, 2147483648.0, "unsigned int high bit"},
      {ElementType::LongLong,
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
       9223372036854775807.0,
       "long long max (nearest double)"},
      {ElementType::LongLong, {0, 0, 0, 0, 0, 0, 0, 0x80}, -9223372036854775808.0, "long long min"},
      {ElementType::LongLong, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, -2, "long long -2"},
      {ElementType::LongLong,
       {0x01, 0, 0, 0, 0, 0, 0x20, 0},
       9007199254740993.0 /* 2^53 + 1: rounds */,
       "long long above 2^53"},
      {ElementType::UnsignedLongLong,
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
       18446744073709551615.0,
       "unsigned long long max"},
      {ElementType::UnsignedLongLong,
       {0, 0, 0, 0, 0, 0, 0, 0x80},
       9223372036854775808.0,
       "unsigned long long high bit"},
      {ElementType::Float, {0x00, 0x00, 0x80, 0x3F}, 1.0, "float 1"},
      {ElementType::Float, {0x00, 0x00, 0xC0, 0xBF}, -1.5, "float -1.5"},
      {ElementType::Float, {0xFF, 0xFF, 0x7F, 0x7F}, std::numeric_limits<float>::max(), "float max"},
      {ElementType::Float,
       {0x01, 0x00, 0x00, 0x00},
       std::numeric_limits<float>::denorm_min(),
       "float denormal"},
      {ElementType::Float, {0x00, 0x00, 0x80, 0x7F}, std::numeric_limits<double>::infinity(), "float +inf"},
      {ElementType::Float, {0x00, 0x00, 0x80, 0xFF}, -std::numeric_limits<double>::infinity(), "float -inf"},
      {ElementType::Float, {0x00, 0x00, 0x00, 0x80}, -0.0, "float -0"},
      {ElementType::Float,
       {0x01, 0x00, 0xC0, 0x7F},
       static_cast<double>(FloatBits(0x7FC00001)),
       "float NaN with payload"},
      {ElementType::Double, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, 1.0, "double 1"},
      {ElementType::Double,
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0x7F},
       std::numeric_limits<double>::max(),
       "double max"},
      {ElementType::Double,
       {0, 0, 0, 0, 0, 0, 0xF0, 0xFF},
       -std::numeric_limits<double>::infinity(),
       "double -inf"},
      {ElementType::Double, {0, 0, 0, 0, 0, 0, 0, 0x80}, -0.0, "double -0"},
      {ElementType::Double,
       {0x01, 0, 0, 0, 0, 0, 0xF8, 0xFF},
       Bits(0xFFF8000000000001),
       "double NaN with payload"},
  };
  return cases;
}

// Every case, at every offset of a buffer (so at every alignment), with other bytes around it:
// the codec reads exactly its element's bytes, bit for bit (NaN payloads and -0 included).
TEST(ElementCodec, DecodesEveryTypeAtAnyAlignment) {
  for (const CodecCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    // An assertion rather than an expectation, since with a wrong length the decoding below would
    // compare against the wrong bytes.
    ASSERT_EQ(static_cast<int32_t>(c.bytes.size()), ElementTypeSize(static_cast<int32_t>(c.type)));
    // Eight consecutive offsets cover every remainder modulo 8, the widest element's size,
    // wherever the buffer itself happens to start.
    for (std::size_t offset = 0; offset < 8; ++offset) {
      SCOPED_TRACE(offset);
      // The filler is non-zero so that a read of the wrong width or place changes the result: a
      // two-byte 0x7FFF read as four bytes would give 0xA5A57FFF. The eight bytes after the
      // element keep such a read inside the buffer.
      std::vector<uint8_t> buffer(offset + c.bytes.size() + 8, 0xA5);
      std::memcpy(buffer.data() + offset, c.bytes.data(), c.bytes.size());
      const double got = ElementAsDouble(c.type, buffer.data() + offset);
      EXPECT_TRUE(SameBits(got, c.value)) << got << " vs " << c.value;
    }
  }
}

// The visitor hands the value over as the type's own C++ type: 64-bit integers keep every bit
// (which a double cannot), and a float arrives as a float, not a widened double.
TEST(ElementCodec, VisitGivesTheOwnType) {
  // One pattern serves both 64-bit types: unsigned it is 2^64 - 1, signed it is -1. Passing
  // through a double would round the former to 2^64.
  const uint8_t max64[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(VisitElement(ElementType::UnsignedLongLong, max64,
                         [](auto v) -> uint64_t {
                           // The lambda is instantiated for every element type, so each must
                           // return the same type. A value of any other type falls through to 0,
                           // which differs from the expected maximum.
                           if constexpr (std::is_same_v<decltype(v), uint64_t>) return v;
                           return 0;
                         }),
            std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(VisitElement(ElementType::LongLong, max64,
                         [](auto v) -> int64_t {
                           if constexpr (std::is_same_v<decltype(v), int64_t>) return v;
                           return 0;
                         }),
            -1);
  const uint8_t third[4] = {0xAB, 0xAA, 0xAA, 0x3E};  // 1/3 as a float
  EXPECT_TRUE(
      VisitElement(ElementType::Float, third, [](auto v) { return std::is_same_v<decltype(v), float>; }));
  // Indexed by element type code, so the order is the enumeration's: the 4 near the end is float,
  // at code 8.
  const std::size_t sizes[] = {1, 1, 2, 2, 4, 4, 8, 8, 4, 8};
  for (int32_t code = 0; code < kElementTypeCount; ++code) {
    SCOPED_TRACE(code);
    // Only the size of the value handed over matters; the eight bytes are enough for the widest
    // type.
    EXPECT_EQ(VisitElement(static_cast<ElementType>(code), max64, [](auto v) { return sizeof v; }),
              sizes[code]);
  }
}

// A code outside the enumeration reads nothing and gives the value-initialised result.
TEST(ElementCodec, CodesOutsideTheTableGiveNothing) {
  // Both sides of the valid range, with the count itself as the first code past the end. The
  // pointer is null, so the calls are valid only if nothing is read.
  for (const int32_t outside : {-1, kElementTypeCount, std::numeric_limits<int32_t>::max()}) {
    SCOPED_TRACE(outside);
    EXPECT_EQ(ElementAsDouble(static_cast<ElementType>(outside), nullptr), 0.0);
    EXPECT_EQ(
        VisitElement(static_cast<ElementType>(outside), nullptr, [](auto) { return std::string("read"); }),
        "");
  }
}

// The template form used by the hot loops agrees with the run-time form for every type.
template <ElementType E>
void ExpectSameAsVisit(const uint8_t* p) {
  // Both sides are widened to double, so a 64-bit integer is compared after rounding; its exact
  // bits are covered by the visitor test.
  EXPECT_TRUE(SameBits(static_cast<double>(DecodeElement<E>(p)), ElementAsDouble(E, p)));
}

TEST(ElementCodec, TemplateAndRunTimeFormsAgree) {
  // Nine bytes leave a full eight from the second start. The two starts also differ in sign for
  // some types: char is 17 at the first and -127 at the second.
  const uint8_t bytes[9] = {0x11, 0x81, 0xF2, 0x93, 0xC4, 0x15, 0xA6, 0xB7, 0x48};
  // Of two neighbouring addresses one is odd, so the multi-byte types are also decoded unaligned.
  for (const uint8_t* p : {bytes, bytes + 1}) {
    ExpectSameAsVisit<ElementType::Char>(p);
    ExpectSameAsVisit<ElementType::UnsignedChar>(p);
    ExpectSameAsVisit<ElementType::Short>(p);
    ExpectSameAsVisit<ElementType::UnsignedShort>(p);
    ExpectSameAsVisit<ElementType::Int>(p);
    ExpectSameAsVisit<ElementType::UnsignedInt>(p);
    ExpectSameAsVisit<ElementType::LongLong>(p);
    ExpectSameAsVisit<ElementType::UnsignedLongLong>(p);
    ExpectSameAsVisit<ElementType::Float>(p);
    ExpectSameAsVisit<ElementType::Double>(p);
  }
}

// The tables against the answers the vocabulary has always given (written out here, not read
// from the tables), and each grey format's element type.
struct FormatExpectation {
  const char16_t* name;
  // Zero for the format named "1", whose pixels do not fill a whole byte.
  int32_t bytesPerPixel;
  bool scalar;
  PixelLayout layout;
  // An element type code kept as a plain integer, so that -1 can stand for a format without one.
  int32_t element;  // -1: none
};

TEST(FormatTable, RowsAgreeWithTheVocabulary) {
  // A row's position is its format code: B8G8R8A8 is third, hence code 2.
  const FormatExpectation formats[] = {
      {u"B5G6R5", 2, false, PixelLayout::B5G6R5, -1},
      {u"B8G8R8", 3, false, PixelLayout::B8G8R8, -1},
      {u"B8G8R8A8", 4, false, PixelLayout::B8G8R8A8, -1},
      {u"F32", 4, true, PixelLayout::Grey, 8},
      {u"F64", 8, true, PixelLayout::Grey, 9},
      {u"1", 0, true, PixelLayout::Bits1, -1},
      {u"U8", 1, true, PixelLayout::Grey, 1},
      {u"U16", 2, true, PixelLayout::Grey, 3},
      {u"U32", 4, true, PixelLayout::Grey, 5},
      {u"S8", 1, true, PixelLayout::Grey, 0},
      {u"S16", 2, true, PixelLayout::Grey, 2},
      {u"S32", 4, true, PixelLayout::Grey, 4},
  };
  // Stops before the loop indexes this array if the table has gained or lost a row.
  ASSERT_EQ(std::size(formats), kColorFormatTable.size());
  for (int32_t code = 0; code < kColorFormatCount; ++code) {
    SCOPED_TRACE(code);
    const FormatExpectation& e = formats[code];
    const ColorFormatInfo* row = FindColorFormat(code);
    ASSERT_NE(row, nullptr);
    // Catches a table whose rows are out of step with the enumeration, even if each row is right
    // in itself.
    EXPECT_EQ(static_cast<int32_t>(row->format), code);
    EXPECT_EQ(row->name, e.name);
    EXPECT_EQ(ColorFormatName(code), e.name);
    EXPECT_EQ(BytesPerPixel(code), e.bytesPerPixel);
    EXPECT_EQ(IsScalarFormat(code), e.scalar);
    EXPECT_EQ(row->layout, e.layout);
    const std::optional<ElementType> element = ScalarElementType(code);
    // Folding an absent element into -1 lets one comparison check both whether there is one and
    // which: U16 must give 3, B5G6R5 must give -1.
    EXPECT_EQ(element ? static_cast<int32_t>(*element) : -1, e.element);
    if (element) {
      // A grey format's signedness and kind are its element's: "S" signed, "U" unsigned, "F" float.
      const ElementTypeInfo& et = RowOf(*element);
      // Anything not starting with "U" must be signed, which includes the floating-point formats.
      EXPECT_EQ(et.isSigned, e.name[0] != u'U');
      EXPECT_EQ(et.kind == ElementKind::Float, e.name[0] == u'F');
    }
  }

  const struct {
    const char16_t* name;
    int32_t size;
    bool isSigned;
    bool isFloat;
  } types[] = {
      {u"char", 1, true, false},      {u"unsigned char", 1, false, false},
      {u"short", 2, true, false},     {u"unsigned short", 2, false, false},
      {u"int", 4, true, false},       {u"unsigned int", 4, false, false},
      {u"long long", 8, true, false}, {u"unsigned long long", 8, false, false},
      {u"float", 4, true, true},      {u"double", 8, true, true},
  };
  ASSERT_EQ(std::size(types), kElementTypeTable.size());
  for (int32_t code = 0; code < kElementTypeCount; ++code) {
    SCOPED_TRACE(code);
    const ElementTypeInfo* row = FindElementType(code);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(static_cast<int32_t>(row->type), code);
    EXPECT_EQ(ElementTypeName(code), types[code].name);
    EXPECT_EQ(ElementTypeSize(code), types[code].size);
    EXPECT_EQ(row->isSigned, types[code].isSigned);
    EXPECT_EQ(row->kind == ElementKind::Float, types[code].isFloat);
  }

  // 12 is one past the last colour format and also beyond the ten element types, so the same codes
  // serve all three lookups.
  for (const int32_t outside : {-1, 12, 1000, std::numeric_limits<int32_t>::min()}) {
    EXPECT_EQ(FindColorFormat(outside), nullptr);
    EXPECT_FALSE(ScalarElementType(outside).has_value());
    EXPECT_EQ(FindElementType(outside), nullptr);
  }
}

}  // namespace
