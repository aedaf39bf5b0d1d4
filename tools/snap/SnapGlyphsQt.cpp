// The hex grid's glyphs through Qt: the view's own glyph set, in a GUI application made on first
// use.
#include <cstdlib>
#include <iostream>
#include <memory>

#include <QGuiApplication>
#include <QtGlobal>

#include "SnapGlyphs.h"

#if QUORVEL_HAVE_HEXGLYPHS
#include "glyphs/HexGlyphs.h"
#endif

using namespace render;
using namespace glyphs;

namespace snap {
namespace {

bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Qt's own notes (missing runtime directory, font fallbacks, ...) would break the rule of one
// line on standard error that names the cause; only its critical messages get through.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg)
    std::cerr << "quorvel-snap: Qt: " << message.toStdString() << '\n';
}

}  // namespace

GlyphMaker SystemGlyphMaker(const char* programName) {
  struct Application {
    int argc = 1;
    char* argv[2] = {nullptr, nullptr};
    std::unique_ptr<QGuiApplication> app;
  };
  auto state = std::make_shared<Application>();
  state->argv[0] = const_cast<char*>(programName != nullptr ? programName : "quorvel-snap");
  return [state](std::string& why) -> std::optional<GlyphSet> {
    if (!state->app) {
      qInstallMessageHandler(QuietQtMessages);
      // Without a display the application runs on the offscreen platform, so the tool works on
      // headless machines.
      if (!EnvironmentSet("QT_QPA_PLATFORM") && !EnvironmentSet("DISPLAY") &&
          !EnvironmentSet("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
      state->app = std::make_unique<QGuiApplication>(state->argc, state->argv);
    }
#if QUORVEL_HAVE_HEXGLYPHS
    (void)why;  // the view's glyph set is always made
    return MakeViewHexGlyphs();
#else
    why = "this build has no glyph maker (quorvel_hexglyphs)";
    return std::nullopt;
#endif
  };
}

}  // namespace snap
