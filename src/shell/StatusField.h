#pragma once
// A field of the status bar that shows one line of text: cut with an ellipsis where it does not
// fit (the whole text is its tooltip), never widening the window for a long text. A field can be
// marked as a warning, which draws its text in the palette's warning colour.

#include <QLabel>

namespace shell {

class StatusField : public QLabel {
  Q_OBJECT

 public:
  explicit StatusField(const char* name, QWidget* parent = nullptr);

  void SetText(const QString& text, bool warning = false);
  const QString& FullText() const { return full_; }
  bool IsWarning() const { return warning_; }

  // Wide enough for the sample text, not more than that, while the field shows a text; an empty
  // field takes no room, so that the fields beside it can use it.
  void SetWidthFor(const QString& sample);
  // Where a text that does not fit is cut: at the right (the default) or in the middle, which
  // keeps both its start and its end.
  void SetElideMode(Qt::TextElideMode mode);
  // A field that is hidden while it has no text, so that it takes no room (not even the bar's
  // spacing) from the fields beside it.
  void SetHiddenWhenEmpty(bool hidden);

  // As wide as the minimum width, whatever the text: the text is cut to the width it is given.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  // Cuts the text to the new width.
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Fit();

  QString full_;
  bool warning_ = false;
  int width_ = 0;  // the width of SetWidthFor's sample
  bool hiddenWhenEmpty_ = false;
  Qt::TextElideMode elide_ = Qt::ElideRight;
};

}  // namespace shell
