#pragma once
// Command line of quorvel-snap. ParseSnapArguments is a pure function (no I/O, no globals) so it
// can be tested and fuzzed on its own; it only checks the form of the command line. Expressions
// are kept as text and evaluated later, as the panel would hand them on.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/Utf.h"

namespace snap {

enum class Action { Snap, Help, Version, ListProcesses };
enum class SourceKind { None, ProcessName, ProcessId, File };
enum class Interpretation { None, OneD, TwoD, Text };

struct SnapOptions {
  Action action = Action::Snap;

  SourceKind source = SourceKind::None;
  std::u16string processName;
  uint32_t processId = 0;
  std::u16string filePath;

  std::u16string base;    // hexadecimal text
  std::u16string offset;  // expression
  int32_t multiplier = 1;

  Interpretation interpretation = Interpretation::None;
  // 1D
  int32_t elementType = 0;
  std::u16string count;
  bool viewAuto = true;
  std::u16string viewMin, viewMax;
  // 2D
  int32_t colorFormat = 0;
  std::u16string width, height;
  bool pixelStrideEnabled = false;
  std::u16string pixelStride;
  bool lineStrideEnabled = false;
  std::u16string lineStride;
  std::u16string minimum, maximum;
  int32_t addressedLine = 0;  // 0 first, 1 last
  // TEXT
  std::u16string byteCount;

  // Outputs (paths as given, bytes as on the command line).
  std::string pngPath, dibPath, rawPath;
  bool hex = false;
  int32_t pictureWidth = 800, pictureHeight = 600;  // client size of 1D and TEXT pictures

  bool HasOutput() const { return !pngPath.empty() || !dibPath.empty() || !rawPath.empty() || hex; }
};

struct ParseResult {
  bool ok = false;
  SnapOptions options;
  std::string error;  // one line, without the program name; set when !ok
};

// Largest client size accepted by --size, in each direction.
inline constexpr int32_t kMaxPictureSide = 8192;

// Parses the arguments after the program name.
ParseResult ParseSnapArguments(const std::vector<std::string>& args);

// The one-line usage summary printed with command-line errors.
std::string_view UsageLine();
// The full --help text.
std::string_view HelpText();

// The text conversions of the data model, for the command line and messages.
using ::Utf16ToUtf8;
using ::Utf8ToUtf16;

}  // namespace snap
