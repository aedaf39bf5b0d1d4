/*
 * Takes a file path from a record, from typing or from a drop, and keeps it only as the text of
 * one field until StoreSetting reads it. An event filter on that field swallows Return and Enter
 * before the field sees them. Drags are judged and dropped by the page itself, which uses the same
 * search for a local file at each stage.
 */
#include "panel/CSettingDialog_File.h"

#include <QDir>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextOption>
#include <QUrl>
#include <QVBoxLayout>

#include "panel/PanelText.h"

namespace panel {

namespace {

// The first local file among the drop's URLs, or an empty text when it holds none.
QString FirstLocalFile(const QMimeData* mime) {
  if (mime == nullptr || !mime->hasUrls()) return {};
  for (const QUrl& url : mime->urls()) {
    // URLs that are not local, or that give an empty path, are passed over and the search goes on
    // to the next one.
    if (url.isLocalFile()) {
      QString path = QDir::toNativeSeparators(url.toLocalFile());
      if (!path.isEmpty()) return path;
    }
  }
  return {};
}

}  // namespace

CSettingDialog_File::CSettingDialog_File(QWidget* parent) : QWidget(parent) {
  auto* label = new QLabel(QStringLiteral("Path :"), this);
  path_ = new QPlainTextEdit(this);
  path_->setObjectName(QStringLiteral("filePath"));
  path_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  path_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  path_->setTabChangesFocus(true);
  // Drops over the field go to the page, which takes file paths only; the field itself would
  // insert the URL text.
  path_->setAcceptDrops(false);
  // The viewport is the child that covers the text area and has its own drop flag, so it is
  // switched off as well.
  path_->viewport()->setAcceptDrops(false);
  // Room for two text lines plus the frame and document margin at top and bottom. With a line
  // spacing of 15, a frame of 1 and a margin of 4, this gives 30 + 2 + 8 = 40.
  path_->setFixedHeight(path_->fontMetrics().lineSpacing() * 2 + 2 * path_->frameWidth() +
                        static_cast<int>(2 * path_->document()->documentMargin()));
  path_->installEventFilter(this);
  label->setBuddy(path_);
  setAcceptDrops(true);

  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(2);
  box->addWidget(label);
  box->addWidget(path_);
}

void CSettingDialog_File::LoadSetting(const model::FileSetting& setting) {
  path_->setPlainText(panel::ToQString(setting.path));
}

void CSettingDialog_File::StoreSetting(model::FileSetting& setting) const {
  panel::AssignText(setting.path, path_->toPlainText());
}

bool CSettingDialog_File::eventFilter(QObject* watched, QEvent* event) {
  if (watched == path_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
  }
  return QWidget::eventFilter(watched, event);
}

// Qt sends the page no move or drop events for a drag whose enter event was not accepted.
void CSettingDialog_File::dragEnterEvent(QDragEnterEvent* event) {
  if (!FirstLocalFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void CSettingDialog_File::dragMoveEvent(QDragMoveEvent* event) {
  if (!FirstLocalFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void CSettingDialog_File::dropEvent(QDropEvent* event) {
  const QString path = FirstLocalFile(event->mimeData());
  if (path.isEmpty()) return;
  // The cut matches the capacity of the record's path: of 1100 units the first 1023 stay, and a
  // shorter path is unchanged.
  path_->setPlainText(path.left(kMaxPathUnits));
  event->acceptProposedAction();
}

}  // namespace panel
