/*
 * Edits a GDB source setting in a form and puts a question to the stub without blocking the
 * window. LoadSetting and StoreSetting carry the record to the widgets and back. AskStub snapshots
 * the form, hands it to a detached thread together with a shared Answer, and that thread posts
 * TakeAnswer to the page once the report is in. The Answer's mutex guards its text, done flag and
 * page pointer, which both threads use; answerPending_ itself is touched on the window's thread
 * alone.
 */
#include "panel/CSettingDialog_Gdb.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <mutex>
#include <string>
#include <thread>

#include "model/GdbSource.h"
#include "panel/PanelText.h"

namespace panel {

CSettingDialog_Gdb::CSettingDialog_Gdb(QWidget* parent) : QWidget(parent) {
  address_ = new QLineEdit(this);
  address_->setObjectName(QStringLiteral("gdbAddress"));
  address_->setPlaceholderText(QStringLiteral("localhost:1234 or /dev/ttyACM0"));
  address_->setMaxLength(static_cast<int>(model::PathText::kCapacity));
  baud_ = new QSpinBox(this);
  baud_->setObjectName(QStringLiteral("gdbBaud"));
  // The spin box clamps what it is given: a record with baud 0 loads as 300, and a later
  // StoreSetting writes 300.
  baud_->setRange(300, 4000000);
  baud_->setValue(115200);
  runState_ = new QComboBox(this);
  runState_->setObjectName(QStringLiteral("gdbRunState"));
  // The order of the items is the record's numbering, since StoreSetting writes the current index
  // as runState; a new choice belongs at the end, with the bound in LoadSetting raised.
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
  // An asking thread that ends later finds no page to wake.
  if (answerPending_) {
    // Under the lock the thread has either posted its call already, which Qt discards with the
    // page, or will find the null pointer and post nothing.
    const std::lock_guard lock(answerPending_->mutex);
    answerPending_->page = nullptr;
  }
}

void CSettingDialog_Gdb::LoadSetting(const model::GdbSetting& setting) {
  address_->setText(ToQString(setting.address));
  baud_->setValue(setting.baud);
  // A runState outside 0 to 2 shows the first item: 7 loads as index 0, and storing the page then
  // writes 0.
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

QString CSettingDialog_Gdb::AnswerText() const {
  return answer_->text();
}

void CSettingDialog_Gdb::AskStub() {
  // The thread gets a record of its own, because widgets may be read on the window's thread only
  // and the page may be gone before the stub answers.
  auto setting = std::make_shared<model::GdbSetting>();
  StoreSetting(*setting);
  // The run-state choice is the document's; asking changes nothing.
  setting->runState = model::GdbSetting::kLeaveRunState;
  answer_->setText(QStringLiteral("asking the stub…"));
  ask_->setEnabled(false);
  // The button is disabled while a question runs, but AskStub is public and can be called again
  // before the answer came.
  if (answerPending_) {
    const std::lock_guard lock(answerPending_->mutex);
    answerPending_->page = nullptr;  // an earlier question's answer is not shown
  }
  // Each question has a fresh Answer. The thread of an earlier one still holds its own through its
  // shared_ptr and writes there, so it cannot mix its report into this one.
  auto pending = std::make_shared<Answer>();
  pending->page = this;
  answerPending_ = pending;
  std::thread([setting, pending] {
    model::GdbSource source(*setting);
    // Taken before the lock: a slow stub would otherwise hold up the destructor or a second
    // AskStub, which wait for the same mutex on the window's thread.
    std::string report = source.StubReport();
    const std::lock_guard lock(pending->mutex);
    pending->text = std::move(report);
    pending->done = true;
    // Posted while the page cannot go (its destructor takes the lock); a page closed before the
    // call is delivered drops it.
    if (pending->page != nullptr)
      QMetaObject::invokeMethod(pending->page, "TakeAnswer", Qt::QueuedConnection);
  }).detach();
}

void CSettingDialog_Gdb::TakeAnswer() {
  // A call queued for an earlier question can arrive after a new one began. If the new answer is
  // not done, that call returns below; if it is, that call takes it, and the new question's own
  // call ends here.
  if (!answerPending_) return;
  std::string text;
  {
    const std::lock_guard lock(answerPending_->mutex);
    if (!answerPending_->done) return;
    text = answerPending_->text;
  }
  // Reset only after the guard's block has ended, since this may destroy the Answer and a mutex
  // must not be destroyed while locked.
  answerPending_.reset();
  answer_->setText(QString::fromStdString(text));
  ask_->setEnabled(true);
}

}  // namespace panel
