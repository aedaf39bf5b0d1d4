#pragma once
// The one setting panel: source pages ("Process", "File"), the shared address fields, "&Read",
// "auto", "process", and the interpretation pages ("1D", "2D", "TEXT"). It keeps no settings of
// its own: each request builds a fresh pair from what the controls show.
//
// Public contract used by the shell (the implementation may add members, not change these):

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/Settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTimer;
class QToolButton;

namespace panel {

class CMultiplierBox;
class CSettingDialog_1D;
class CSettingDialog_2D;
class CSettingDialog_File;
class CSettingDialog_Process;
class CSettingDialog_TEXT;
class VariableCompleter;
class VariableWorker;

class CSettingDialog : public QWidget {
  Q_OBJECT

 public:
  // Receives a freshly built pair. An empty handler makes the request a no-op.
  using Handler = std::function<void(model::SourceSettingPtr source, model::DataSettingPtr data)>;

  explicit CSettingDialog(QWidget* parent = nullptr);
  // Removes the application-wide key watch; the pages go with their parent.
  ~CSettingDialog() override;

  void SetReadHandler(Handler handler);
  void SetProcessHandler(Handler handler);

  // Shows a view's pair: loads the matching pages, selects and shows their tabs.
  void LoadSettings(const model::SourceSettingPtr& source, const model::DataSettingPtr& data);
  // A fresh pair from the controls and the shown pages.
  model::SettingsPair BuildSettings() const;

  void RequestRead();     // "&Read", F5
  void RequestProcess();  // "process"

  // The "variable" field: a path whose type fills the address and interpretation fields. The
  // filler does the look-up (on the panel's worker thread, never on the window's); it changes
  // the pair and returns true, or returns false with the reason.
  using VariableFiller =
      std::function<bool(model::SettingsPair& pair, const std::u16string& path, std::string& error)>;
  void SetVariableFiller(VariableFiller filler);
  // What Enter in the field and its "fill" button do: looks the path up with the pair the
  // controls show, and shows the filled fields when the answer comes, or the refusal on the
  // field (a red frame, the reason as its tooltip); both through variableMessage.
  void FillFromVariable();
  // Called on the worker thread before each look-up of the variable field and of the address
  // field's completion (a watch for tests).
  void SetLookUpWatch(std::function<void()> watch);
  VariableCompleter* AddressCompleter() const { return addressCompleter_; }

  // The "auto" box shows the active document's "auto"; the panel keeps no timer of its own (the
  // documents' reading is timed elsewhere). Setting it from code emits nothing.
  void ShowAuto(bool ticked);
  bool AutoShown() const;
  // Without a document there is nothing to keep reading: the box is disabled.
  void SetAutoEnabled(bool enabled);
  // The choices of the interval beside the box: label and milliseconds (0: as fast as possible),
  // in the order shown. The box shows the active document's interval; setting it from code emits
  // nothing, and an interval that is not among the choices leaves the box as it was.
  static constexpr int kDefaultAutoIntervalMs = 1000;
  void SetAutoIntervalChoices(const std::vector<std::pair<QString, int>>& choices);
  void ShowAutoInterval(int ms);
  int AutoIntervalShown() const;

  // The page of each kind (its row in PanelPages.h made it).
  QWidget* SourcePage(model::SourceKind kind) const;
  QWidget* DataPage(model::DataKind kind) const;
  CSettingDialog_Process* ProcessPage() const;
  CSettingDialog_File* FilePage() const;
  CSettingDialog_1D* Page1D() const;
  CSettingDialog_2D* Page2D() const;
  CSettingDialog_TEXT* PageTEXT() const;

 protected:
  // Application-wide key watch (installed on the application object): each physical press of
  // F5, wherever the focus is, performs RequestRead once; every key press is shown to the
  // process page's key filter. Never consumes an event.
  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  // The user ticked or unticked "auto" (for the active document).
  void autoToggled(bool ticked);
  // The user chose an interval (in milliseconds, 0 as fast as possible) for the active document.
  void autoIntervalChosen(int ms);
  // What came of filling from the variable field: a refusal, or which variable filled the fields.
  void variableMessage(const QString& text);

 private:
  void OnSourceTabChanged(int index);
  void OnDataTabChanged(int index);
  void ShowSourcePage(int index);
  void ShowDataPage(int index);

  Handler readHandler_;
  Handler processHandler_;

  QTabBar* sourceTabs_;
  std::vector<QWidget*> sourcePages_;  // one per row of SourcePages(), in tab order
  QLineEdit* addressBase_;
  QLineEdit* addressOffset_;
  CMultiplierBox* multiplier_;
  QPushButton* readButton_;
  QCheckBox* autoCheck_;
  QComboBox* autoInterval_;
  QPushButton* processButton_;
  QTabBar* dataTabs_;
  std::vector<QWidget*> dataPages_;  // one per row of DataPages(), in tab order

  QLineEdit* variable_;
  QToolButton* variableFill_;
  VariableCompleter* addressCompleter_;
  VariableFiller variableFiller_;
  std::function<void()> lookUpWatch_;
  quint64 fillRequest_ = 0;  // the latest fill asked for; earlier answers are dropped
  // The slot the worker leaves its answers in (guarded by its own mutex), shared with the jobs.
  struct VariableAnswers;
  std::shared_ptr<VariableAnswers> answers_;
  std::unique_ptr<VariableWorker> worker_;
  void AskCompletion(const QString& typed, quint64 request);
  // Shows what the worker left (posted by it; on the window's thread).
  Q_INVOKABLE void TakeAnswers();

  // The key press last seen and the widget it was last delivered to: Qt hands an ignored key
  // press on to the receiver's parents, and each hand-on passes the application filter again.
  const QEvent* lastKeyPress_ = nullptr;
  QPointer<QWidget> lastKeyReceiver_;
};

}  // namespace panel
