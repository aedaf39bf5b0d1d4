#pragma once
// The whole road of quorvel-snap: settings from the options, one read, the renderer of the
// interpretation, then the outputs. Returns the exit status (0 done, 1 nothing to show).

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "SnapArguments.h"
#include "model/Settings.h"
#include "render/HexText.h"

namespace snap {

inline constexpr int kExitOk = 0;
inline constexpr int kExitNothingToShow = 1;
inline constexpr int kExitUsage = 2;

struct SnapIo {
  std::ostream& out;
  std::ostream& err;
  // Makes the glyph set of the hex grid (needs a GUI application for fonts); nothing when no
  // font can be had, with the reason in the string.
  std::function<std::optional<render::GlyphSet>(std::string& why)> makeGlyphs;
};

// The records the panel would build from the same texts.
using cli::MakeDataSetting;
using cli::MakeSourceSetting;

// True when the run needs the glyph set (a TEXT picture).
bool NeedsGlyphs(const SnapOptions& options);

int RunSnap(const SnapOptions& options, SnapIo& io);
int RunListProcesses(SnapIo& io);

}  // namespace snap
