#pragma once
// Conversions between the UTF-16 texts of the settings records and the UTF-8 bytes of file
// names, executable names and command lines.

#include <string>
#include <string_view>

namespace model {

// UTF-8 to UTF-16; malformed sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace model
