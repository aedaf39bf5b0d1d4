#include "panel/VariableCompleter.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QStringListModel>
#include <utility>

namespace panel {

std::optional<VariablePathAtCursor> VariablePathAt(const QString& text, int cursor) {
  if (cursor < 0 || cursor > text.size()) return std::nullopt;
  const qsizetype quote = cursor == 0 ? -1 : text.lastIndexOf(QLatin1Char('"'), cursor - 1);
  if (quote < 0) return std::nullopt;
  // An opening quote: an even number of quotes stand before it.
  if (text.left(quote).count(QLatin1Char('"')) % 2 != 0) return std::nullopt;
  const QString before = text.left(quote);
  bool call = false;
  for (const char* name : {"var(", "len(", "sizeof("}) {
    const QLatin1String opening(name);
    if (!before.endsWith(opening)) continue;
    // The whole name of the function, not the tail of a longer one.
    const qsizetype at = before.size() - opening.size();
    call = at == 0 || !(before.at(at - 1).isLetterOrNumber() || before.at(at - 1) == QLatin1Char('_'));
    if (call) break;
  }
  if (!call) return std::nullopt;
  const int start = static_cast<int>(quote) + 1;
  return VariablePathAtCursor{start, text.mid(start, cursor - start)};
}

VariableCompleter::VariableCompleter(QLineEdit* field, Asker ask)
    : QObject(field), field_(field), ask_(std::move(ask)) {
  names_ = new QStringListModel(this);
  completer_ = new QCompleter(names_, this);
  completer_->setObjectName(QStringLiteral("variableCompleter"));
  completer_->setCaseSensitivity(Qt::CaseSensitive);
  completer_->setCompletionMode(QCompleter::PopupCompletion);
  completer_->setMaxVisibleItems(12);
  // Not the field's own completer: that would replace the whole text by the chosen name.
  completer_->setWidget(field_);
  connect(field_, &QLineEdit::textEdited, this, &VariableCompleter::OnEdited);
  connect(completer_, qOverload<const QString&>(&QCompleter::activated), this, &VariableCompleter::Insert);
}

void VariableCompleter::OnEdited() {
  const auto at = VariablePathAt(field_->text(), field_->cursorPosition());
  ++asked_;  // an answer to an earlier question is stale now
  if (!at) {
    completer_->popup()->hide();
    return;
  }
  if (ask_) ask_(at->typed, asked_);
}

void VariableCompleter::Offer(quint64 request, const QString& typed, const QStringList& names) {
  if (request != asked_) return;
  const auto at = VariablePathAt(field_->text(), field_->cursorPosition());
  if (!at || at->typed != typed) return;
  if (names.isEmpty()) {
    completer_->popup()->hide();
    return;
  }
  names_->setStringList(names);
  completer_->setCompletionPrefix(typed);
  completer_->complete();
}

void VariableCompleter::Insert(const QString& path) {
  const QString text = field_->text();
  const int cursor = field_->cursorPosition();
  const auto at = VariablePathAt(text, cursor);
  if (!at) return;
  QString rest = text.mid(cursor);
  // A call typed up to here is closed, so that the text parses at once.
  if (rest.isEmpty()) rest = QStringLiteral("\")");
  field_->setText(text.left(at->start) + path + rest);
  field_->setCursorPosition(at->start + static_cast<int>(path.size()));
  ++asked_;
}

}  // namespace panel
