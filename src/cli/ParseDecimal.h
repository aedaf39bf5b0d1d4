#pragma once
// A whole-text decimal number as the command line takes it.

#include <charconv>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>

namespace cli {

// Whole-text decimal number of type T; one optional sign ('-' only for signed T), no blanks.
template <typename T>
std::optional<T> ParseDecimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  if (text.empty() || (text.front() == '-' && !std::numeric_limits<T>::is_signed)) return std::nullopt;
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace cli
