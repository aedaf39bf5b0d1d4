#pragma once
// Whether two paths lead to one file, so that a tool never writes over the file it reads.

#include <string>

namespace os {

// True when both paths (UTF-8) name the same existing file, through links and different
// spellings of the path; false when either does not exist.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace os
