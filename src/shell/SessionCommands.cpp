/*
 * Carries out the file and session commands on whatever documents the frame has open.
 * RunFileCommand maps a command number to a local kind, gets a path for it and passes the path to
 * one of four methods, whose message it shows on success and on failure alike. No document is kept
 * here: each method asks the frame's callbacks when it runs. Sessions pass through
 * cli::DocumentOptions in both directions, and the three saves end in cli::WriteOutputFile with a
 * path from LocalPath. The command line for the clipboard uses the same options but needs no file.
 */
#include "shell/SessionCommands.h"

#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QStringList>
#include <algorithm>
#include <optional>
#include <utility>

#include "cli/ArgumentQuoting.h"
#include "cli/DocumentOptions.h"
#include "cli/OutputFile.h"
#include "cli/SessionFile.h"
#include "shell/CChildFrame.h"
#include "shell/Commands.h"
#include "shell/DocumentLimit.h"
#include "shell/ViewExport.h"
#include "view/CDataView.h"

namespace shell {

namespace {

// The program's saves never wait for a program to open a FIFO: the window would freeze.
constexpr cli::FifoReader kNoWaitOnFifo = cli::FifoReader::MustBeThere;

constexpr const char* kSessionFilter = "Quorvel sessions (*.session);;All files (*)";

// The commands that ask for a file.
enum class FileCommand { OpenSession, SaveSession, SaveImageAs, SaveBytesAs };

// Ties the program's command numbers to the kinds used here. A new file command needs a row in
// this table as well as a case in AskForFile and in RunFileCommand; without the row its number is
// ignored.
constexpr std::pair<int, FileCommand> kFileCommands[] = {
    {Command::OpenSession, FileCommand::OpenSession},
    {Command::SaveSession, FileCommand::SaveSession},
    {Command::SaveImageAs, FileCommand::SaveImageAs},
    {Command::SaveBytesAs, FileCommand::SaveBytesAs},
};

// The file command of a command number; none for the numbers of other commands.
std::optional<FileCommand> FileCommandOf(int command) {
  for (const auto& [id, which] : kFileCommands)
    if (id == command) return which;
  return std::nullopt;
}

// A cancelled dialog gives an empty string, which RunFileCommand takes as the wish to do nothing.
QString AskForFile(QWidget* parent, FileCommand command) {
  switch (command) {
    case FileCommand::OpenSession:
      return QFileDialog::getOpenFileName(parent, QStringLiteral("Open Session"), QString(),
                                          QString::fromLatin1(kSessionFilter));
    case FileCommand::SaveSession:
      return QFileDialog::getSaveFileName(parent, QStringLiteral("Save Session"),
                                          QStringLiteral("quorvel.session"),
                                          QString::fromLatin1(kSessionFilter));
    case FileCommand::SaveImageAs:
      return QFileDialog::getSaveFileName(parent, QStringLiteral("Save Image As"),
                                          QStringLiteral("image.png"),
                                          QStringLiteral("PNG images (*.png);;All files (*)"));
    case FileCommand::SaveBytesAs:
      return QFileDialog::getSaveFileName(parent, QStringLiteral("Save Bytes As"),
                                          QStringLiteral("bytes.bin"), QStringLiteral("All files (*)"));
  }
  // Reached only by a value outside the enumeration; the empty name then counts as cancelled.
  return {};
}

// The file name as the system takes it, and the bytes of a text for cli's writer.
std::string LocalPath(const QString& path) {
#ifdef _WIN32
  // cli opens UTF-8 names as wide ones there; the 8-bit code page cannot hold every name.
  return path.toStdString();
#else
  // Gives the bytes Qt itself uses for this name when it opens a file.
  return QFile::encodeName(path).toStdString();
#endif
}

// For messages only: the path given to cli has no quotes added.
QString Quoted(const QString& path) {
  return QLatin1Char('"') + path + QLatin1Char('"');
}

}  // namespace

// Of the callbacks, only sessionNamed may stay empty. The others are called without a test, and
// calling an empty std::function throws, so they must be set before a command needs them.
SessionCommands::SessionCommands(QWidget* dialogParent, Frame frame)
    : dialogParent(dialogParent), frame(std::move(frame)) {}

void SessionCommands::SetFileChooser(FileChooser chooser) {
  fileChooser = std::move(chooser);
}

void SessionCommands::RunFileCommand(int command) const {
  const std::optional<FileCommand> which = FileCommandOf(command);
  if (!which) return;
  // The chooser gets the command number, not the kind, because FileCommand is known only inside
  // this source file.
  const QString path = fileChooser ? fileChooser(command) : AskForFile(dialogParent, *which);
  if (path.isEmpty()) return;
  QString message;
  // The bool results are not needed here, as message holds the outcome either way.
  switch (*which) {
    case FileCommand::OpenSession:
      OpenSession(path, message);
      break;
    case FileCommand::SaveSession:
      SaveSession(path, message);
      break;
    case FileCommand::SaveImageAs:
      SaveImage(path, message);
      break;
    case FileCommand::SaveBytesAs:
      SaveBytes(path, message);
      break;
  }
  frame.showMessage(message);
}

bool SessionCommands::OpenSession(const QString& path, QString& message) const {
  std::string text, error;
  // The frame has not been asked for anything yet, so a file that cannot be read leaves the open
  // documents as they are.
  if (!cli::ReadSessionFile(LocalPath(path), text, error)) {
    message = QStringLiteral("Could not open the session: ") + QString::fromStdString(error);
    return false;
  }
  std::vector<cli::DocumentOptions> documents;
  QStringList problems;
  for (const cli::SessionEntry& entry : cli::ParseSessionText(text)) {
    if (entry.ok)
      documents.push_back(entry.document);
    else
      problems << QString::fromStdString(entry.error);
  }
  // Called once with all good entries, so that the frame applies its limit to them together.
  const std::size_t leftOut = frame.openDocuments(documents);
  // The limit by std::min keeps the unsigned subtraction from wrapping: 5 documents with 2 left
  // out give 3, and a count of 6 left out of 5 would give 0.
  const std::size_t opened = documents.size() - std::min(leftOut, documents.size());
  // The word and the path go in through one two-string arg call, so a "%2" inside a file name is
  // not taken for a place to fill.
  message = QStringLiteral("Opened %1 %2 from %3")
                .arg(opened)
                .arg(opened == 1 ? QStringLiteral("document") : QStringLiteral("documents"), Quoted(path));
  if (leftOut > 0)
    message += QStringLiteral("; %1 left out: at most %2 documents are open at a time")
                   .arg(leftOut)
                   .arg(kMostDocuments);
  // The file was read, so it counts as the open session even if each of its lines was malformed or
  // left out.
  if (frame.sessionNamed) frame.sessionNamed(path);
  if (!problems.isEmpty()) message += QStringLiteral("; not opened: ") + problems.join(QStringLiteral("; "));
  return true;
}

bool SessionCommands::SaveSession(const QString& path, QString& message) const {
  std::vector<cli::DocumentOptions> documents;
  for (CChildFrame* child : frame.documents()) {
    const view::CDataView* view = child->View();
    // OptionsFromSettings takes both settings by reference, so a null pointer must not reach it. A
    // window skipped here is not counted: three windows with one skipped are reported as 2
    // documents.
    if (!view->Source() || !view->Data()) continue;
    cli::DocumentOptions document = cli::OptionsFromSettings(*view->Source(), *view->Data());
    // Auto reading, its interval and the zoom are not in the two settings objects, so they are
    // added from the frame, the window and the view.
    document.autoRead = frame.readsAuto(*child);
    document.autoIntervalMs = static_cast<int32_t>(child->AutoInterval().count());
    document.zoom = view->Zoom();
    documents.push_back(std::move(document));
  }
  // Refused before anything is written: a session file already at this path keeps its contents.
  if (documents.empty()) {
    message = QStringLiteral("Could not save the session: no document is open");
    return false;
  }
  std::string error;
  if (!cli::WriteOutputFile(LocalPath(path), cli::SessionText(documents), error, kNoWaitOnFifo)) {
    message = QStringLiteral("Could not save the session: ") + QString::fromStdString(error);
    return false;
  }
  message = QStringLiteral("Saved %1 %2 to %3")
                .arg(documents.size())
                .arg(documents.size() == 1 ? QStringLiteral("document") : QStringLiteral("documents"),
                     Quoted(path));
  // Told only after the write has succeeded, so that a failed save does not change which session
  // the frame names.
  if (frame.sessionNamed) frame.sessionNamed(path);
  return true;
}

bool SessionCommands::SaveImage(const QString& path, QString& message) const {
  // Not const as in SaveBytes, because ViewImagePng takes a view it may change while drawing.
  view::CDataView* activeView = frame.activeView();
  if (!activeView) {
    message = QStringLiteral("Could not save the image: no document is open");
    return false;
  }
  QString why;
  QString note;
  // The picture is encoded completely in memory before the file is touched. An empty array means
  // failure, with the reason in why.
  const QByteArray png = ViewImagePng(*activeView, why, &note);
  std::string error;
  if (png.isEmpty()) {
    message = QStringLiteral("Could not save the image: ") + why;
    return false;
  }
  // The length is passed along because PNG data contains zero bytes, which would end a C string
  // early.
  if (!cli::WriteOutputFile(LocalPath(path),
                            std::string_view(png.constData(), static_cast<std::size_t>(png.size())), error,
                            kNoWaitOnFifo)) {
    message = QStringLiteral("Could not save the image: ") + QString::fromStdString(error);
    return false;
  }
  // The note is either empty or starts with its own space, so it can follow the path directly.
  message = QStringLiteral("Saved the image to ") + Quoted(path) + note;
  return true;
}

bool SessionCommands::SaveBytes(const QString& path, QString& message) const {
  const view::CDataView* activeView = frame.activeView();
  if (!activeView) {
    message = QStringLiteral("Could not save the bytes: no document is open");
    return false;
  }
  // A reference to the view's own block, not a copy. A newly applied read replaces that block, so
  // no frame may be taken in before the write below has ended.
  const std::vector<uint8_t>& bytes = activeView->Bytes();
  if (bytes.empty()) {
    message = QStringLiteral("Could not save the bytes: this view has read no bytes yet");
    return false;
  }
  std::string error;
  if (!cli::WriteOutputFile(LocalPath(path),
                            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                            error, kNoWaitOnFifo)) {
    message = QStringLiteral("Could not save the bytes: ") + QString::fromStdString(error);
    return false;
  }
  // The path goes in last, so a percent sign in it is not replaced by a later arg.
  message = QStringLiteral("Saved %1 bytes to %2").arg(bytes.size()).arg(Quoted(path));
  return true;
}

QString SessionCommands::SettingsCommandLine() const {
  const view::CDataView* activeView = frame.activeView();
  // The empty string is the sign for "no settings" that CopySettingsAsCommandLine tests.
  if (!activeView || !activeView->Source() || !activeView->Data()) return {};
  // Only what quorvel-snap takes: no --auto, no --zoom.
  const cli::DocumentOptions document = cli::OptionsFromSettings(*activeView->Source(), *activeView->Data());
  return QString::fromStdString(cli::JoinArguments(cli::DocumentArguments(document)));
}

void SessionCommands::CopySettingsAsCommandLine() const {
  const QString line = SettingsCommandLine();
  // The clipboard keeps what it holds, and no message is shown.
  if (line.isEmpty()) return;
  QGuiApplication::clipboard()->setText(line);
  frame.showMessage(QStringLiteral("Copied the settings as a command line: ") + line);
}

}  // namespace shell
