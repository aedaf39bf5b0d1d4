// The window tests' platform and fonts on Windows, set before Qt starts. Wine hands a Windows
// program none of the host's QT_ variables, so the tests name them here: the offscreen platform,
// which draws text with FreeType from the fonts of one folder (the host's DejaVu; under Wine,
// drive Z: is the host's root). Variables set from outside (on Windows itself) are kept.
#include <QByteArray>
#include <QtGlobal>

namespace {

const bool kEnvironmentSet = [] {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!qEnvironmentVariableIsSet("QT_QPA_FONTDIR"))
    qputenv("QT_QPA_FONTDIR", "Z:/usr/share/fonts/truetype/dejavu");
  return true;
}();

}  // namespace
