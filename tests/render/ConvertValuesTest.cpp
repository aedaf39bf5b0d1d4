/*
 * Pins down how raw little-endian bytes become doubles for the plot, and how two pairs of points
 * become a scale and an offset. Most conversion tests go through Convert, which seeds the value
 * list first, so they can tell whether old contents were replaced or left alone. Converted values
 * are compared exactly, while the linear map is given a small floating-point tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "RenderTestSupport.h"
#include "model/Settings.h"
#include "render/PlotGraph.h"

using namespace render;

namespace {

// The list is taken by value, converted in place and returned. The setting's count is "1", yet
// cases expect up to four values, so the result's length follows the bytes.
std::vector<double> Convert(int32_t type, const std::vector<uint8_t>& bytes, std::vector<double> start = {}) {
  ConvertValues(start, rt::Setting1D(type, "1"), bytes.data(), bytes.size());
  return start;
}

struct ConversionCase {
  const char* name;
  int32_t type;
  std::vector<uint8_t> bytes;
  std::vector<double> expected;
};

TEST(ConvertValues, EveryElementTypeLittleEndianAndExact) {
  // Just below 2^63 doubles lie 1024 apart, so 2^63 - 1 rounds up to 2^63; likewise 2^64 - 1
  // becomes 2^64.
  const ConversionCase cases[] = {
      {"char 0x80 is -128", 0, {0x80, 0x7F, 0xFF}, {-128, 127, -1}},
      {"unsigned char 0x80 is 128", 1, {0x80, 0x7F, 0xFF}, {128, 127, 255}},
      {"short, nine bytes give four", 2, {0x01, 0x80, 0xFF, 0x7F, 0xFF, 0xFF, 0x34, 0x12, 0x99}, {-32767, 32767, -1, 0x1234}},
      {"unsigned short", 3, {0x01, 0x80, 0xFF, 0xFF}, {32769, 65535}},
      {"int", 4, {0x00, 0x00, 0x00, 0x80, 0xFE, 0xFF, 0xFF, 0xFF}, {-2147483648.0, -2}},
      {"unsigned int stays positive", 5, {0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFF}, {2147483648.0, 4294967295.0}},
      {"long long eight 0xFF is -1", 6, std::vector<uint8_t>(8, 0xFF), {-1}},
      {"unsigned long long eight 0xFF is 2^64", 7, std::vector<uint8_t>(8, 0xFF), {18446744073709551616.0}},
      {"unsigned long long 2^63", 7, {0, 0, 0, 0, 0, 0, 0, 0x80}, {9223372036854775808.0}},
      {"long long near limit rounds to nearest", 6, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, {9223372036854775808.0}},
      {"float widens exactly, partial element dropped", 8, {0x00, 0x00, 0xC0, 0x3F, 0xCD, 0xCC, 0xCC, 0x3D, 0x11}, {1.5, static_cast<double>(0.1f)}},
      {"double", 9, {0, 0, 0, 0, 0, 0, 0xF0, 0xBF}, {-1.0}},
      {"fewer bytes than one element", 4, {1, 2, 3}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Convert(c.type, c.bytes), c.expected);
  }
}

TEST(ConvertValues, DoubleIsCopiedBitForBitAndUnalignedReadsWork) {
  const uint64_t nanBits = 0x7FF8000000001234ull;  // a NaN with payload
  std::vector<uint8_t> bytes = {0xAA};             // shifts the elements off alignment
  rt::Append(bytes, nanBits);
  rt::Append(bytes, -std::numeric_limits<double>::infinity());
  std::vector<double> values;
  ConvertValues(values, rt::Setting1D(9, ""), bytes.data() + 1, bytes.size() - 1);
  ASSERT_EQ(values.size(), 2u);
  uint64_t bits = 0;
  // A NaN is unequal even to itself, so only its bits can show that the payload survived.
  std::memcpy(&bits, &values[0], 8);
  EXPECT_EQ(bits, nanBits);
  EXPECT_EQ(values[1], -std::numeric_limits<double>::infinity());
}

TEST(ConvertValues, ElementTypeWithoutConverterLeavesValues) {
  // Sixteen bytes are enough for two 8-byte elements, so an unchanged list is due to the type code
  // and not to short input.
  const std::vector<uint8_t> bytes(16, 1);
  for (int32_t type : {-1, 10, 1000}) {
    EXPECT_EQ(Convert(type, bytes, {3.0, 4.0}), (std::vector<double>{3.0, 4.0})) << type;
  }
}

TEST(ConvertValues, OverwritesPreviousValuesAndShrinks) {
  EXPECT_EQ(Convert(1, {7}, {1, 2, 3}), (std::vector<double>{7}));
}

// Scale is (b1 - b0) / (a1 - a0) and offset is b0 - a0 * scale: (20 - 90) / (1 + 1) = -35, then 90
// - 35 = 55. Equal a ends would divide by zero, hence the identity.
TEST(LinearMap, MapsEndsAndFallsBackToIdentity) {
  struct Case {
    double a0, b0, a1, b1, scale, offset;
  } cases[] = {
      {0, 60, 100, 180, 1.2, 60},    // horizontal map of the plot
      {-1, 90, 1, 20, -35, 55},      // vertical map: the row of 0 is the offset
      {5, 90, 5, 20, 1, 0},          // equal ends: identity
      {3, 3, 7, 7, 1, 0},            // already the identity
      {0, 0, 0, 100, 1, 0},
  };
  for (const auto& c : cases) {
    const auto m = LinearMap(c.a0, c.b0, c.a1, c.b1);
    EXPECT_DOUBLE_EQ(m.scale, c.scale) << c.a0 << " " << c.a1;
    EXPECT_DOUBLE_EQ(m.offset, c.offset) << c.a0 << " " << c.a1;
  }
}

}  // namespace
