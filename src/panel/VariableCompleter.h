#pragma once
// Completion of variable names and members in an expression field: while the cursor stands in
// the string of a var("..."), len("...") or sizeof("...") call, the names that continue the path
// up to the cursor are offered in a popup, and the chosen one replaces that part of the path.
// The names come from elsewhere (an asker, answered later by Offer): the field never waits.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QCompleter;
class QLineEdit;
class QStringListModel;

namespace panel {

// The path typed so far inside a variable call's string: where it starts and its text up to
// the cursor. None when the cursor is not inside such a string.
struct VariablePathAtCursor {
  int start = 0;
  QString typed;
};
std::optional<VariablePathAtCursor> VariablePathAt(const QString& text, int cursor);

class VariableCompleter : public QObject {
  Q_OBJECT

 public:
  // Asked for the names that continue a path; request numbers the question for Offer.
  using Asker = std::function<void(const QString& typed, quint64 request)>;

  VariableCompleter(QLineEdit* field, Asker ask);

  // The answer to a question: shown when it is the latest one and the field still holds that
  // path at its cursor; an empty list closes the popup.
  void Offer(quint64 request, const QString& typed, const QStringList& names);
  QCompleter* Completer() const { return completer_; }

 private:
  void OnEdited();
  void Insert(const QString& path);

  QLineEdit* field_;
  QCompleter* completer_;
  QStringListModel* names_;
  Asker ask_;
  quint64 asked_ = 0;
};

}  // namespace panel
