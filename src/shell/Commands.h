#pragma once
// The frame's commands. A command's number is its identity: one number serves a menu item, a
// toolbar button, a shortcut and the help texts, all made from the one table below.

#include <QString>
#include <span>

namespace shell {

namespace Command {
enum : int {
  New = 57600,
  Close = 57602,
  Print = 57607,  // Ctrl+P: nothing handles it
  Cascade = 57650,
  Tile = 57651,
  About = 57664,
  Exit = 57665,
  Copy = 57634,      // shown, always disabled
  Paste = 57637,     // shown, always disabled
  NextPane = 57680,  // F6: nothing handles it
  PrevPane = 57681,  // Shift+F6: nothing handles it
  Toolbar = 59392,
  StatusBar = 59393,
  ZoomRectangle = 32777,
  ZoomIn = 32779,
  ZoomOut = 32780,
  ZoomReset = 32781,
  Pan = 32782,
  CopyImage = 32792,
  SaveImageAs = 32793,  // Ctrl+S
  SaveBytesAs = 32794,
  OpenSession = 32795,  // Ctrl+O
  SaveSession = 32796,
  CopySettings = 32797,  // Copy Settings As Command Line, Ctrl+Shift+C
  ShowChanges = 32798,   // the active document's "show changes", checkable
};
}  // namespace Command

struct CommandInfo {
  int id;
  const char* menuText;  // with & mnemonic; nullptr for commands no menu carries
  const char* help;      // status help "\n" tooltip; nullptr when there is none
  const char* icon;      // resource path of the toolbar image; nullptr without a button
  const char* shortcut;  // portable key text such as "Ctrl+N"; nullptr without one
};

// Every command the frame knows, in a fixed order.
std::span<const CommandInfo> CommandTable();
const CommandInfo* FindCommand(int id);

// The status-bar help (before the line break) and the tooltip (after it) of a help text.
QString CommandStatusTip(const CommandInfo& info);
QString CommandToolTip(const CommandInfo& info);

}  // namespace shell
