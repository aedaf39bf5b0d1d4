#pragma once
// One command line as text, in the quoting of a POSIX shell: what "Copy Settings As Command Line"
// puts on the clipboard and what each line of a session file holds, so that a line can be pasted
// into a shell as well as read back here.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// An argument (UTF-8) as one shell word: plain when it is made only of letters, digits and
// "_-+=%@:,./", in single quotes when it holds anything else, and in $'...' with backslash
// escapes when it holds a control character (a newline, a tab, ...), so that a line never breaks.
std::string QuoteArgument(std::string_view argument);
// The arguments quoted and joined by single spaces.
std::string JoinArguments(const std::vector<std::string>& arguments);

struct SplitResult {
  bool ok = false;
  std::vector<std::string> arguments;
  std::string error;  // plain words, naming the column (from 1) where it went wrong
};

// Splits one line into arguments: words separated by spaces or tabs; '...' literal; "..." with
// backslash escaping " \ $ `; $'...' with the escapes \n \t \r \a \b \e \f \v \\ \' \" \? \xHH
// \uHHHH \UHHHHHHHH and \NNN (octal); a backslash outside quotes takes the next character as it
// is; a word that starts with # begins a comment to the end of the line. Nothing is expanded.
// A quote left open, an unknown escape, or an escape that makes a zero character is an error.
SplitResult SplitArguments(std::string_view line);

}  // namespace cli
