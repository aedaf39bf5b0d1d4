/*
 * Turns a list of arguments into one line of shell-style text and back. JoinArguments passes each
 * argument through QuoteArgument, which picks the lightest of three forms: bare, single-quoted or
 * $'...'. SplitArguments undoes this in one left-to-right pass and accepts more than the writer
 * emits, such as double quotes, bare backslashes, # comments and Unicode escapes. The two sides
 * share no state, only the syntax, so a new form in the writer must also be one the reader takes.
 * Errors come back as text in the SplitResult.
 */
#include "cli/ArgumentQuoting.h"

#include <cstdint>

namespace cli {
namespace {

// Characters outside this set force quoting. '#' is left out because SplitArguments would take it
// as a comment at the start of a word, and bytes from 0x80 up also fall outside.
bool IsPlain(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_-+=%@:,./").find(static_cast<char>(c)) != std::string_view::npos;
}

bool IsControl(unsigned char c) {
  return c < 0x20 || c == 0x7F;
}

constexpr char kHexDigits[] = "0123456789abcdef";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Precondition: the code is at most 0x10FFFF and no surrogate, which SplitArguments checks first.
// Example: 0x20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// An escape as typed: a backslash and its letter.
std::string Escape(char letter) { return std::string{'\\', letter}; }

// The column comes in counted from 0 in bytes and is reported from 1. The result is a new one, so
// words split before the error are dropped.
SplitResult Fail(std::size_t column, const std::string& what) {
  SplitResult result;
  result.error = "column " + std::to_string(column + 1) + ": " + what;
  return result;
}

}  // namespace

std::string QuoteArgument(std::string_view argument) {
  // An empty argument is not plain: it becomes '' and so survives as a word of its own.
  bool plain = !argument.empty();
  bool control = false;
  for (const char c : argument) {
    const auto u = static_cast<unsigned char>(c);
    plain = plain && IsPlain(u);
    control = control || IsControl(u);
  }
  if (plain) return std::string(argument);
  std::string out;
  if (!control) {
    out += '\'';
    for (const char c : argument) {
      // A single quote cannot stand inside single quotes, so it closes them, adds \' and reopens:
      // it's becomes 'it'\''s'. The reader joins the pieces because no blank ends the word between
      // them.
      if (c == '\'')
        out += "'\\''";
      else
        out += c;
    }
    out += '\'';
    return out;
  }
  // Control characters need the escaped form, which also keeps an argument with a newline on one
  // line.
  out += "$'";
  for (const char c : argument) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\'':
        out += "\\'";
        break;
      default:
        if (IsControl(u)) {
          // Two digits every time, the most the reader takes after \x, so a hex digit that follows
          // in the text is not swallowed.
          out += "\\x";
          out += kHexDigits[u >> 4];
          out += kHexDigits[u & 15];
        } else {
          out += c;
        }
    }
  }
  out += '\'';
  return out;
}

std::string JoinArguments(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    line += QuoteArgument(argument);
  }
  return line;
}

SplitResult SplitArguments(std::string_view line) {
  SplitResult result;
  std::string word;
  bool inWord = false;
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (i < n) {
    const char c = line[i];
    if (c == ' ' || c == '\t') {
      // Testing inWord rather than word.empty() keeps quoted empty arguments and lets runs of
      // blanks count as one separator.
      if (inWord) result.arguments.push_back(std::move(word));
      word.clear();
      inWord = false;
      ++i;
    } else if (c == '#' && !inWord) {
      // Inside a word '#' is ordinary: a#b stays whole.
      break;
    } else if (c == '\'') {
      const std::size_t close = line.find('\'', i + 1);
      if (close == std::string_view::npos) return Fail(i, "the single quote opened here is not closed");
      word.append(line.substr(i + 1, close - i - 1));
      inWord = true;
      i = close + 1;
    } else if (c == '"') {
      const std::size_t open = i++;
      for (;;) {
        if (i >= n) return Fail(open, "the double quote opened here is not closed");
        const char d = line[i];
        if (d == '"') break;
        // Before any other character the backslash stays in the word, so "a\n" yields a, a
        // backslash and n.
        if (d == '\\' && i + 1 < n &&
            std::string_view("\"\\$`").find(line[i + 1]) != std::string_view::npos) {
          word += line[i + 1];
          i += 2;
        } else {
          word += d;
          ++i;
        }
      }
      inWord = true;
      ++i;
    } else if (c == '$' && i + 1 < n && line[i + 1] == '\'') {
      const std::size_t open = i;
      i += 2;
      for (;;) {
        if (i >= n) return Fail(open, "the $' quote opened here is not closed");
        const char d = line[i];
        if (d == '\'') break;
        if (d != '\\') {
          word += d;
          ++i;
          continue;
        }
        if (i + 1 >= n) return Fail(open, "the $' quote opened here is not closed");
        const std::size_t at = i;
        const char e = line[i + 1];
        i += 2;
        uint32_t code = 0;
        switch (e) {
          case 'n':
            word += '\n';
            // Continues the for loop, past the numeric checks below the switch; the cases that
            // break reach them with code set.
            continue;
          case 't':
            word += '\t';
            continue;
          case 'r':
            word += '\r';
            continue;
          case 'a':
            word += '\a';
            continue;
          case 'b':
            word += '\b';
            continue;
          case 'e':
          case 'E':
            word += '\x1B';
            continue;
          case 'f':
            word += '\f';
            continue;
          case 'v':
            word += '\v';
            continue;
          case '\\':
          case '\'':
          case '"':
          case '?':
            word += e;
            continue;
          case 'x':
          case 'u':
          case 'U': {
            // Eight digits fill the 32 bits of code exactly, so it cannot overflow.
            const int most = e == 'x' ? 2 : e == 'u' ? 4 : 8;
            int digits = 0;
            while (digits < most && i < n && HexValue(line[i]) >= 0) {
              code = code * 16 + static_cast<uint32_t>(HexValue(line[i]));
              ++i;
              ++digits;
            }
            if (digits == 0) return Fail(at, Escape(e) + " needs hexadecimal digits");
            break;
          }
          default:
            if (e >= '0' && e <= '7') {
              code = static_cast<uint32_t>(e - '0');
              // The first digit is already in code, so at most two more follow: \101 gives 1, 8,
              // then 65, the letter A.
              for (int digits = 1; digits < 3 && i < n && line[i] >= '0' && line[i] <= '7'; ++digits, ++i)
                code = code * 8 + static_cast<uint32_t>(line[i] - '0');
              break;
            }
            return Fail(at, "unknown escape " + Escape(e));
        }
        if (code == 0) return Fail(at, "an escape makes a zero character, which no field can hold");
        if (e == 'x' || (e >= '0' && e <= '7')) {
          // Two hex digits stop at 0xFF, so only octal gets here, as \400 does with 256.
          if (code > 0xFF) return Fail(at, "an octal escape above \\377");
          word += static_cast<char>(code);  // a byte, as the shell makes it
        } else {
          if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return Fail(at, Escape(e) + " names no Unicode character");
          AppendUtf8(word, code);
        }
      }
      inWord = true;
      ++i;
    } else if (c == '\\') {
      if (i + 1 >= n) return Fail(i, "a backslash at the end of the line escapes nothing");
      word += line[i + 1];
      inWord = true;
      i += 2;
    } else {
      word += c;
      inWord = true;
      ++i;
    }
  }
  // The last word has no blank after it to push it.
  if (inWord) result.arguments.push_back(std::move(word));
  result.ok = true;
  return result;
}

}  // namespace cli
