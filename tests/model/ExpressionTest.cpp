#include "model/Expression.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <string>

#include "model/ExpressionSource.h"
#include "model/Settings.h"

using namespace model;

namespace {

struct Case {
  const char16_t* text;
  double value;
};

// Makes a text printable in failure messages; a surrogate pair comes out as two question marks.
std::string Narrow(std::u16string_view text) {
  std::string out;
  for (const char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

// Picks the comparison by the expected value. NaN needs its own branch because it never equals
// itself. Infinities, zero and whole numbers must match exactly, so sin(_pi/2) has to be 1 to the
// last bit. Other values may be off by one part in 10^9, which lets the _pi row list fewer digits
// than a double holds.
void ExpectAll(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    const double got = Evaluate(c->text);
    if (std::isnan(c->value)) {
      EXPECT_TRUE(std::isnan(got)) << Narrow(c->text) << " gave " << got;
    } else if (std::isinf(c->value) || c->value == 0 || std::trunc(c->value) == c->value) {
      EXPECT_EQ(got, c->value) << Narrow(c->text);
    } else {
      EXPECT_NEAR(got, c->value, 1e-9 * std::fabs(c->value)) << Narrow(c->text);
    }
  }
}

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

// Every name and operator of the expression language, with its meaning.
TEST(Evaluate, EveryNameOfTheLanguage) {
  // Some rows settle a choice between readings. 2^3^2 is 2^9 = 512, not 8^2 = 64, and -2^2 negates
  // the power. log is base 10, with ln for the natural logarithm. rint takes halves upwards, 2.5
  // to 3 and -2.5 to -2, unlike std::rint in its default mode, which gives 2 for 2.5. A condition
  // of 2 is true for and, yet selects the last argument of if.
  const Case cases[] = {
      // numbers
      {u"42", 42}, {u"2.5", 2.5}, {u"1e3", 1000}, {u"1e3/4", 250}, {u"2.5e-1", 0.25}, {u".5", 0.5},
      // infix operators, unary minus, parentheses
      {u"1+2", 3}, {u"5-7", -2}, {u"3*4", 12}, {u"7/2", 3.5}, {u"2^10", 1024}, {u"-3+1", -2}, {u"2*-3", -6},
      {u"-2^2", -4}, {u"(1+2)*3", 9}, {u"2^3^2", 512},
      // comparisons give 1 or 0
      {u"1<2", 1}, {u"2<1", 0}, {u"2>1", 1}, {u"1>2", 0}, {u"2<=2", 1}, {u"3<=2", 0}, {u"2>=2", 1}, {u"1>=2", 0},
      {u"2==2", 1}, {u"2==3", 0}, {u"2!=3", 1}, {u"2!=2", 0},
      // logical and, or, xor give 1 or 0, below the comparisons
      {u"1 and 1", 1}, {u"1 and 0", 0}, {u"0 and 0", 0}, {u"2 and 3", 1},
      {u"1 or 0", 1}, {u"0 or 0", 0}, {u"0 or 5", 1},
      {u"1 xor 0", 1}, {u"1 xor 1", 0}, {u"0 xor 0", 0}, {u"3 xor 0", 1}, {u"3 xor 4", 0},
      {u"1<2 and 3<4", 1}, {u"1<2 and 4<3", 0}, {u"1+1 and 0", 0}, {u"2 or 0 == 1", 1},
      // constants
      {u"_pi", 3.141592653589}, {u"-_pi", -3.141592653589}, {u"_e", 2.718281828459045},
      // functions of one argument
      {u"sin(0)", 0}, {u"sin(_pi/2)", 1}, {u"cos(0)", 1}, {u"tan(0)", 0}, {u"tan(1)", std::tan(1.0)},
      {u"asin(1)", std::asin(1.0)}, {u"acos(1)", 0}, {u"acos(0)", std::acos(0.0)}, {u"atan(1)", std::atan(1.0)},
      {u"sinh(1)", std::sinh(1.0)}, {u"cosh(0)", 1}, {u"tanh(1)", std::tanh(1.0)},
      {u"asinh(1)", std::asinh(1.0)}, {u"acosh(1)", 0}, {u"acosh(2)", std::acosh(2.0)}, {u"atanh(0.5)", std::atanh(0.5)},
      {u"log2(8)", 3}, {u"log10(1000)", 3}, {u"log(100)", 2}, {u"log(1000)", 3}, {u"ln(_e)", 1}, {u"ln(1)", 0},
      {u"exp(0)", 1}, {u"exp(1)", std::exp(1.0)}, {u"sqrt(16)", 4}, {u"sqrt(2)", std::sqrt(2.0)},
      {u"sign(-3)", -1}, {u"sign(0)", 0}, {u"sign(2.5)", 1},
      {u"rint(2.4)", 2}, {u"rint(2.5)", 3}, {u"rint(-2.5)", -2}, {u"rint(-2.6)", -3},
      {u"abs(-2)", 2}, {u"abs(3)", 3},
      // if(c, a, b): a exactly when c is 1
      {u"if(1, 2, 3)", 2}, {u"if(2, 2, 3)", 3}, {u"if(0, 2, 3)", 3}, {u"if(0.5, 2, 3)", 3}, {u"if(1<2, 10, 20)", 10},
      // functions of any number of arguments
      {u"sum(1)", 1}, {u"sum(1, 2, 3)", 6}, {u"avg(1, 2, 3, 6)", 3}, {u"min(4, 2, 8)", 2}, {u"max(3, 7, 5)", 7},
      {u"max(-1)", -1},
      // results that are not errors
      {u"1/0", kInf}, {u"-1/0", -kInf}, {u"sqrt(-1)", kNaN}, {u"0/0", kNaN},
      // blanks are ignored
      {u"  1 +\t2 ", 3},
  };
  ExpectAll(std::begin(cases), std::end(cases));
}

TEST(Evaluate, EveryErrorGivesZero) {
  const Case cases[] = {
      {u"", 0}, {u"1+", 0}, {u"foo", 0}, {u"0x", 0}, {u"0xg", 0}, {u"0x10g", 0}, {u"x", 0}, {u"sin", 0}, {u"sin()", 0}, {u"sin(1, 2)", 0},
      {u"if(1, 2)", 0}, {u"sum()", 0}, {u"max()", 0}, {u"(1", 0}, {u"1)", 0}, {u"1 2", 0}, {u"1 and", 0},
      {u"and 1", 0}, {u"pi", 0}, {u"SIN(0)+1", 0}, {u"1e", 0}, {u"#", 0},
  };
  ExpectAll(std::begin(cases), std::end(cases));
  EXPECT_EQ(Evaluate(std::u16string(30000, u'1')), 0);  // longer than the parser accepts
}

// Hexadecimal numbers stand wherever a number may; they are integers read in 64 bits.
TEST(Evaluate, HexadecimalNumbers) {
  const Case cases[] = {
      {u"0x10", 16}, {u"0X1f", 31}, {u"0xABCdef", 0xabcdef}, {u"0x0", 0}, {u"0x00000000000000000001", 1},
      {u"-0x10", -16}, {u"0x10*4+1", 65}, {u"2*0x8", 16}, {u"max(0x10, 0x20)", 32}, {u"(0x3)", 3},
      {u"0x1e3", 0x1e3},  // 'e' is a digit here, not an exponent
      {u"0x10 and 0", 0}, {u"0x10 < 0x11", 1}, {u"if(0x1, 0xa, 0xb)", 10},
      // exact up to 2^53, the nearest double beyond, 2^64 - 1 the largest
      {u"0x1FFFFFFFFFFFFF", 9007199254740991.0}, {u"0x20000000000001", 9007199254740992.0},
      {u"0xFFFFFFFFFFFFFFFF", 18446744073709551616.0}, {u"0x7ffff7dd1000", 0x7ffff7dd1000},
      {u"0x0000FFFFFFFFFFFFFFFF", 18446744073709551616.0},
      // beyond 64 bits, or no digits: the expression fails
      {u"0x10000000000000000", 0}, {u"0x", 0}, {u"1+0x", 0}, {u"0x 1", 0},
  };
  ExpectAll(std::begin(cases), std::end(cases));
}

TEST(Evaluate, RoundingFunctions) {
  const Case cases[] = {
      {u"floor(2.5)", 2}, {u"floor(-2.5)", -3}, {u"floor(-2)", -2}, {u"ceil(2.1)", 3}, {u"ceil(-2.9)", -2},
      {u"ceil(3)", 3},
      // round: halves away from zero, as C's round (rint rounds them to even)
      {u"round(2.5)", 3}, {u"round(-2.5)", -3}, {u"round(0.5)", 1}, {u"round(-0.5)", -1}, {u"round(3.5)", 4},
      {u"round(2.4999)", 2}, {u"round(-2.6)", -3},
      {u"trunc(2.9)", 2}, {u"trunc(-2.9)", -2}, {u"trunc(0x10/3)", 5},
      {u"floor(1/0)", kInf}, {u"round(0/0)", kNaN}, {u"trunc(-1/0)", -kInf},
      {u"floor()", 0}, {u"round(1, 2)", 0},
  };
  ExpectAll(std::begin(cases), std::end(cases));
}

// The parser's reason is given for a text that does not parse, and nothing for one that does.
TEST(ExpressionError, NamesWhyATextDoesNotParse) {
  const struct {
    const char16_t* text;
    const char* reason;  // a part of the reason; null: parses
  } rows[] = {
      {u"", nullptr}, {u"1+2", nullptr}, {u"0x10", nullptr}, {u"round(2.5)", nullptr},
      {u"sym(\"x\")+u32(0x10)", nullptr}, {u"ptr(mod(\"libc.so.6\"))", nullptr}, {u"1/0", nullptr},
      {u"1+", "Unexpected end of expression"}, {u"foo", "Unexpected token \"foo\""},
      {u"(1", "Missing parenthesis"}, {u"sin(1, 2)", "Too many parameters"},
      {u"0x10000000000000000", "hexadecimal number beyond 64 bits at position 0"},
      {u"2*0x", "hexadecimal number without digits at position 2"}, {u"1\u00e9", "Unexpected token"},
  };
  for (const auto& r : rows) {
    const std::string reason = ExpressionError(r.text);
    if (!r.reason)
      EXPECT_EQ(reason, "") << Narrow(r.text);
    else
      EXPECT_NE(reason.find(r.reason), std::string::npos) << Narrow(r.text) << ": " << reason;
  }
  // Looking at a text inside a scope neither reads from it nor leaves a failure there.
  const ExpressionSourceScope scope(static_cast<ISource*>(nullptr));
  EXPECT_EQ(ExpressionError(u"sym(\"g\") + u8(0)"), "");
  EXPECT_EQ(scope.FirstFailure().kind, ExpressionFailureKind::None);
  EXPECT_TRUE(std::isnan(Evaluate(u"sym(\"g\")")));
  EXPECT_EQ(scope.FirstFailure().kind, ExpressionFailureKind::NoSource);
}

TEST(Evaluate, NonAsciiCharactersFailTheParse) {
  const Case cases[] = {
      {u"2\u00e9", 0}, {u"\u00e92", 0}, {u"1 \u00e9", 0},
      {u"\uff12", 0},       // a full-width digit is not a digit
      {u"\U0001F600", 0},   // a surrogate pair
      // Once such a character stood for '?', the parser's conditional operator.
      {u"1\u00e92:3", 0}, {u"0\U0001F6002:3", 0}, {u"1\u00e9 2 : 3", 0},
  };
  ExpectAll(std::begin(cases), std::end(cases));
  // The explicit length carries the zero unit and the tail into the view. Had +x been parsed, the
  // unknown name would have made the result 0.
  EXPECT_EQ(Evaluate(std::u16string_view(u"2\0+x", 4)), 2);  // text ends at a zero unit
}

// A numpunct whose decimal point is ',' as in many European locales.
class CommaDecimal : public std::numpunct<char> {
 protected:
  char do_decimal_point() const override { return ','; }
};

TEST(Evaluate, DoesNotDependOnTheProcessLocale) {
  // The locale object owns the new facet and deletes it with its last reference. The C library
  // keeps its own numeric locale, so that one is set separately below.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
  const char* const cPrevious = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string it returned.
  const std::string cSaved = cPrevious ? cPrevious : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // when installed
  EXPECT_EQ(Evaluate(u"1.5"), 1.5);
  EXPECT_EQ(Evaluate(u"1.5e1*2"), 30);
  // Three arguments, 1.5, 2 and 5; a decimal comma would turn the last two into 2.5.
  EXPECT_EQ(Evaluate(u"max(1.5, 2,5)"), 5);
  std::setlocale(LC_NUMERIC, cSaved.c_str());
  std::locale::global(previous);
}

TEST(ParseAddressBase, ReadsHexadecimalUpTo64Bits) {
  constexpr uint64_t kAll = std::numeric_limits<uint64_t>::max();
  // Reading stops at the first character that is no hexadecimal digit, and no digits at all give
  // 0. Values beyond 64 bits stick at the maximum, even with a minus sign, whereas a negative
  // value that fits wraps: -0x10 is 2^64 - 16, or kAll - 15.
  const struct {
    const char16_t* text;
    uint64_t value;
  } rows[] = {
      {u"ff", 255}, {u"0xFF", 255}, {u"0XfF", 255}, {u"   ff", 255}, {u"ffzz", 255}, {u"  0xffzz", 255},
      {u"\t\n 1A", 26}, {u"+7f", 127}, {u"", 0}, {u"zz", 0}, {u"0x", 0}, {u"0xg", 0}, {u"-", 0}, {u"- 1", 0},
      {u"10000000", 0x10000000}, {u"7ffff7dd1000", 0x7ffff7dd1000},
      {u"FFFFFFFFFFFFFFFF", kAll}, {u"ffffffffffffffff0", kAll}, {u"10000000000000000", kAll},
      {u"-10000000000000000", kAll}, {u"00000000000000000000000001", 1}, {u"0x0000000000000000000abc", 0xabc},
      {u"-1", kAll}, {u"-0x10", kAll - 15}, {u"-8000000000000000", 0x8000000000000000},
      {u"1 2", 1}, {u"\u0661", 0},  // Arabic-Indic digit one is no hexadecimal digit
  };
  for (const auto& r : rows) EXPECT_EQ(ParseAddressBase(r.text), r.value) << Narrow(r.text);
}

TEST(ReadAddress, IsBasePlusTruncatedOffsetTimesMultiplierModulo2To64) {
  // The offset is decimal and the base hexadecimal: 10 * 4 = 40 = 0x28 gives 0x1028. Fractions are
  // cut towards zero, so -2.9 moves back by 2 to 0xFFE. The signed 64-bit range applies to the
  // product: 2^62 * 2 is refused, but 1e300 * 0 is simply 0. The final addition may wrap, as the
  // all-ones base plus 1 shows.
  const struct {
    const char16_t* base;
    const char16_t* offset;
    int32_t multiplier;
    std::optional<uint64_t> address;
  } rows[] = {
      {u"1000", u"10", 4, 0x1028},
      {u"1000", u"-1", 16, 0xFF0},
      {u"1000", u"2.9", 1, 0x1002},
      {u"1000", u"-2.9", 1, 0xFFE},
      {u"0", u"-8", 1, 0xFFFFFFFFFFFFFFF8},
      {u"", u"", 1, 0},
      {u"10000000", u"", 1, 0x10000000},
      {u"10000000", u"foo", 1, 0x10000000},  // an invalid offset counts as 0
      {u"FFFFFFFFFFFFFFFF", u"1", 1, 0},
      {u"7ffff7dd1000", u"256*4", 1, 0x7ffff7dd1400},
      {u"0", u"2^31", 4, 0x200000000},       // beyond 32 bits
      {u"0", u"1", -2147483647 - 1, 0xFFFFFFFF80000000},
      {u"0", u"-2^63", 1, 0x8000000000000000},
      {u"0", u"2^63", 1, std::nullopt},      // outside the signed 64-bit range
      {u"0", u"2^62", 2, std::nullopt},
      {u"0", u"1/0", 1, std::nullopt},
      {u"0", u"-1/0", 1, std::nullopt},
      {u"0", u"0/0", 1, std::nullopt},
      {u"0", u"1/0", 0, std::nullopt},       // infinity times 0 is NaN
      {u"0", u"1e300", 0, 0},
  };
  for (const auto& r : rows) {
    ProcessSetting s;
    s.addressBase = r.base;
    s.addressOffset = r.offset;
    s.offsetMultiplier = r.multiplier;
    EXPECT_EQ(ReadAddress(s), r.address) << Narrow(r.base) << " + " << Narrow(r.offset) << " * " << r.multiplier;
  }
}

}  // namespace
