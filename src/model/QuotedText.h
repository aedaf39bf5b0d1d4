#pragma once
// A name in double quotes, as the messages show names, paths and variables.

#include <string>
#include <string_view>

namespace model {

inline std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted.push_back('"');
  quoted.append(text);
  quoted.push_back('"');
  return quoted;
}

}  // namespace model
