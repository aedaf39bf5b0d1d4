#pragma once
// The text of a variable's path, as var(), len() and sizeof() take it:
//   [module!]name{::name}{.member | ->member | [index]}
// for instance "libx.so!ns::table[3].rows" or "g_frame->pixels". Bounded: the text is at most
// kMaxText characters and kMaxSteps steps, so a look-up's work is bounded by its text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace model {

struct VariablePath {
  static constexpr std::size_t kMaxText = 1023;
  static constexpr std::size_t kMaxSteps = 128;

  struct Step {
    enum class Kind { Member, Arrow, Index };
    Kind kind = Kind::Member;
    std::string member;       // Member and Arrow: the member's name
    uint64_t index = 0;       // Index: the element
    std::size_t textEnd = 0;  // where the step ends in the text, for naming the path up to it
  };

  std::string module;  // before the '!': empty when none was given
  bool hasModule = false;
  std::string name;  // the variable's qualified name, "ns::Class::member"
  std::vector<Step> steps;
  std::string text;  // the path without the module, spaces removed around the steps
  std::size_t nameEnd = 0;

  // The path up to and including step i ("g.frame" for the step ".frame"); the name for i < 0.
  std::string_view Prefix(std::ptrdiff_t i) const {
    return std::string_view(text).substr(0, i < 0 ? nameEnd : steps[static_cast<std::size_t>(i)].textEnd);
  }
};

struct VariablePathParse {
  bool ok = false;
  VariablePath path;
  std::string error;  // when not ok: why, in plain words
};

VariablePathParse ParseVariablePath(std::string_view text);

}  // namespace model
