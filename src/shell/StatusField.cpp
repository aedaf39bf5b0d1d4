/*
 * Keeps the whole text in full_ and gives QLabel only the part that fits. A new text, cut mode or
 * size leads to Fit, which cuts full_ afresh. The width asked of the layout depends on the sample
 * width and on whether there is a text, not on how long it is.
 */
#include "shell/StatusField.h"

#include <QFontMetrics>
#include <QPalette>
#include <QResizeEvent>

#include <cstdio>

namespace shell {

StatusField::StatusField(const char* name, QWidget* parent) : QLabel(parent) {
  setObjectName(QString::fromLatin1(name));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  setTextFormat(Qt::PlainText);
  setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void StatusField::SetText(const QString& text, bool warning) {
  if (text == full_ && warning == warning_) return;
  // The width hint changes only between empty and not empty: "" to "Ready" needs a new layout,
  // "Ready" to "Done" does not.
  const bool emptiness = text.isEmpty() != full_.isEmpty();
  full_ = text;
  if (emptiness && width_ > 0) updateGeometry();
  if (hiddenWhenEmpty_) setVisible(!full_.isEmpty());
  if (warning != warning_) {
    warning_ = warning;
    QPalette colours = palette();
    // Leaving the warning state takes the parent's colour, since this field's own palette still
    // holds the red.
    colours.setColor(QPalette::WindowText, warning ? QColor(176, 0, 32)
                                           : parentWidget()
                                               ? parentWidget()->palette().color(QPalette::WindowText)
                                               : QPalette().color(QPalette::WindowText));
    setPalette(colours);
  }
  setToolTip(full_);
  Fit();
  // With QUORVEL_STATUS_TRACE set, every change is also written to standard error (the
  // end-to-end test reads the status bar there).
  static const bool trace = qEnvironmentVariableIsSet("QUORVEL_STATUS_TRACE");
  if (trace) {
    std::fprintf(stderr, "status %s: %s\n", qPrintable(objectName()), full_.toUtf8().constData());
    std::fflush(stderr);
  }
}

void StatusField::SetWidthFor(const QString& sample) {
  // A sample 100 pixels wide with a margin of 2 gives 108.
  width_ = fontMetrics().horizontalAdvance(sample) + 2 * margin() + 4;
  updateGeometry();
}

void StatusField::SetHiddenWhenEmpty(bool hidden) {
  hiddenWhenEmpty_ = hidden;
  if (hidden && full_.isEmpty()) setVisible(false);
}

void StatusField::SetElideMode(Qt::TextElideMode mode) {
  elide_ = mode;
  Fit();
}

QSize StatusField::sizeHint() const {
  return minimumSizeHint();
}

QSize StatusField::minimumSizeHint() const {
  return {full_.isEmpty() ? 0 : width_, QLabel::minimumSizeHint().height()};
}

void StatusField::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Fit();
}

void StatusField::Fit() {
  // Cutting full_, not the shown text, brings the hidden part back when the field widens.
  setText(fontMetrics().elidedText(full_, elide_, std::max(0, width())));
}

}  // namespace shell
