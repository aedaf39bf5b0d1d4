#pragma once
// Page of the source tab "GDB": the stub's address (HOST:PORT or a serial device) and baud
// rate, the run-state choice, the symbols file and the sysroot, and the stub's answer (its
// features and the target's state), asked on a thread of its own, never on the window's.

#include <QWidget>
#include <memory>
#include <mutex>
#include <string>

#include "model/Settings.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace panel {

class CSettingDialog_Gdb : public QWidget {
  Q_OBJECT

 public:
  explicit CSettingDialog_Gdb(QWidget* parent = nullptr);
  ~CSettingDialog_Gdb() override;

  void LoadSetting(const model::GdbSetting& setting);
  // Page -> record. The address fields are the panel's.
  void StoreSetting(model::GdbSetting& setting) const;

  // Asks the stub for its answer on a thread of its own; the label shows it when it comes.
  void AskStub();
  // The stub's answer as the label shows it (empty before one came).
  QString AnswerText() const;

 private:
  QLineEdit* address_;
  QSpinBox* baud_;
  QComboBox* runState_;
  QLineEdit* symbols_;
  QLineEdit* sysroot_;
  QPushButton* ask_;
  QLabel* answer_;
  // What the asking thread leaves for the page; shared, so that a page closed meanwhile
  // leaves the thread nothing to touch but this.
  struct Answer {
    std::mutex mutex;
    std::string text;
    bool done = false;
    QObject* page = nullptr;  // the page to wake; null once it is gone
  };
  std::shared_ptr<Answer> answerPending_;

  // Shows the answer that the asking thread left (called on the window's thread).
  Q_INVOKABLE void TakeAnswer();
};

}  // namespace panel
