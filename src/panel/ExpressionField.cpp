/*
 * Makes line edits for expressions, marks those whose text does not parse, and opens a popup for
 * editing a long one. On a text change ShowExpressionValidity asks the parser, stores its reason
 * in a property of the field and has UpdateExpressionToolTip build the tip from text and property.
 * EquipExpressionField adds the button, shortcut and minimum width to an existing field. In the
 * popup, Apply, Cancel and hideEvent share the done flag, so that the text is put back at most
 * once however the popup closes.
 */
#include "panel/ExpressionField.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "model/Expression.h"
#include "model/TextField.h"
#include "panel/PanelText.h"

namespace panel {

namespace {

constexpr int kTipLineLength = 80;

// Three dots: the button that opens the larger editor.
QIcon MoreIcon(const QWidget* field) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(field->palette().color(QPalette::Text));
  for (int x : {3, 8, 13}) painter.drawEllipse(QPointF(x, 8), 1.5, 1.5);
  return QIcon(pixmap);
}

}  // namespace

QString ExpressionToolTip(const QString& text, const QString& problem) {
  QStringList lines;
  // Line breaks and tabs as spaces; long texts in pieces, so that the tip never outgrows a screen.
  QString flat = text;
  // Replaces character for character, so the length stays the same and the pieces below follow the
  // typed text.
  for (QChar& c : flat)
    if (c.isSpace() || c.category() == QChar::Other_Control) c = QLatin1Char(' ');
  // A text of 200 characters gives lines of 80, 80 and 40; an empty one gives none.
  for (qsizetype at = 0; at < flat.size(); at += kTipLineLength) lines << flat.mid(at, kTipLineLength);
  if (!problem.isEmpty()) lines << problem;
  return lines.join(QLatin1Char('\n'));
}

QLineEdit* NewTextField(QWidget* parent, const char* name) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(QString::fromLatin1(name));
  // Longer text is refused as it is typed or pasted, so nothing is cut when it is stored.
  field->setMaxLength(static_cast<int>(model::ExpressionText::kCapacity));
  return field;
}

QLineEdit* NewExpressionField(QWidget* parent, const char* name) {
  QLineEdit* field = NewTextField(parent, name);
  // The check runs on changes only, so a new, empty field carries no mark until its text first
  // changes. The field is also the context object, which ends the connection with it.
  QObject::connect(field, &QLineEdit::textChanged, field, [field] { ShowExpressionValidity(field); });
  return field;
}

void ShowExpressionValidity(QLineEdit* field) {
  const QString reason = QString::fromStdString(model::ExpressionError(ToU16(field->text())));
  const bool invalid = !reason.isEmpty();
  // A style sheet is costly to apply, so it is set only when validity changes. The second test
  // catches a sheet that disagrees with the property: an invalid field without a sheet gets one,
  // and a valid field with a leftover sheet loses it.
  if (field->property("invalid").toBool() != invalid || field->styleSheet().isEmpty() == invalid) {
    field->setProperty("invalid", invalid);
    field->setStyleSheet(invalid
                             ? QStringLiteral("QLineEdit { border: 1px solid #d02020; background: #ffe4e4; }")
                             : QString());
  }
  // Stored on every call, because the reason can change while the text stays invalid, and before
  // the tooltip, which reads it.
  field->setProperty(kExpressionProblemProperty, reason);
  UpdateExpressionToolTip(field);
}

void UpdateExpressionToolTip(QLineEdit* field) {
  field->setToolTip(ExpressionToolTip(field->text(), field->property(kExpressionProblemProperty).toString()));
}

void EquipExpressionField(QLineEdit* field) {
  auto* open = new QAction(MoreIcon(field), QStringLiteral("Edit in a larger box (Ctrl+E)"), field);
  open->setObjectName(field->objectName() + QStringLiteral("Editor"));
  open->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
  // Limits the key to the field that has the focus; with a wider context, several equipped fields
  // in one window would make Ctrl+E ambiguous.
  open->setShortcutContext(Qt::WidgetShortcut);
  open->setToolTip(open->text());
  field->addAction(open, QLineEdit::TrailingPosition);
  QObject::connect(open, &QAction::triggered, field, [field] { OpenExpressionEditor(field); });
  // The sample's width plus the frame, the margins and the button.
  const int button =
      16 + 2 * field->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, field) + 8;
  field->setMinimumWidth(field->fontMetrics().horizontalAdvance(QString::fromLatin1(kExpressionSample)) +
                         button +
                         2 * field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field) + 8);
  // A field from NewTextField has no validity check that would refresh its tip, so the tip needs
  // this connection.
  QObject::connect(field, &QLineEdit::textChanged, field, [field] { UpdateExpressionToolTip(field); });
  UpdateExpressionToolTip(field);
}

// Returns null for a disabled or read-only field. Otherwise the popup deletes itself when it
// closes, so the returned pointer must not be kept beyond that.
ExpressionEditor* OpenExpressionEditor(QLineEdit* field) {
  if (!field->isEnabled() || field->isReadOnly()) return nullptr;
  auto* popup = new ExpressionEditor(field);
  popup->show();
  popup->Editor()->setFocus(Qt::PopupFocusReason);
  return popup;
}

// The field is the parent and so owns the popup, while Qt::Popup makes it a window of its own that
// a click elsewhere closes. The QPointer turns null if the field is destroyed.
ExpressionEditor::ExpressionEditor(QLineEdit* field_)
    : QFrame(field_, Qt::Popup), field(field_), editor(new QPlainTextEdit(this)) {
  setObjectName(QStringLiteral("expressionEditor"));
  setAttribute(Qt::WA_DeleteOnClose);
  setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(editor);
  editor->setPlainText(field_->text());
  editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // Tab moves the focus instead of putting a tab character into the expression.
  editor->setTabChangesFocus(true);
  editor->installEventFilter(this);
  editor->moveCursor(QTextCursor::End);
  // Under the field, as wide as it and at least 40 characters, five lines high.
  const QFontMetrics metrics = editor->fontMetrics();
  const int width = std::max(field_->width(), metrics.horizontalAdvance(QLatin1Char('m')) * 40);
  resize(width, metrics.lineSpacing() * 5 + 16);
  move(field_->mapToGlobal(QPoint(0, field_->height())));
}

void ExpressionEditor::Apply() {
  if (done) return;
  // Set before anything else, because close() hides the popup and hideEvent would otherwise apply
  // a second time.
  done = true;
  if (field) {
    QString text = editor->toPlainText();
    for (QChar& c : text)
      if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator)
        c = QLatin1Char(' ');
    // An unchanged text is not set again, so opening and closing the popup does not count as an
    // edit.
    if (text != field->text()) {
      field->setText(text);
      // As if typed: what listens to the user's edits hears of it.
      emit field->textEdited(text);
    }
    field->setFocus(Qt::PopupFocusReason);
  }
  close();
}

void ExpressionEditor::Cancel() {
  // Must precede close(): hideEvent takes a popup that is not done as one to apply, which would
  // write back the text being discarded.
  done = true;
  if (field) field->setFocus(Qt::PopupFocusReason);
  close();
}

// Sees the editor's keys before the editor does, and returning true keeps them from it. Return
// without Ctrl passes through and breaks the line, which Apply later turns into a space.
bool ExpressionEditor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
      Cancel();
      return true;
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (key->modifiers() & Qt::ControlModifier)) {
      Apply();
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}

void ExpressionEditor::hideEvent(QHideEvent* event) {
  QFrame::hideEvent(event);
  if (!done) Apply();
}

}  // namespace panel
