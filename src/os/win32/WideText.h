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
// A file name as CreateFileW takes it at any length: names of MAX_PATH characters or more get the
// \\?\ form of their full path (\\?\UNC\ for a share), which the 260-character limit does not
// apply to; shorter ones and names already in that form stay as they are.
std::wstring OpenablePath(const std::wstring& path);

}  // namespace os
