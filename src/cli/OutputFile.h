#pragma once
// Writing the files that the user asked for (a session, an image, bytes): whole or not at all,
// and never destroying what stands at the path.
// - A regular file or a new name is written to a temporary file beside it and renamed into
//   place (a file that is replaced keeps its permissions);
// - a symlink is followed and its target replaced so (the link stays);
// - a character device or a FIFO that exists (a terminal, /dev/null, a named pipe) is opened
//   and written directly, never replaced; so is one of the program's own descriptors named as
//   /dev/stdout, /dev/stderr, /dev/fd/N or /proc/self/fd/N (written where it points);
// - anything else (a folder, a socket, a block device) is refused.
// An OutputSet writes several files as one: they are renamed into place only after every one
// of them was written completely.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// What an output to a FIFO does when no program has it open for reading: wait for one, as any
// program writing to a named pipe does, or fail at once (a window must not freeze on a save).
enum class FifoReader { Wait, MustBeThere };

class OutputSet {
 public:
  explicit OutputSet(FifoReader fifoReader = FifoReader::Wait) : fifoReader_(fifoReader) {}
  ~OutputSet();  // removes the temporaries of a set that was not written through
  OutputSet(const OutputSet&) = delete;
  OutputSet& operator=(const OutputSet&) = delete;

  // Looks at what stands at path and takes the output on; nothing is created or opened yet.
  // The bytes are kept by reference: they must be there, complete, when WriteAll runs. False
  // with a one-line reason naming the path when the path cannot take an output.
  bool Add(const std::string& path, std::string_view bytes, std::string& error);

  // Writes every output: first the files to be replaced, each into its temporary, then the
  // devices and FIFOs, then renames the temporaries into place. Stops at the first failure,
  // with a one-line reason; no file has then been replaced.
  bool WriteAll(std::string& error);

 private:
  enum class Kind { Replace, Direct, Descriptor };
  struct Entry {
    std::string name;  // the path as given, quoted, for messages
    std::filesystem::path path;
    Kind kind = Kind::Replace;
    int descriptor = -1;
    bool replacesFile = false;  // a regular file stands there now
    bool fifo = false;
    std::filesystem::perms permissions = std::filesystem::perms::none;
    std::string_view bytes;
    std::filesystem::path temporary;  // while it exists
  };
  bool Stage(Entry& entry, std::string& error);
  bool WriteDirect(const Entry& entry, std::string& error);

  FifoReader fifoReader_;
  std::vector<Entry> entries_;
};

// One output on its own, by the same rules. False with a one-line reason naming the path;
// nothing is left behind then.
bool WriteOutputFile(const std::string& path, std::string_view bytes, std::string& error,
                     FifoReader fifoReader = FifoReader::Wait);

}  // namespace cli
