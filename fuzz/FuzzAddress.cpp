// ParseAddressBase and ReadAddress against reference implementations of their rules:
// hexadecimal base of up to 64 bits (white space, sign, optional "0x", stop at the first
// non-digit, saturation beyond 64 bits, '-' negates modulo 2^64), and
// base + trunc64(offset * multiplier) modulo 2^64, nothing when the product is not finite or
// outside the signed 64-bit range.

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "FuzzSupport.h"
#include "model/Expression.h"
#include "model/Settings.h"

using namespace model;

namespace {

// Gives 0 to 15 for an ASCII hex digit and -1 for anything else; the parser uses -1 as its stop
// test, so digits of other scripts, such as U+0660 and U+FF10, end the number.
int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Reference, written from the rules (strtoull-like): only for texts the rules cover fully.
uint64_t RefParseBase(std::u16string_view t) {
  size_t i = 0;
  while (i < t.size() && (t[i] == u' ' || (t[i] >= u'\t' && t[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) negative = t[i++] == u'-';
  // The prefix is skipped only when a hex digit follows it: "0x1f" gives 31, while "0xg" keeps its
  // "0", stops at 'x' and gives 0.
  if (i + 2 < t.size() && t[i] == u'0' && (t[i + 1] | 0x20) == u'x' && HexValue(t[i + 2]) >= 0) i += 2;
  // The value is at most 2^64 - 1 before each step, so value * 16 + 15 fits in 128 bits; clamping
  // inside the loop keeps that true for a text of any length.
  unsigned __int128 value = 0;
  bool overflow = false;
  for (; i < t.size() && HexValue(t[i]) >= 0; ++i) {
    value = value * 16 + static_cast<unsigned>(HexValue(t[i]));
    if (value > std::numeric_limits<uint64_t>::max()) overflow = true, value = std::numeric_limits<uint64_t>::max();
  }
  // Saturation comes before the sign, so "-10000000000000000" gives 2^64 - 1, not a negated value.
  if (overflow) return std::numeric_limits<uint64_t>::max();
  const auto v = static_cast<uint64_t>(value);
  return negative ? uint64_t{0} - v : v;
}

std::u16string BaseText(FuzzedDataProvider& in) {
  static const char16_t* const kPieces[] = {u" ", u"\t", u"-", u"+", u"0x", u"0X", u"0", u"f", u"F", u"9",
                                            u"a", u"g", u"x", u"ffffffffffffffff", u"10000000000000000", u"7fffffffffffffff",
                                            u"\u00a0", u"\u0660", u"\xff10"};
  std::u16string text;
  if (in.ConsumeBool()) {
    const int pieces = in.ConsumeIntegralInRange<int>(0, 12);
    for (int i = 0; i < pieces; ++i) text += kPieces[in.ConsumeIntegralInRange<int>(0, 18)];
  } else {
    // Going through unsigned char keeps bytes from 0x80 up in U+0080..U+00FF; a signed char would
    // be sign-extended, 0xA0 becoming U+FFA0.
    for (char c : in.ConsumeRandomLengthString(40)) text.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::u16string base = BaseText(in);
  FUZZ_CHECK(ParseAddressBase(base) == RefParseBase(base));

  ProcessSetting source;
  source.addressBase.Assign(base);
  source.addressOffset.Assign(fuzz::ExprText(in));
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: source.offsetMultiplier = in.ConsumeIntegral<int32_t>(); break;
    case 1: source.offsetMultiplier = std::numeric_limits<int32_t>::min(); break;
    case 2: source.offsetMultiplier = in.ConsumeIntegralInRange<int32_t>(-16, 16); break;
    default: source.offsetMultiplier = 1; break;
  }
  const std::optional<uint64_t> address = ReadAddress(source);

  const double product = Evaluate(source.addressOffset.View()) * static_cast<double>(source.offsetMultiplier);
  // The upper bound is strict because 2^63 does not fit in int64_t while -2^63 does; the cast
  // below is undefined outside this range.
  const bool usable = std::isfinite(product) && product >= -9223372036854775808.0 && product < 9223372036854775808.0;
  FUZZ_CHECK(address.has_value() == usable);
  if (usable) {
    // The unsigned sum wraps modulo 2^64: base 0x10 with product -24 gives 0xfffffffffffffff8.
    const uint64_t expected = ParseAddressBase(source.addressBase.View()) + static_cast<uint64_t>(static_cast<int64_t>(product));
    FUZZ_CHECK(*address == expected);
  }
  return 0;
}
