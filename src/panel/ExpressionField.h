#pragma once
// The panel's expression fields: a line edit that holds as many units as the record's field, and
// shows whether its text parses (a red frame and the parser's reason on the tooltip's second
// line). Display only: the text stays as typed and is used as it is.

class QLineEdit;
class QWidget;

namespace panel {

// A line edit named name for an expression (validity shown as the text changes).
QLineEdit* NewExpressionField(QWidget* parent, const char* name);

// A line edit named name for a field that is no expression (the base address): only its length
// is held to the record's.
QLineEdit* NewTextField(QWidget* parent, const char* name);

// Styles field from the validity of its text: the tooltip's first line is the whole text, its
// second line the parser's reason when the text does not parse.
void ShowExpressionValidity(QLineEdit* field);

}  // namespace panel
