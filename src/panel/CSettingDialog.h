#pragma once
// The one setting panel: source pages ("Process", "File"), the shared address fields, "&Read",
// "auto", "process", and the interpretation pages ("1D", "2D", "TEXT"). It keeps no settings of
// its own: each request builds a fresh pair from what the controls show.
//
// Public contract used by the shell (the implementation may add members, not change these):

#include <QWidget>
#include <functional>

#include "model/Settings.h"

class CSettingDialog : public QWidget {
  Q_OBJECT

 public:
  // Receives a freshly built pair. An empty handler makes the request a no-op.
  using Handler = std::function<void(SourceSettingPtr source, DataSettingPtr data)>;

  explicit CSettingDialog(QWidget* parent = nullptr);
  ~CSettingDialog() override;

  void SetReadHandler(Handler handler);
  void SetProcessHandler(Handler handler);

  // Shows a view's pair: loads the matching pages, selects and shows their tabs.
  void LoadSettings(const SourceSettingPtr& source, const DataSettingPtr& data);
  // A fresh pair from the controls and the shown pages.
  SettingsPair BuildSettings() const;

  void RequestRead();     // "&Read", F5, auto tick
  void RequestProcess();  // "process"
};
