#pragma once
// The file and session commands: open and save a session, save the active view's picture or
// bytes, and the active document's settings as a quorvel-snap command line. They act on the
// documents the frame has open, which they ask the frame for at each command.

#include <QList>
#include <QString>
#include <cstddef>
#include <functional>
#include <vector>

class QWidget;

namespace cli {
struct DocumentOptions;
}

namespace view {
class CDataView;
}  // namespace view

namespace shell {

class CChildFrame;

class SessionCommands {
 public:
  // What the commands need from the frame, asked for when a command runs.
  struct Frame {
    // The open document windows in the order they were opened.
    std::function<QList<CChildFrame*>()> documents;
    // The view of the active document window; nullptr without one.
    std::function<view::CDataView*()> activeView;
    // Whether a document is saved with "auto" ticked.
    std::function<bool(const CChildFrame& document)> readsAuto;
    // Opens one document window per entry, as the command line's documents are opened, up to
    // the most the frame holds; returns how many were left out.
    std::function<std::size_t(const std::vector<cli::DocumentOptions>& documents)> openDocuments;
    // The session file now open (read or written), which the frame's title names.
    std::function<void(const QString& path)> sessionNamed;
    // A command's outcome for the status bar.
    std::function<void(const QString& text)> showMessage;
  };

  // Asks for the file of a command (OpenSession, SaveSession, SaveImageAs, SaveBytesAs); an
  // empty name cancels.
  using FileChooser = std::function<QString(int command)>;

  // The file dialogs open over dialogParent, which outlives this object.
  SessionCommands(QWidget* dialogParent, Frame frame);

  // Each returns false with the reason in message, in plain words; on success message says what
  // was done. Nothing is written on failure.
  // Opens every good line of a session file as a new document; the malformed ones are named.
  bool OpenSession(const QString& path, QString& message) const;
  // One line per open document, in the order they were opened, written atomically.
  bool SaveSession(const QString& path, QString& message) const;
  bool SaveImage(const QString& path, QString& message) const;  // the active view's picture as PNG
  bool SaveBytes(const QString& path, QString& message) const;  // the bytes the active view read last
  // The quorvel-snap options of the active document's settings; empty without one.
  QString SettingsCommandLine() const;
  // Puts SettingsCommandLine on the clipboard and says so; nothing without an active document.
  void CopySettingsAsCommandLine() const;

  // Asks for the command's file and runs the command on it, its outcome shown as a message. Does
  // nothing for other command numbers or when the file is not chosen.
  void RunFileCommand(int command) const;
  // Replaces the file dialogs; an empty chooser brings them back.
  void SetFileChooser(FileChooser chooser);

 private:
  QWidget* dialogParent;
  Frame frame;
  FileChooser fileChooser;
};

}  // namespace shell
