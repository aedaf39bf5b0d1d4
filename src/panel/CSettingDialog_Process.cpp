#include "panel/CSettingDialog_Process.h"

#include <QButtonGroup>
#include <QFile>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <algorithm>

#include "model/ProcessNames.h"
#include "panel/CAutoCombo.h"
#include "panel/PanelText.h"

namespace panel {

CSettingDialog_Process::CSettingDialog_Process(QWidget* parent) : QWidget(parent) {
  byName_ = new QRadioButton(QStringLiteral("name:"), this);
  byName_->setObjectName(QStringLiteral("byName"));
  nameBox_ = new CAutoCombo(this);
  nameBox_->setObjectName(QStringLiteral("processName"));
  refresh_ = new QPushButton(QStringLiteral("&E"), this);
  refresh_->setObjectName(QStringLiteral("refreshProcesses"));
  refresh_->setToolTip(QStringLiteral("Rebuild the list of running programs"));
  refresh_->setMaximumWidth(refresh_->fontMetrics().horizontalAdvance(QStringLiteral("EE")) + 16);
  byPid_ = new QRadioButton(QStringLiteral("&PID:"), this);
  byPid_->setObjectName(QStringLiteral("byPid"));
  processId_ = new QLineEdit(this);
  processId_->setObjectName(QStringLiteral("processId"));
  processId_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), processId_));

  // One exclusive group; neither button is checked until the user or a load picks one.
  auto* group = new QButtonGroup(this);
  group->addButton(byName_, 0);
  group->addButton(byPid_, 1);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(byName_, 0, 0);
  grid->addWidget(nameBox_, 0, 1);
  grid->addWidget(refresh_, 0, 2);
  grid->addWidget(byPid_, 1, 0);
  grid->addWidget(processId_, 1, 1);
  grid->setColumnStretch(1, 1);

  connect(refresh_, &QPushButton::clicked, this, &CSettingDialog_Process::UpdateProcessList);
  UpdateProcessList();
}

void CSettingDialog_Process::LoadSetting(const model::ProcessSetting& setting) {
  if (setting.targetKind == 0) {
    byName_->setChecked(true);
  } else if (setting.targetKind == 1) {
    byPid_->setChecked(true);
  }
  nameBox_->setEditText(panel::ToQString(setting.processName));
  processId_->setText(QString::number(setting.processId));
}

void CSettingDialog_Process::StoreSetting(model::ProcessSetting& setting) const {
  if (byName_->isChecked()) {
    setting.targetKind = 0;
  } else if (byPid_->isChecked()) {
    setting.targetKind = 1;
  }
  panel::AssignText(setting.processName, nameBox_->currentText());
  setting.processId = panel::ParseLeadingUInt32(processId_->text());
}

void CSettingDialog_Process::UpdateProcessList() {
  const QString typed = nameBox_->currentText();
  nameBox_->setUpdatesEnabled(false);
  nameBox_->clear();
  // One entry per running instance, sorted without regard to case; equal names keep the
  // enumeration order and so stand together.
  QStringList names;
  for (const std::string& name : model::ListProcessNames())
#ifdef _WIN32
    names.append(QString::fromStdString(name));  // UTF-8 from the wide names of the system
#else
    names.append(QFile::decodeName(QByteArray::fromStdString(name)));
#endif
  std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
  });
  nameBox_->addItems(names);
  nameBox_->setEditText(typed);
  nameBox_->setUpdatesEnabled(true);
}

void CSettingDialog_Process::KeyFilter(const QKeyEvent& event) {
  nameBox_->KeyFilter(event);
}

}  // namespace panel
