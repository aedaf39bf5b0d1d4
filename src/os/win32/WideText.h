#pragma once
// UTF-8 and the UTF-16 texts of the Win32 interfaces.

#include <optional>
#include <string>
#include <string_view>

namespace os {

// Unpaired surrogates become U+FFFD.
std::string WideToUtf8(std::wstring_view text);
// Nothing for bytes that are not UTF-8, so that a malformed name never opens some other file.
std::optional<std::wstring> Utf8ToWide(std::string_view text);

}  // namespace os
