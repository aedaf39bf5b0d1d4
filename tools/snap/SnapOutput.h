#pragma once
// What quorvel-snap writes: the clipboard block of a decoded image, PNG pictures, hex dumps, and
// files that appear whole or not at all.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "SnapPng.h"

class OffscreenImage;

namespace snap {

// The clipboard block of the last decoded image: 40-byte BITMAPINFOHEADER (little-endian, height
// positive) followed by the image rows bottom-up, w * 4 bytes each, fourth byte as stored.
// Nothing when no image was decoded or the block cannot be allocated.
std::optional<std::vector<uint8_t>> MakeDibBlock(const OffscreenImage& image);

// The bytes as text: 16 two-digit uppercase hexadecimal numbers a line, separated by one space.
std::string HexDump(const std::vector<uint8_t>& bytes);

// Files written in two steps: Stage writes each one completely to a temporary file beside its
// destination; Commit renames them all into place. Whatever is not committed is removed, so a
// failure never leaves a partial or half-updated output behind.
class StagedFiles {
 public:
  StagedFiles() = default;
  ~StagedFiles();
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;

  // On failure returns false with a one-line reason in error.
  bool Stage(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
  bool Commit(std::string& error);

 private:
  struct Entry {
    std::string temporary;
    std::string destination;
  };
  std::vector<Entry> entries_;
};

}  // namespace snap
