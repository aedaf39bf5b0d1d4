#pragma once
// Writing one file that the user asked for (a session, an image, bytes): whole or not at all.
// A regular file or a new name is written to a temporary file beside it and renamed into place;
// a symlink is followed and its target replaced so; a character device or a FIFO that exists is
// opened and written directly; anything else (a folder, a socket, a block device) is refused.

#include <string>
#include <string_view>

namespace cli {

// False with a one-line reason naming the path; nothing is left behind then.
bool WriteOutputFile(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace cli
