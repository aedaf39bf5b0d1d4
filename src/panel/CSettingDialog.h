#pragma once
// The one setting panel: source pages ("Process", "File"), the shared address fields, "&Read",
// "auto", "process", and the interpretation pages ("1D", "2D", "TEXT"). It keeps no settings of
// its own: each request builds a fresh pair from what the controls show.
//
// Public contract used by the shell (the implementation may add members, not change these):

#include <QPointer>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

#include "model/Settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTimer;

namespace panel {

class CMultiplierBox;
class CSettingDialog_1D;
class CSettingDialog_2D;
class CSettingDialog_File;
class CSettingDialog_Process;
class CSettingDialog_TEXT;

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

  // The key press last seen and the widget it was last delivered to: Qt hands an ignored key
  // press on to the receiver's parents, and each hand-on passes the application filter again.
  const QEvent* lastKeyPress_ = nullptr;
  QPointer<QWidget> lastKeyReceiver_;
};

}  // namespace panel
