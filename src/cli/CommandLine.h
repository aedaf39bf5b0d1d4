#pragma once
// The command lines of quorvel and quorvel-snap, and the lines of a session file: one parser and
// one table of options, so that the programs cannot drift apart. Parsing is a pure function (no
// I/O, no globals) that only checks the form; each program refuses the options it does not take.
// Messages are one line of plain words, without the program name.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/DocumentOptions.h"

namespace cli {

enum class Action { Run, Help, Version, ListProcesses };

// quorvel-snap: one document (or document N of a session file) and what to write from it.
struct SnapOptions : DocumentOptions {
  Action action = Action::Run;

  // --session FILE --document N instead of a document's options (N counts from 1).
  std::string sessionPath;
  int32_t sessionDocument = 0;

  // Outputs (paths as given, bytes as on the command line).
  std::string pngPath, dibPath, rawPath;
  bool hex = false;
  // Changes: against an earlier --raw file, or a second read this many seconds later (0: none).
  std::string changesFromPath;
  double changesAfterSeconds = 0.0;
  bool sizeGiven = false;
  int32_t pictureWidth = 800, pictureHeight = 600;  // client size of 1D and TEXT pictures

  bool HasOutput() const { return !pngPath.empty() || !dibPath.empty() || !rawPath.empty() || hex; }
};

// quorvel: the documents to open, in order; an item is a document's options or a session file.
struct DesktopItem {
  std::string sessionPath;  // non-empty: every document of this session file
  DocumentOptions document;
};
struct DesktopOptions {
  Action action = Action::Run;
  std::vector<DesktopItem> items;  // empty: start as without arguments
};

template <typename Options>
struct Parsed {
  bool ok = false;
  Options options;
  std::string error;  // set when !ok
};
using SnapParse = Parsed<SnapOptions>;
using DesktopParse = Parsed<DesktopOptions>;
using DocumentParse = Parsed<DocumentOptions>;

// The longest wait --changes-after takes, in seconds.
inline constexpr double kMaxChangesAfter = 3600.0;
// Largest client size accepted by --size, in each direction.
inline constexpr int32_t kMaxPictureSide = 8192;
// The zoom range of a view.
inline constexpr double kMinZoom = 1.0, kMaxZoom = 128.0;

// The arguments after the program name.
SnapParse ParseSnapArguments(const std::vector<std::string>& args);
DesktopParse ParseDesktopArguments(const std::vector<std::string>& args);
// The arguments of one line of a session file: one document, --auto and --zoom included.
DocumentParse ParseSessionArguments(const std::vector<std::string>& args);

// The checks of quorvel-snap that need the document (also one taken from a session file): a
// process name or file path to read, outputs that suit the interpretation. Empty when it is fine.
std::string CheckSnapDocument(const SnapOptions& options);

// The one-line usage summaries printed with command-line errors, and the --help texts.
std::string_view SnapUsageLine();
std::string_view SnapHelpText();
std::string_view DesktopUsageLine();
std::string_view DesktopHelpText();

}  // namespace cli
