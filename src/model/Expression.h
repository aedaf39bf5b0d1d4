#pragma once
// Evaluation of the expression fields and computation of the read address.
// Every thread that evaluates has its own muParser parser and its own cache of values, so that
// several threads (the readers of several documents, the window's) may evaluate at once.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace model {

class SourceSetting;

// Evaluates an expression text. Never throws: every error (syntax, unknown name, wrong argument
// count, ...) gives 0. Empty text is "0". A non-ASCII character makes the expression fail.
// Numbers are decimal ("42", "2.5e-1") or hexadecimal integers ("0x10", "0X1f"): a hexadecimal
// number up to 2^53 is exact, a larger one up to 2^64 - 1 is the nearest double (as a decimal
// number is), and one beyond 2^64 - 1 makes the expression fail.
// Infinity and NaN results are returned as they are. Independent of the process locale.
// The values of the last few texts that read nothing from the source (no sym, mod or peek) are
// kept, so that evaluating such a text again neither parses nor allocates.
double Evaluate(std::u16string_view text);

// Why the text does not parse, in the parser's words ("Unexpected token ..."); empty when it
// parses (the empty text too). Reads nothing from any source: sym, mod and the peeks are only
// looked at as names.
std::string ExpressionError(std::u16string_view text);

// Reads hexadecimal text as an unsigned 64-bit number: leading white space skipped, optional
// sign and "0x"/"0X", stops at the first non-digit; no digits gives 0, a value beyond 64 bits
// gives 0xFFFFFFFFFFFFFFFF, a leading '-' negates modulo 2^64.
uint64_t ParseAddressBase(std::u16string_view text);

// base + trunc64(Evaluate(addressOffset) * offsetMultiplier) modulo 2^64, or nothing when the
// offset product is NaN, infinite or outside the signed 64-bit range (the read then reads nothing).
std::optional<uint64_t> ReadAddress(const SourceSetting& source);

}  // namespace model
