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

// A path (a file's, from its settings record) as the system takes it: UTF-8 as Utf16ToUtf8
// makes it, zero-terminated, held in the object itself when it fits (a path of up to 1365 UTF-16
// units), so that a steady read of a file allocates nothing.
class SystemPath {
 public:
  explicit SystemPath(std::u16string_view path);
  SystemPath(const SystemPath&) = delete;
  SystemPath& operator=(const SystemPath&) = delete;
  const char* Get() const { return long_.empty() ? local_ : long_.c_str(); }

 private:
  char local_[4096];
  std::string long_;  // a longer path
};

}  // namespace model
