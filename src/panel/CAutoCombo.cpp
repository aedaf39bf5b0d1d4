#include "panel/CAutoCombo.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "panel/PanelText.h"

namespace panel {

CAutoCombo::CAutoCombo(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  // The box completes by its own rule; Qt's inline completer and the insertion of typed texts
  // on Return would both change the list or the text behind that rule's back.
  setCompleter(nullptr);
  setInsertPolicy(QComboBox::NoInsert);
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  setMinimumContentsLength(12);
  setMaxVisibleItems(20);
  lineEdit()->installEventFilter(this);
  connect(lineEdit(), &QLineEdit::textEdited, this, &CAutoCombo::OnTextEdited);
}

void CAutoCombo::AddName(const QString& name) {
  int position = count();
  for (int i = 0; i < count(); ++i) {
    if (QString::compare(itemText(i), name, Qt::CaseInsensitive) > 0) {
      position = i;
      break;
    }
  }
  insertItem(position, name);
}

void CAutoCombo::OnTextEdited() {
  if (completionEnabled_) CompleteText();
}

void CAutoCombo::CompleteText() {
  QLineEdit* edit = lineEdit();
  const QString typed = edit->text();
  const int length = static_cast<int>(typed.size());
  int selStart = edit->cursorPosition();
  int selEnd = selStart;
  if (edit->hasSelectedText()) {
    selStart = edit->selectionStart();
    selEnd = edit->selectionEnd();
  }

  // An empty text would "begin" every item; completing it would refill a box the user has
  // just cleared (by cutting or replacing all of it), so it is left empty.
  const int match = typed.isEmpty() ? -1 : panel::FindItemBeginningWith(this, typed);

  if (match >= 0) {
    setCurrentIndex(match);
    if (edit->text() != itemText(match)) edit->setText(itemText(match));
  } else if (edit->text() != typed) {
    edit->setText(typed);
  }

  if (selEnd >= length) {
    const int shown = static_cast<int>(edit->text().size());
    edit->setSelection(length, shown - length);
    if (shown == length) edit->setCursorPosition(length);
  } else if (selStart == selEnd) {
    edit->setCursorPosition(selStart);
  } else {
    edit->setSelection(selStart, selEnd - selStart);
  }
}

void CAutoCombo::KeyFilter(const QKeyEvent& event) {
  completionEnabled_ = event.key() != Qt::Key_Backspace && event.key() != Qt::Key_Delete;
}

bool CAutoCombo::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lineEdit() && event->type() == QEvent::KeyPress)
    KeyFilter(*static_cast<QKeyEvent*>(event));
  return QComboBox::eventFilter(watched, event);
}

void CAutoCombo::keyPressEvent(QKeyEvent* event) {
  KeyFilter(*event);
  QComboBox::keyPressEvent(event);
}

}  // namespace panel
