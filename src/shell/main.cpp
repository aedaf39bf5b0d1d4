// The desktop program: the frame with its panel and document area, until the frame is closed.
#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

#include "QuorvelVersion.h"
#include "shell/CMainFrame.h"

namespace {

// While the application object is being made, Qt reports a missing display through several
// warnings and then a fatal message that aborts. The messages are held back meanwhile: the
// fatal case becomes one line and a plain non-zero exit, otherwise they are printed afterwards.
QStringList startupMessages;

void StartupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg) {
    std::fputs("quorvel: cannot show a window: no display could be opened (is DISPLAY or WAYLAND_DISPLAY set?)\n",
               stderr);
    std::fflush(stderr);
    std::_Exit(2);
  }
  startupMessages.append(qFormatLogMessage(type, context, message));
}

}  // namespace

int main(int argc, char** argv) {
  qInstallMessageHandler(StartupMessageHandler);
  QApplication app(argc, argv);
  qInstallMessageHandler(nullptr);
  for (const QString& message : startupMessages) std::fprintf(stderr, "%s\n", qPrintable(message));
  startupMessages.clear();

  QApplication::setApplicationName(QStringLiteral("Quorvel"));
  QApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
  QApplication::setDesktopFileName(QStringLiteral("quorvel"));

  CMainFrame frame;
  frame.show();
  // A normal close ends the loop with 0.
  return QApplication::exec();
}
