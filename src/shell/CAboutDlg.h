#pragma once
// The About box: program name and version, the program icon, and "OK".

#include <QDialog>

namespace shell {

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace shell
