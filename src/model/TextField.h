#pragma once
// Fixed-capacity UTF-16 text of a settings record: at most N - 1 code units, cut on copy-in.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace model {

template <std::size_t N>
class TextField {
 public:
  static constexpr std::size_t kCapacity = N - 1;  // room for the terminating zero

  TextField() = default;
  TextField(std::u16string_view text) { Assign(text); }  // NOLINT(google-explicit-constructor)
  // Also from literals and strings, which would otherwise need two conversions.
  TextField(const char16_t* text) { Assign(text ? std::u16string_view(text) : std::u16string_view{}); }  // NOLINT
  TextField(const std::u16string& text) { Assign(text); }  // NOLINT(google-explicit-constructor)

  // Copies at most kCapacity units of text; text after an embedded zero unit is dropped,
  // as a zero-terminated field would drop it.
  void Assign(std::u16string_view text) {
    const auto zero = text.find(u'\0');
    if (zero != std::u16string_view::npos) text = text.substr(0, zero);
    length_ = std::min(text.size(), kCapacity);
    std::copy_n(text.data(), length_, units_.data());
    units_[length_] = u'\0';
  }

  std::u16string_view View() const { return {units_.data(), length_}; }
  std::u16string String() const { return std::u16string(View()); }
  const char16_t* CStr() const { return units_.data(); }
  std::size_t Length() const { return length_; }
  bool Empty() const { return length_ == 0; }

  friend bool operator==(const TextField& a, const TextField& b) { return a.View() == b.View(); }

 private:
  std::array<char16_t, N> units_{};
  std::size_t length_ = 0;
};

using ExpressionText = TextField<1024>;  // expressions, base address, process name
using PathText = TextField<1024>;       // file path

}  // namespace model
