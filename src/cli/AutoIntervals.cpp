/*
 * Matches a typed number of seconds, or "max", against the shared interval list, and finds the row
 * or the refusal text for an interval.
 */
#include "cli/AutoIntervals.h"

#include <charconv>
#include <cmath>

namespace cli {

std::optional<int32_t> ParseAutoInterval(std::string_view text) {
  if (text == "max") return kAsFastAsPossible;
  double seconds = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds))
    return std::nullopt;
  // The tolerance absorbs rounding in seconds * 1000. The zero row is skipped, so "0" is refused
  // and only "max" names it.
  for (const AutoInterval& row : kAutoIntervals)
    if (row.ms != kAsFastAsPossible && std::abs(seconds * 1000.0 - row.ms) < 1e-6) return row.ms;
  return std::nullopt;
}

const AutoInterval& AutoIntervalRow(int32_t ms) {
  for (const AutoInterval& row : kAutoIntervals)
    if (row.ms == ms) return row;
  // Not in the list: the default's row stands in.
  for (const AutoInterval& row : kAutoIntervals)
    if (row.ms == kDefaultAutoMs) return row;
  return kAutoIntervals.front();
}

std::string AutoIntervalError(std::string_view text) {
  std::string choices;
  for (std::size_t i = 0; i < kAutoIntervals.size(); ++i) {
    if (i > 0) choices += i + 1 == kAutoIntervals.size() ? " or " : ", ";
    choices += kAutoIntervals[i].option;
  }
  return "--auto takes no value (1 s) or =SECONDS, one of " + choices + "; not \"" + std::string(text) + "\"";
}

}  // namespace cli
