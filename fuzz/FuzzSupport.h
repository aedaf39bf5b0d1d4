#pragma once
// Helpers shared by the fuzz targets: a failing check that names the broken invariant, the
// reference trunc32, and expression texts drawn from a small grammar of sizes and numbers that
// matter (0, -1, 2^31 - 1, 2^31, 1e12, NaN, infinity, ...).

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace fuzz {

[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "invariant broken: %s (%s:%d)\n", what, file, line);
  std::abort();
}

#define FUZZ_CHECK(cond)                                        \
  do {                                                          \
    if (!(cond)) ::fuzz::Fail(#cond, __FILE__, __LINE__);      \
  } while (false)

// Truncation toward zero; NaN and values outside int32 give INT32_MIN.
inline int32_t RefTrunc32(double x) {
  if (!(x > -2147483649.0 && x < 2147483648.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(x);
}

// An expression text: one of the sizes that break naive code, a random integer or real,
// a small arithmetic combination, junk, or raw bytes.
inline std::u16string ExprText(FuzzedDataProvider& in, int depth = 0) {
  static const char* const kAtoms[] = {
      "",          "0",          "1",           "-1",          "2",           "3",        "4",
      "7",         "8",          "16",          "255",         "256",         "2147483647", "2147483648",
      "-2147483648", "-2147483649", "4294967296", "1e12",        "-1e12",       "sqrt(-1)",  "1/0",
      "-1/0",      "0.5",        "-0.5",        "2.9",         "-3.7",        "1e-300",    "1e308*10",
      "_pi",       "foo",        "1+",          "0x10",        "(",           ")",         "if(1,2,3)",
      "max(1,2,3)", "65535",     "46341",       "-46341",      "1073741824",  "536870912", "5000",
      "0x",        "0XfFfFfFfFfFfFfFfF", "0x10000000000000000", "0x1e3", "round(-2.5)", "floor(0x7/2)", "trunc(-1/0)",
      // names and peeks: NaN outside a source scope, real look-ups inside one
      "sym(\"main\")", "mod(\"\")", "u32(0)", "ptr(sym(\"main\"))", "u8(mod(\"\")+1)", "f64(2^70)", "sym(\"x!y\")",
  };
  constexpr int kAtomCount = sizeof(kAtoms) / sizeof(kAtoms[0]);
  std::u16string out;
  auto widen = [&](const std::string& s) {
    for (char c : s) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  };
  switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0:
    case 1:
    case 2:
      widen(kAtoms[in.ConsumeIntegralInRange<int>(0, kAtomCount - 1)]);
      break;
    case 3:
      widen(std::to_string(in.ConsumeIntegralInRange<int64_t>(-70000, 70000)));
      break;
    case 4:
      widen(std::to_string(in.ConsumeIntegral<int32_t>()));
      break;
    case 5: {
      if (depth > 2) {
        widen("1");
        break;
      }
      static const char* const kOps[] = {"+", "-", "*", "/", "^", "<", "and", "or"};
      out += ExprText(in, depth + 1);
      widen(kOps[in.ConsumeIntegralInRange<int>(0, 7)]);
      out += ExprText(in, depth + 1);
      break;
    }
    case 6: {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "%.17g", in.ConsumeFloatingPoint<double>());
      widen(buffer);
      break;
    }
    default: {
      const std::string raw = in.ConsumeRandomLengthString(40);
      widen(raw);
      break;
    }
  }
  return out;
}

}  // namespace fuzz
