#include "shell/Icons.h"

#include <QDir>

// The resources live in a static library; this call pulls them in and registers them once.
// Outside the namespace: Q_INIT_RESOURCE names a function of the global one.
static void EnsureResources() {
  static const bool registered = [] {
    Q_INIT_RESOURCE(quorvel);
    return true;
  }();
  (void)registered;
}

namespace shell {

QIcon ProgramIcon() {
  EnsureResources();
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128})
    icon.addFile(QStringLiteral(":/quorvel/icon-%1.png").arg(size), QSize(size, size));
  return icon;
}

QIcon DocumentIcon() {
  EnsureResources();
  QIcon icon;
  icon.addFile(QStringLiteral(":/quorvel/document-32.png"), QSize(32, 32));
  icon.addFile(QStringLiteral(":/quorvel/document-128.png"), QSize(128, 128));
  return icon;
}

QIcon ToolbarIcon(const char* path) {
  EnsureResources();
  return QIcon(QString::fromUtf8(path));
}

}  // namespace shell
