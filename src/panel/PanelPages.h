#pragma once
// The pages of the panel's two strips: one row per source kind and one per interpretation kind,
// in tab order, each with its tab's label, its page's object name, how the page is made, and how
// it loads a record of its kind and makes one. The panel finds every page through these rows.

#include <memory>
#include <span>

#include "model/Settings.h"

class QKeyEvent;
class QWidget;

namespace panel {

struct SourcePageRow {
  model::SourceKind kind;
  const char* label;       // the tab's text
  const char* objectName;  // the page's
  QWidget* (*create)(QWidget* parent);
  // Record -> page: the kind's own fields (the address fields are the panel's).
  void (*load)(QWidget& page, const model::SourceSetting& record);
  // Page -> a new record of the kind with its own fields set (the address fields are the panel's).
  std::shared_ptr<model::SourceSetting> (*make)(const QWidget& page);
  // Sees every key press that reaches the panel; null when the page has no use for them.
  void (*keyFilter)(QWidget& page, const QKeyEvent& event);
};

struct DataPageRow {
  model::DataKind kind;
  const char* label;
  const char* objectName;
  QWidget* (*create)(QWidget* parent);
  void (*load)(QWidget& page, const model::IDataSetting& record);
  model::DataSettingPtr (*make)(const QWidget& page);
};

// In tab order, which is the order of the kinds' enumerators.
std::span<const SourcePageRow> SourcePages();
std::span<const DataPageRow> DataPages();

}  // namespace panel
