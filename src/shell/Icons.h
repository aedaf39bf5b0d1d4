#pragma once
// The program's icons from the built-in resources.

#include <QIcon>

namespace shell {

QIcon ProgramIcon();                  // frame and About box
QIcon DocumentIcon();                 // document windows
QIcon ToolbarIcon(const char* path);  // a toolbar image by resource path

}  // namespace shell
