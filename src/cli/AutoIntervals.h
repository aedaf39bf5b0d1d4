#pragma once
// The intervals a document's "auto" may read at: the one list that the command line, the session
// files and the panel's choice share. 0 ms stands for "as fast as possible" (the next read starts
// once the last frame has been shown).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

struct AutoInterval {
  int32_t ms;               // 0: as fast as possible
  std::string_view option;  // as --auto=SECONDS writes it
  std::string_view label;   // as the panel shows it
};

inline constexpr int32_t kDefaultAutoMs = 1000;
inline constexpr int32_t kAsFastAsPossible = 0;

inline constexpr std::array kAutoIntervals = {
    AutoInterval{50, "0.05", "0.05 s"},
    AutoInterval{100, "0.1", "0.1 s"},
    AutoInterval{200, "0.2", "0.2 s"},
    AutoInterval{500, "0.5", "0.5 s"},
    AutoInterval{1000, "1", "1 s"},
    AutoInterval{2000, "2", "2 s"},
    AutoInterval{5000, "5", "5 s"},
    AutoInterval{10000, "10", "10 s"},
    AutoInterval{kAsFastAsPossible, "max", "as fast as possible"},
};

// The interval that --auto=TEXT names: one of the list's seconds (written as any decimal number of
// the same value, "0.10" too) or "max"; nothing for anything else.
std::optional<int32_t> ParseAutoInterval(std::string_view text);
// The row of an interval; the default's for one that is not in the list.
const AutoInterval& AutoIntervalRow(int32_t ms);
// The refusal of a bad value, in one line.
std::string AutoIntervalError(std::string_view text);

}  // namespace cli
