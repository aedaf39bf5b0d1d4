/*
 * Lays out a small dialog, an icon and version text in a group above a centred OK button, entirely
 * in its constructor; Qt's parent links then own and free the widgets.
 */
#include "shell/CAboutDlg.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "QuorvelVersion.h"
#include "shell/Icons.h"

namespace shell {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About"));
  setObjectName(QStringLiteral("aboutDialog"));
  // A box of fixed size with only a close button: nothing to minimise, maximise or resize.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

  auto* group = new QGroupBox(this);
  auto* icon = new QLabel(group);
  icon->setObjectName(QStringLiteral("aboutIcon"));
  icon->setPixmap(ProgramIcon().pixmap(32, 32));
  // Adjacent literals are joined at compile time, so QUORVEL_VERSION must be a string literal
  // macro.
  auto* text = new QLabel(QStringLiteral("Quorvel v" QUORVEL_VERSION), group);
  text->setObjectName(QStringLiteral("aboutText"));
  text->setAlignment(Qt::AlignCenter);
  auto* groupLayout = new QHBoxLayout(group);
  groupLayout->addWidget(icon);
  groupLayout->addWidget(text, 1);

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("aboutOk"));
  // Enter presses the default button.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  // Created without a parent; addLayout below hands it to the dialog's layout.
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(buttons);
  // The dialog's size follows the layout's size hint, so a longer version text widens the box
  // although the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // Escape closes the dialog: QDialog rejects on Escape.
}

}  // namespace shell
