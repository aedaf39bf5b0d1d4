#include "panel/CSettingDialog_Gdb.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <thread>

#include "model/GdbSource.h"
#include "panel/PanelText.h"

namespace panel {

CSettingDialog_Gdb::CSettingDialog_Gdb(QWidget* parent) : QWidget(parent), alive_(std::make_shared<bool>(true)) {
  address_ = new QLineEdit(this);
  address_->setObjectName(QStringLiteral("gdbAddress"));
  address_->setPlaceholderText(QStringLiteral("localhost:1234 or /dev/ttyACM0"));
  address_->setMaxLength(static_cast<int>(model::PathText::kCapacity));
  baud_ = new QSpinBox(this);
  baud_->setObjectName(QStringLiteral("gdbBaud"));
  baud_->setRange(300, 4000000);
  baud_->setValue(115200);
  runState_ = new QComboBox(this);
  runState_->setObjectName(QStringLiteral("gdbRunState"));
  runState_->addItem(QStringLiteral("leave as it is"));
  runState_->addItem(QStringLiteral("resume, read while running"));
  runState_->addItem(QStringLiteral("pause for each read"));
  symbols_ = new QLineEdit(this);
  symbols_->setObjectName(QStringLiteral("gdbSymbols"));
  symbols_->setPlaceholderText(QStringLiteral("ELF file (optional)"));
  symbols_->setMaxLength(static_cast<int>(model::PathText::kCapacity));
  sysroot_ = new QLineEdit(this);
  sysroot_->setObjectName(QStringLiteral("gdbSysroot"));
  sysroot_->setMaxLength(static_cast<int>(model::PathText::kCapacity));
  ask_ = new QPushButton(QStringLiteral("Ask the stub"), this);
  ask_->setObjectName(QStringLiteral("gdbAsk"));
  answer_ = new QLabel(this);
  answer_->setObjectName(QStringLiteral("gdbAnswer"));
  answer_->setWordWrap(true);
  answer_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* form = new QFormLayout;
  form->setContentsMargins(0, 0, 0, 0);
  form->addRow(QStringLiteral("Stub :"), address_);
  form->addRow(QStringLiteral("Baud :"), baud_);
  form->addRow(QStringLiteral("Run state :"), runState_);
  form->addRow(QStringLiteral("Symbols :"), symbols_);
  form->addRow(QStringLiteral("Sysroot :"), sysroot_);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(2);
  box->addLayout(form);
  box->addWidget(ask_);
  box->addWidget(answer_);
  connect(ask_, &QPushButton::clicked, this, &CSettingDialog_Gdb::AskStub);
}

CSettingDialog_Gdb::~CSettingDialog_Gdb() {
  *alive_ = false;
}

void CSettingDialog_Gdb::LoadSetting(const model::GdbSetting& setting) {
  address_->setText(ToQString(setting.address));
  baud_->setValue(setting.baud);
  runState_->setCurrentIndex(setting.runState >= 0 && setting.runState <= 2 ? setting.runState : 0);
  symbols_->setText(ToQString(setting.symbols));
  sysroot_->setText(ToQString(setting.sysroot));
}

void CSettingDialog_Gdb::StoreSetting(model::GdbSetting& setting) const {
  AssignText(setting.address, address_->text());
  setting.baud = baud_->value();
  setting.runState = runState_->currentIndex();
  AssignText(setting.symbols, symbols_->text());
  AssignText(setting.sysroot, sysroot_->text());
}

void CSettingDialog_Gdb::AskStub() {
  auto setting = std::make_shared<model::GdbSetting>();
  StoreSetting(*setting);
  // A read cycle's run-state choice is the document's; asking changes nothing.
  setting->runState = model::GdbSetting::kLeaveRunState;
  answer_->setText(QStringLiteral("asking the stub…"));
  ask_->setEnabled(false);
  QPointer<CSettingDialog_Gdb> page(this);
  std::thread([setting, page, alive = alive_] {
    model::GdbSource source(*setting);
    const std::string report = source.StubReport();
    const QString text = QString::fromStdString(report);
    QMetaObject::invokeMethod(
        qApp,
        [page, alive, text] {
          if (!*alive || page.isNull()) return;
          page->answer_->setText(text);
          page->ask_->setEnabled(true);
        },
        Qt::QueuedConnection);
  }).detach();
}

}  // namespace panel
