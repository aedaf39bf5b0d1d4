#pragma once
// The editable name box of the process page: a case-insensitively sorted list of executable
// names that completes what the user types from that list.

#include <QComboBox>

namespace panel {

class CAutoCombo : public QComboBox {
  Q_OBJECT

 public:
  explicit CAutoCombo(QWidget* parent = nullptr);

  // Inserts name behind every item that sorts before it or equal to it (case-insensitive), so
  // equal names stand together in the order they were added.
  void AddName(const QString& name);

  // Completes the text the user has just changed: selects the first item that begins with it
  // (case-insensitive) and highlights the completed tail; with no match the text and caret
  // stay as they were.
  void CompleteText();

  // Sees every key press that reaches the panel, whichever widget it is for: Backspace and
  // Delete switch completion off for the next text change, every other key switches it on.
  void KeyFilter(const QKeyEvent& event);

  bool CompletionEnabled() const { return completionEnabled_; }

 protected:
  // Runs KeyFilter on the presses sent to the box's own editor, so that the box completes
  // correctly even where no panel forwards the keys to it; passes every event on.
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Keys for the box arrive here and are handed to its editor; KeyFilter sees them first.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnTextEdited();

  bool completionEnabled_ = true;
};

}  // namespace panel
