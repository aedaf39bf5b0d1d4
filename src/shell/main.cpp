// The desktop program: the frame with its panel and document area, until the frame is closed.
// Its command line opens documents with the options of quorvel-snap (quorvel --help).
#include <QApplication>

#include <QStringList>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "QuorvelVersion.h"
#include "cli/CommandLine.h"
#include "cli/SessionFile.h"
#include "cli/VariableDocument.h"
#include "shell/CMainFrame.h"
#include "shell/DocumentLimit.h"
#include "view/CDataView.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>
#endif

namespace {

// The arguments after the program name, UTF-8. Windows hands a program its command line in
// UTF-16; the char arguments of main are in the ANSI code page, which cannot hold every name.
std::vector<std::string> Arguments(int argc, char** argv) {
#ifdef _WIN32
  int count = 0;
  if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) args.push_back(QString::fromWCharArray(wide[i]).toStdString());
    LocalFree(wide);
    return args;
  }
#endif
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

#ifdef _WIN32
// The program is a window program and starts without a console. Output with nowhere to go (no
// file or pipe given by the caller) goes to the console of the program that started it, as a
// command prompt running quorvel --help. Text is written as on Linux: lines end in "\n".
void ConnectOutput() {
  const auto none = [](DWORD which) {
    HANDLE handle = GetStdHandle(which);
    return handle == nullptr || handle == INVALID_HANDLE_VALUE;
  };
  const bool out = none(STD_OUTPUT_HANDLE);
  const bool err = none(STD_ERROR_HANDLE);
  if ((out || err) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    if (out) (void)std::freopen("CONOUT$", "w", stdout);
    if (err) (void)std::freopen("CONOUT$", "w", stderr);
  }
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

// Whether this session has a desktop to show windows on (a service has none, nor Wine without an
// X display): Qt would start all the same and wait with no window.
bool DesktopReachable() {
  HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  if (probe == nullptr) return false;
  DestroyWindow(probe);
  return true;
}
#endif

// While the application object is being made, Qt reports a missing display through several
// warnings and then a fatal message that aborts. The messages are held back meanwhile: the
// fatal case becomes one line and a plain non-zero exit, otherwise they are printed afterwards.
QStringList startupMessages;

#ifdef _WIN32
constexpr const char* kNoDesktop = "quorvel: cannot show a window: no desktop could be reached\n";
#endif

void StartupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg) {
#ifdef _WIN32
    std::fputs(kNoDesktop, stderr);
#else
    std::fputs(
        "quorvel: cannot show a window: no display could be opened (is DISPLAY or WAYLAND_DISPLAY set?)\n",
        stderr);
#endif
    std::fflush(stderr);
    std::_Exit(2);
  }
  startupMessages.append(qFormatLogMessage(type, context, message));
}

constexpr int kExitUsage = 2;

int Refuse(const std::string& message) {
  std::fprintf(stderr, "quorvel: %s (quorvel --help lists the options)\n", message.c_str());
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  ConnectOutput();
#endif
  // The command line is read before any window: its errors and --help need no display.
  const std::vector<std::string> args = Arguments(argc, argv);
  const cli::DesktopParse parsed = cli::ParseDesktopArguments(args);
  if (!parsed.ok) return Refuse(parsed.error);
  if (parsed.options.action == cli::Action::Help || parsed.options.action == cli::Action::Version) {
    if (parsed.options.action == cli::Action::Help)
      std::fputs(cli::DesktopHelpText().data(), stdout);
    else
      std::fputs("quorvel " QUORVEL_VERSION "\n", stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }

  // The documents in order; a session file that cannot be read ends the start, a malformed line
  // of one is named and the others still open.
  std::vector<cli::DocumentOptions> documents;
  QStringList skipped;
  QString sessionPath;
  for (const cli::DesktopItem& item : parsed.options.items) {
    if (item.sessionPath.empty()) {
      cli::DocumentOptions document = item.document;
      std::string error;
      if (!cli::FillFromVariable(document, error)) return Refuse(error);
      documents.push_back(std::move(document));
      continue;
    }
    std::string text, error;
    if (!cli::ReadSessionFile(item.sessionPath, text, error)) return Refuse(error);
    // The frame's title names the session (the last one when several are given).
    sessionPath = QString::fromStdString(item.sessionPath);
    for (const cli::SessionEntry& entry : cli::ParseSessionText(text)) {
      if (entry.ok) {
        documents.push_back(entry.document);
      } else {
        const std::string line = "session file \"" + item.sessionPath + "\", " + entry.error;
        std::fprintf(stderr, "quorvel: %s\n", line.c_str());
        skipped << QString::fromStdString(line);
      }
    }
  }

  // Qt sees none of the arguments: they are all the program's own (Qt would take --session).
  static int qtArgc = 1;
  static char* qtArgv[] = {argc > 0 ? argv[0] : const_cast<char*>("quorvel"), nullptr};
#ifdef _WIN32
  if (!DesktopReachable()) {
    std::fputs(kNoDesktop, stderr);
    return 2;
  }
#endif
  qInstallMessageHandler(StartupMessageHandler);
  QApplication app(qtArgc, qtArgv);
  qInstallMessageHandler(nullptr);
  for (const QString& message : startupMessages) std::fprintf(stderr, "%s\n", qPrintable(message));
  startupMessages.clear();

  QApplication::setApplicationName(QStringLiteral("Quorvel"));
  QApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
  QApplication::setDesktopFileName(QStringLiteral("quorvel"));

  int status = 0;
  {
    shell::CMainFrame frame;
    frame.show();
    if (!sessionPath.isEmpty()) frame.SetSessionName(sessionPath);
    const std::size_t leftOut = frame.OpenDocumentsFrom(documents);
    if (leftOut > 0) {
      const std::string line = std::to_string(leftOut) + " of " + std::to_string(documents.size()) +
                               " documents left out: at most " + std::to_string(shell::kMostDocuments) +
                               " are open at a time";
      std::fprintf(stderr, "quorvel: %s\n", line.c_str());
      skipped.prepend(QString::fromStdString(line));
    }
    if (!skipped.isEmpty())
      frame.ShowMessage(QStringLiteral("Not opened: ") + skipped.join(QStringLiteral("; ")));
    // A normal close ends the loop with 0.
    status = QApplication::exec();
  }
  // The windows are gone and nothing remains to be written: a read that does not come back (a
  // source that hangs) is not waited for.
  if (!view::CDataView::ReadersEnded(std::chrono::milliseconds(100))) {
    std::fflush(nullptr);
    std::_Exit(status);
  }
  // A GDB stub's connection is left with the target in the run state it had.
  cli::CloseSourceConnections();
  return status;
}
