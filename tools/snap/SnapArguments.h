#pragma once
// quorvel-snap's names for the command line it shares with quorvel (cli/CommandLine.h).

#include <string_view>

#include "cli/CommandLine.h"
#include "model/Settings.h"
#include "model/Utf.h"

namespace snap {

using cli::Action;
using cli::kMaxPictureSide;
using cli::ParseSnapArguments;
using cli::SnapOptions;
using ParseResult = cli::SnapParse;
// The kinds of source and interpretation that a document's options name.
using ::model::DataKind;
using ::model::SourceKind;

inline std::string_view UsageLine() {
  return cli::SnapUsageLine();
}
inline std::string_view HelpText() {
  return cli::SnapHelpText();
}

// The text conversions of the data model, for the command line and messages.
using ::model::Utf16ToUtf8;
using ::model::Utf8ToUtf16;

}  // namespace snap
