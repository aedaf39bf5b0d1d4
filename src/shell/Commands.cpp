/*
 * One constant table ties a command number to its menu text, help text, toolbar image and
 * shortcut, so that a changed row reaches whatever is built from it. Callers walk the whole table
 * or look up one row by number, and either way they get a view of the same static rows, not a
 * copy. A help string carries two texts in one, which the two tip functions cut apart through a
 * shared helper.
 */
#include "shell/Commands.h"

#include <array>

namespace shell {

namespace {

// Menu texts, help texts and keys by command number. Commands 32777 to 32792 have no help text.
constexpr std::array<CommandInfo, 25> kCommands{{
    {Command::New, "&New", "Create a new document\nNew", ":/quorvel/toolbar/new.png", "Ctrl+N"},
    {Command::Close, "&Close", "Close the active document\nClose", nullptr, "Ctrl+F4"},
    {Command::OpenSession, "&Open Session...", "Open the documents of a session file\nOpen Session", nullptr,
     "Ctrl+O"},
    {Command::SaveSession, "Save &Session...",
     "Save every open document's settings to a session file\nSave Session", nullptr, nullptr},
    {Command::SaveImageAs, "Save Image &As...", "Save the active view's picture as a PNG file\nSave Image As",
     nullptr, "Ctrl+S"},
    {Command::SaveBytesAs, "Save &Bytes As...", "Save the bytes last read by the active view\nSave Bytes As",
     nullptr, nullptr},
    {Command::Print, nullptr, nullptr, nullptr, "Ctrl+P"},
    {Command::NextPane, nullptr, nullptr, nullptr, "F6"},
    {Command::PrevPane, nullptr, nullptr, nullptr, "Shift+F6"},
    {Command::Exit, "E&xit", "Quit the application; prompts to save documents\nExit", nullptr, nullptr},
    {Command::Copy, "&Copy", "Copy the selection and put it on the Clipboard\nCopy", nullptr, nullptr},
    {Command::Paste, "&Paste", "Insert Clipboard contents\nPaste", nullptr, nullptr},
    {Command::CopyImage, "Copy &Image To Clipboard", nullptr, nullptr, nullptr},
    {Command::CopySettings, "Copy Settings As Co&mmand Line",
     "Put the quorvel-snap options of the active document on the clipboard\nCopy Settings", nullptr,
     "Ctrl+Shift+C"},
    {Command::ZoomIn, "Zoom In", nullptr, nullptr, "Ctrl++"},
    {Command::ZoomOut, "Zoom Out", nullptr, nullptr, "Ctrl+-"},
    {Command::ZoomReset, "Zoom Reset", nullptr, nullptr, "Ctrl+0"},
    {Command::Toolbar, "&Toolbar", "Show or hide the toolbar\nToggle ToolBar", nullptr, nullptr},
    {Command::StatusBar, "&Status Bar", "Show or hide the status bar\nToggle StatusBar", nullptr, nullptr},
    {Command::Cascade, "&Cascade", "Arrange windows so they overlap\nCascade Windows", nullptr, nullptr},
    {Command::Tile, "&Tile", "Arrange windows as non-overlapping tiles\nTile Windows", nullptr, nullptr},
    {Command::About, nullptr, "\nAbout", ":/quorvel/toolbar/about.png", nullptr},
    {Command::Pan, nullptr, nullptr, ":/quorvel/toolbar/pan.png", nullptr},
    {Command::ZoomRectangle, nullptr, nullptr, ":/quorvel/toolbar/zoomrect.png", nullptr},
    {Command::ShowChanges, "show &changes", "\nshow changes", ":/quorvel/toolbar/changes.png", nullptr},
}};

// Cuts at the first line break. Tile's help gives "Arrange windows as non-overlapping tiles"
// before it and "Tile Windows" after it. About's help begins with the break, so cut is 0: the
// first part is empty and the second is "About". A command without help gives an empty string for
// both.
QString HelpPart(const CommandInfo& info, bool afterBreak) {
  if (!info.help) return {};
  const QString help = QString::fromUtf8(info.help);
  const qsizetype cut = help.indexOf(QLatin1Char('\n'));
  // Help without a break counts as status text alone, and its tooltip stays empty.
  if (cut < 0) return afterBreak ? QString() : help;
  return afterBreak ? help.mid(cut + 1) : help.left(cut);
}

}  // namespace

std::span<const CommandInfo> CommandTable() {
  return kCommands;
}

// The first match wins, so a second row with the same number would never be found. An unknown
// number gives nullptr, which callers must check.
const CommandInfo* FindCommand(int id) {
  for (const CommandInfo& info : kCommands)
    if (info.id == id) return &info;
  return nullptr;
}

QString CommandStatusTip(const CommandInfo& info) {
  return HelpPart(info, false);
}
QString CommandToolTip(const CommandInfo& info) {
  return HelpPart(info, true);
}

}  // namespace shell
