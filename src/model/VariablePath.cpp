/*
 * Turns the typed text of a variable path into a qualified name and a list of steps, in one pass
 * from left to right. Run takes off the module, reads the name and then loops over the steps,
 * while the Read helpers move the shared pos_ forward and return false on failure, some leaving
 * the reason in error_. Alongside, it builds a normalised text whose recorded end offsets let
 * Prefix name the path up to a step.
 */
#include "model/VariablePath.h"

#include <limits>

namespace model {

namespace {

bool IsNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsNameChar(char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9');
}
bool IsSpace(char c) {
  return c == ' ' || c == '\t';
}

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  VariablePathParse Run() {
    VariablePathParse result;
    if (text_.size() > VariablePath::kMaxText) return Error("it is longer than 1023 characters");
    // The module ends at the first '!' before any template argument list.
    const auto bang = text_.substr(0, text_.find('<')).find('!');
    if (bang != std::string_view::npos) {
      result.path.hasModule = true;
      result.path.module = Trim(text_.substr(0, bang));
      if (result.path.module.empty()) return Error("no module before '!'");
      // pos_ is still 0 up to here, so the errors above carry no character position.
      pos_ = bang + 1;
    }
    VariablePath& path = result.path;
    SkipSpaces();
    if (!ReadQualifiedName(path.name)) return Error(error_);
    path.text = path.name;
    path.nameEnd = path.text.size();
    for (;;) {
      SkipSpaces();
      if (pos_ >= text_.size()) break;
      // Checked before a step is read: 128 steps pass, and whatever follows the last one fails.
      if (path.steps.size() >= VariablePath::kMaxSteps) return Error("it has more than 128 steps");
      VariablePath::Step step;
      const char c = text_[pos_];
      if (c == '.' || (c == '-' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '>')) {
        step.kind = c == '.' ? VariablePath::Step::Kind::Member : VariablePath::Step::Kind::Arrow;
        pos_ += c == '.' ? 1 : 2;
        SkipSpaces();
        if (!ReadName(step.member))
          return Error("a member name must follow '" + std::string(c == '.' ? "." : "->") + "'");
        path.text += c == '.' ? "." : "->";
        path.text += step.member;
      } else if (c == '[') {
        step.kind = VariablePath::Step::Kind::Index;
        ++pos_;
        SkipSpaces();
        if (!ReadNumber(step.index)) return Error(error_);
        SkipSpaces();
        if (pos_ >= text_.size() || text_[pos_] != ']') return Error("']' expected");
        ++pos_;
        // The index is written back in decimal, so "[ 0x10 ]" becomes "[16]".
        path.text += "[" + std::to_string(step.index) + "]";
      } else {
        return Error(std::string("unexpected '") + c + "'");
      }
      // Taken after the step's text is appended: "g.frame[0x2]" gives the text "g.frame[2]" with
      // nameEnd 1 and textEnd 7, then 10.
      step.textEnd = path.text.size();
      path.steps.push_back(std::move(step));
    }
    result.ok = true;
    return result;
  }

 private:
  VariablePathParse Error(const std::string& why) {
    // A fresh result, so a failed parse hands out no half-filled path.
    VariablePathParse r;
    r.error = why;
    // pos_ counts from 0 and the message from 1: "a.b[" stops at pos_ 4 and reports character 5.
    if (pos_ > 0 && pos_ <= text_.size() && why.find("longer") == std::string::npos)
      r.error += " at character " + std::to_string(pos_ + 1);
    return r;
  }

  static std::string Trim(std::string_view t) {
    while (!t.empty() && IsSpace(t.front())) t.remove_prefix(1);
    while (!t.empty() && IsSpace(t.back())) t.remove_suffix(1);
    return std::string(t);
  }

  void SkipSpaces() {
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
  }

  bool ReadName(std::string& out) {
    if (pos_ >= text_.size() || !IsNameStart(text_[pos_])) return false;
    const std::size_t start = pos_;
    while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
    out.assign(text_.substr(start, pos_ - start));
    return true;
  }

  // A name with its template arguments, as the debug information spells it ("pair<int, int>").
  bool ReadNamePart(std::string& out) {
    // Tried before ReadName, which would refuse the '('; 21 is the length of the literal.
    if (pos_ + 21 <= text_.size() && text_.substr(pos_, 21) == "(anonymous namespace)") {
      out.append(text_.substr(pos_, 21));
      pos_ += 21;
      return true;
    }
    std::string part;
    if (!ReadName(part)) return false;
    out += part;
    if (pos_ < text_.size() && text_[pos_] == '<') {
      // Nested brackets are counted: "pair<vec<int>, int>" goes 1, 2, 1, 0 and stops at the last
      // '>'. Everything between is kept as typed, spaces included.
      int depth = 0;
      const std::size_t start = pos_;
      for (; pos_ < text_.size(); ++pos_) {
        if (text_[pos_] == '<') ++depth;
        if (text_[pos_] == '>' && --depth == 0) break;
      }
      if (depth != 0) {
        error_ = "unbalanced '<'";
        return false;
      }
      ++pos_;
      out.append(text_.substr(start, pos_ - start));
    }
    return true;
  }

  bool ReadQualifiedName(std::string& out) {
    // A leading "::" is skipped and not stored, so "::g" and "g" give the same name.
    if (pos_ + 1 < text_.size() && text_[pos_] == ':' && text_[pos_ + 1] == ':') pos_ += 2;
    for (;;) {
      if (!ReadNamePart(out)) {
        // An "unbalanced '<'" already set by ReadNamePart is kept.
        if (error_.empty()) error_ = out.empty() ? "a variable name is expected" : "a name must follow '::'";
        return false;
      }
      if (pos_ + 1 < text_.size() && text_[pos_] == ':' && text_[pos_ + 1] == ':') {
        pos_ += 2;
        out += "::";
        continue;
      }
      return true;
    }
  }

  bool ReadNumber(uint64_t& value) {
    int base = 10;
    if (pos_ + 1 < text_.size() && text_[pos_] == '0' && (text_[pos_ + 1] == 'x' || text_[pos_ + 1] == 'X')) {
      base = 16;
      pos_ += 2;
    }
    value = 0;
    std::size_t digits = 0;
    for (; pos_ < text_.size(); ++pos_, ++digits) {
      const char c = text_[pos_];
      unsigned d = 0;
      if (c >= '0' && c <= '9')
        d = static_cast<unsigned>(c - '0');
      else if (base == 16 && c >= 'a' && c <= 'f')
        d = static_cast<unsigned>(c - 'a' + 10);
      else if (base == 16 && c >= 'A' && c <= 'F')
        d = static_cast<unsigned>(c - 'A' + 10);
      else
        break;
      // Tested before multiplying: the product then stays within 2^63 - 1, so adding a digit of at
      // most 15 cannot wrap around.
      if (value > (std::numeric_limits<uint64_t>::max() >> 1) / static_cast<uint64_t>(base)) {
        error_ = "the index is too large";
        return false;
      }
      value = value * static_cast<uint64_t>(base) + d;
    }
    // Also catches "0x" with no digit after it, since the prefix is not counted.
    if (digits == 0) {
      error_ = "an index (a whole number) is expected";
      return false;
    }
    return true;
  }

  // A view of the caller's text, which must outlive the parser; the result holds its own copies.
  std::string_view text_;
  std::size_t pos_ = 0;
  std::string error_;
};

}  // namespace

VariablePathParse ParseVariablePath(std::string_view text) {
  return Parser(text).Run();
}

}  // namespace model
