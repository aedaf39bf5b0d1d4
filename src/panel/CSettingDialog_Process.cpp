/*
 * Edits which process to read, by name or by id, and offers the running processes as a list.
 * UpdateProcessList fills the list at construction and on each click of the refresh button, and
 * stores an id with the items whose name it finds repeated. ShownItem turns that id into a label,
 * which the delegate paints while the item's text stays the bare name. LoadSetting and
 * StoreSetting map the two radio buttons to targetKind 0 and 1 and carry both the name and the id.
 */
#include "panel/CSettingDialog_Process.h"

#include <QButtonGroup>
#include <QFile>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <algorithm>
#include <utility>
#include <vector>

#include "model/ProcessNames.h"
#include "panel/CAutoCombo.h"
#include "panel/PanelText.h"

namespace panel {

namespace {

// Draws the items of the name box's list with the id of each process whose name another one
// shares; the item's text, which the box's editor takes, stays the name alone.
class ProcessItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  // The base call comes first because it fills option->text from the item; run after the
  // assignment, it would overwrite the label.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->text = CSettingDialog_Process::ShownItem(index);
  }
};

}  // namespace

// An item without the role gives an invalid QVariant and is shown by name alone. An item "demo"
// with id 42 becomes "demo (pid 42)".
QString CSettingDialog_Process::ShownItem(const QModelIndex& index) {
  const QString name = index.data(Qt::DisplayRole).toString();
  const QVariant id = index.data(kProcessIdRole);
  return id.isValid() ? QStringLiteral("%1 (pid %2)").arg(name).arg(id.toUInt()) : name;
}

CSettingDialog_Process::CSettingDialog_Process(QWidget* parent) : QWidget(parent) {
  byName_ = new QRadioButton(QStringLiteral("name:"), this);
  byName_->setObjectName(QStringLiteral("byName"));
  nameBox_ = new CAutoCombo(this);
  nameBox_->setObjectName(QStringLiteral("processName"));
  nameBox_->lineEdit()->setMaxLength(static_cast<int>(model::ExpressionText::kCapacity));
  nameBox_->setItemDelegate(new ProcessItemDelegate(nameBox_));
  refresh_ = new QPushButton(QStringLiteral("&E"), this);
  refresh_->setObjectName(QStringLiteral("refreshProcesses"));
  refresh_->setToolTip(QStringLiteral("Rebuild the list of running programs"));
  refresh_->setMaximumWidth(refresh_->fontMetrics().horizontalAdvance(QStringLiteral("EE")) + 16);
  byPid_ = new QRadioButton(QStringLiteral("&PID:"), this);
  byPid_->setObjectName(QStringLiteral("byPid"));
  processId_ = new QLineEdit(this);
  processId_->setObjectName(QStringLiteral("processId"));
  // Admits digits or nothing and sets no upper bound; the number is made in StoreSetting.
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

// Another targetKind leaves the buttons as they were. On a fresh page neither is checked, and
// StoreSetting then leaves the record's targetKind alone, so an unfamiliar value survives a load
// and a store.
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
  // Name and id are both stored whichever button is checked, so switching the choice later loses
  // neither.
  panel::AssignText(setting.processName, nameBox_->currentText());
  setting.processId = panel::ParseLeadingUInt32(processId_->text());
}

void CSettingDialog_Process::UpdateProcessList() {
  // Saved first, because clear() empties the edit text and the first item added to an empty
  // editable combo box becomes its text.
  const QString typed = nameBox_->currentText();
  // Keeps the half-built list from being painted; the matching call at the end must be reached.
  nameBox_->setUpdatesEnabled(false);
  nameBox_->clear();
  // One entry per running instance, sorted without regard to case; equal names keep the
  // enumeration order (ascending ids) and so stand together, each with its id.
  std::vector<std::pair<QString, uint32_t>> processes;
  for (const model::NamedProcess& process : model::ListNamedProcesses())
#ifdef _WIN32
    processes.emplace_back(QString::fromStdString(process.name),
                           process.id);  // UTF-8 from the wide names of the system
#else
    // Names arrive here as bytes in the system's file name encoding, which decodeName turns into
    // text.
    processes.emplace_back(QFile::decodeName(QByteArray::fromStdString(process.name)), process.id);
#endif
  // The sort has to be stable: two entries "sh" with ids 10 and 20 compare equal and must stay in
  // that order.
  std::stable_sort(processes.begin(), processes.end(), [](const auto& a, const auto& b) {
    return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
  });
  for (std::size_t i = 0; i < processes.size(); ++i) {
    const QString& name = processes[i].first;
    // Looks at both neighbours, so that the first and the last entry of a run are marked too: for
    // "a", "b", "b", "c" both "b" entries get their ids. The index checks keep the ends of the
    // list from reading outside it.
    const bool shared = (i > 0 && processes[i - 1].first == name) ||
                        (i + 1 < processes.size() && processes[i + 1].first == name);
    nameBox_->addItem(name);
    if (shared) nameBox_->setItemData(nameBox_->count() - 1, processes[i].second, kProcessIdRole);
  }
  // Must follow the last addItem; at construction it puts back an empty text, so no process
  // appears chosen before a load.
  nameBox_->setEditText(typed);
  nameBox_->setUpdatesEnabled(true);
}

void CSettingDialog_Process::KeyFilter(const QKeyEvent& event) {
  nameBox_->KeyFilter(event);
}

}  // namespace panel
