// quorvel-snap: one read through the viewer's core, rendered without a window.

#include <iostream>
#include <new>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include "os/win32/WideText.h"
#endif

#include "QuorvelVersion.h"
#include "SnapArguments.h"
#include "SnapGlyphs.h"
#include "SnapRunner.h"
#include "cli/SessionFile.h"
#include "model/GdbConnection.h"
#include "cli/VariableDocument.h"

namespace {

// The arguments after the program name, UTF-8. Windows hands a program its command line in
// UTF-16; the char arguments of main are in the ANSI code page, which cannot hold every name.
std::vector<std::string> Arguments(int argc, char** argv) {
#ifdef _WIN32
  int count = 0;
  if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) args.push_back(os::WideToUtf8(wide[i]));
    LocalFree(wide);
    return args;
  }
#endif
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // The same bytes as on Linux: hex lines and messages end in "\n", not "\r\n".
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  const std::vector<std::string> args = Arguments(argc, argv);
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

  // --var PATH: the variable's type fills the fields not given.
  {
    std::string error;
    if (!cli::FillFromVariable(options, error)) {
      std::cerr << "quorvel-snap: " << error << '\n';
      return snap::kExitUsage;
    }
  }

  // The glyph maker sets up the platform's text drawing only when a TEXT picture needs it.
  snap::SnapIo io{std::cout, std::cerr, snap::SystemGlyphMaker(argc > 0 ? argv[0] : nullptr)};

  // Every allocation that can fail on the way is answered where it happens; one that slips
  // through anyway (a library's) is still a message and status 1, never an abort.
  try {
    if (options.action == snap::Action::ListProcesses) return snap::RunListProcesses(io);
    const int status = snap::RunSnap(options, io);
    // A GDB stub's connection is left with the target in the run state it had.
    model::GdbConnection::CloseAll();
    return status;
  } catch (const std::bad_alloc&) {
    std::cerr << "quorvel-snap: not enough memory\n";
    return snap::kExitNothingToShow;
  }
}
