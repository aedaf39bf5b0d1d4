#pragma once
// The panel's expression fields: wide enough for a typical name expression
// (u32(sym("demo_picture_size"))), the whole text in the field's tooltip, and a larger editor of
// several lines on demand (the button at the field's right end, or Ctrl+E in the field). A field
// shows whether its text parses (a red frame and the parser's reason on the tooltip's second
// line); display only: the text stays as typed and is used as it is.

#include <QFrame>
#include <QPointer>
#include <QString>

class QLineEdit;
class QPlainTextEdit;

namespace panel {

// The text a field must show whole without scrolling.
inline constexpr const char* kExpressionSample = "u32(sym(\"demo_picture_size\"))";
// The field property with a problem of the expression (a parse error) for the tooltip's second
// line; UpdateExpressionToolTip reads it.
inline constexpr const char* kExpressionProblemProperty = "expressionProblem";

// The tooltip of an expression field: its whole text, broken into lines of at most 80
// characters, and the problem on a line of its own when there is one. Empty for an empty text
// without a problem.
QString ExpressionToolTip(const QString& text, const QString& problem);
// Sets the field's tooltip from its text and its problem property; the one place it is set.
void UpdateExpressionToolTip(QLineEdit* field);
// Makes a line edit an expression field: its minimum width, its tooltip kept up to date, the
// editor's button and key.
void EquipExpressionField(QLineEdit* field);
// A line edit named name for an expression (validity shown as the text changes).
QLineEdit* NewExpressionField(QWidget* parent, const char* name);
// A line edit named name for a field that is no expression (the base address): only its length
// is held to the record's.
QLineEdit* NewTextField(QWidget* parent, const char* name);
// Styles field from the validity of its text and sets its problem property to the parser's
// reason (empty when the text parses), then its tooltip.
void ShowExpressionValidity(QLineEdit* field);
// Opens the larger editor for the field (what the button and Ctrl+E do); returns it.
class ExpressionEditor;
ExpressionEditor* OpenExpressionEditor(QLineEdit* field);

// A popup under its field with the field's text in several lines. Ctrl+Return, or leaving it by
// a click elsewhere, puts the text back into the field (line breaks as spaces, so that the field
// stays one line); Escape leaves the field as it was.
class ExpressionEditor : public QFrame {
  Q_OBJECT

 public:
  explicit ExpressionEditor(QLineEdit* field);

  QPlainTextEdit* Editor() const { return editor; }
  // Puts the text into the field and closes.
  void Apply();
  // Closes without changing the field.
  void Cancel();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A popup closed by a click elsewhere applies what it holds.
  void hideEvent(QHideEvent* event) override;

 private:
  QPointer<QLineEdit> field;
  QPlainTextEdit* editor;
  bool done = false;
};

}  // namespace panel
