// quorvel-snap: one read through the viewer's core, rendered without a window.

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QtGlobal>

#include "QuorvelVersion.h"
#include "SnapArguments.h"
#include "SnapGlyphs.h"
#include "SnapRunner.h"
#include "cli/SessionFile.h"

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

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const snap::ParseResult parsed = snap::ParseSnapArguments(args);
  if (!parsed.ok) {
    std::cerr << "quorvel-snap: " << parsed.error << '\n'
              << snap::UsageLine() << '\n'
              << "Try 'quorvel-snap --help' for more.\n";
    return snap::kExitUsage;
  }

  snap::SnapOptions options = parsed.options;
  switch (options.action) {
    case snap::Action::Help:
      std::cout << snap::HelpText();
      return std::cout.flush() ? snap::kExitOk : snap::kExitNothingToShow;
    case snap::Action::Version:
      std::cout << "quorvel-snap " QUORVEL_VERSION "\n";
      return std::cout.flush() ? snap::kExitOk : snap::kExitNothingToShow;
    case snap::Action::ListProcesses:
    case snap::Action::Run:
      break;
  }

  // --session FILE --document N: the document comes from the file, checked as if it were given.
  if (!options.sessionPath.empty()) {
    std::string error;
    if (!cli::TakeSessionDocument(options, error)) {
      std::cerr << "quorvel-snap: " << error << '\n';
      return snap::kExitUsage;
    }
  }

  // The GUI application is made only when fonts are needed; without a display it runs on the
  // offscreen platform, so the tool works on headless machines.
  int qtArgc = 1;
  char* qtArgv[] = {argc > 0 ? argv[0] : const_cast<char*>("quorvel-snap"), nullptr};
  std::unique_ptr<QGuiApplication> app;
  snap::SnapIo io{std::cout, std::cerr, [&](std::string& why) -> std::optional<GlyphSet> {
                    if (!app) {
                      qInstallMessageHandler(QuietQtMessages);
                      if (!EnvironmentSet("QT_QPA_PLATFORM") && !EnvironmentSet("DISPLAY") &&
                          !EnvironmentSet("WAYLAND_DISPLAY"))
                        setenv("QT_QPA_PLATFORM", "offscreen", 1);
                      app = std::make_unique<QGuiApplication>(qtArgc, qtArgv);
                    }
                    return snap::MakeSystemHexGlyphs(why);
                  }};

  if (options.action == snap::Action::ListProcesses) return snap::RunListProcesses(io);
  return snap::RunSnap(options, io);
}
