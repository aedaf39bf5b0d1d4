#include "shell/DocumentLayout.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <algorithm>

namespace shell {

void DocumentLayout::ArrangeAsGrid(const QList<QMdiSubWindow*>& windows) const {
  if (windows.isEmpty()) return;
  const int count = static_cast<int>(windows.size());
  int columns = 1;
  while (columns * columns < count) ++columns;
  const int rows = (count + columns - 1) / columns;
  const QRect room = area->viewport()->rect();
  const int width = std::max(1, room.width() / columns);
  const int height = std::max(1, room.height() / rows);
  for (int i = 0; i < count; ++i) {
    if (windows[i]->isMaximized() || windows[i]->isMinimized()) windows[i]->showNormal();
    windows[i]->setGeometry(room.left() + (i % columns) * width, room.top() + (i / columns) * height, width,
                            height);
  }
}

void DocumentLayout::TileOneAboveTheOther() const {
  QList<QMdiSubWindow*> windows;
  for (QMdiSubWindow* window : area->subWindowList())
    if (window->isVisible() && !window->isMinimized()) windows.append(window);
  if (windows.isEmpty()) return;
  // More than three strips are too low to show a graph or a picture: a grid, as the documents
  // opened together are laid out.
  if (windows.size() > 3) {
    ArrangeAsGrid(windows);
    return;
  }
  for (QMdiSubWindow* window : windows)
    if (window->isMaximized()) window->showNormal();
  const QRect room = area->viewport()->rect();
  const int count = static_cast<int>(windows.size());
  const int height = std::max(1, room.height() / count);
  for (int i = 0; i < count; ++i) {
    // The last window takes the rows left over by the division.
    const int top = room.top() + i * height;
    const int bottom = i == count - 1 ? room.bottom() : top + height - 1;
    windows[i]->setGeometry(QRect(QPoint(room.left(), top), QPoint(room.right(), bottom)));
  }
}

int DocumentLayout::CascadeStep(const QWidget* window) {
  const QStyle* style = window->style();
  return std::max(8, style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window));
}

void DocumentLayout::Cascade() const {
  // Bottom to top, the active window last, so that it ends in front.
  QList<QMdiSubWindow*> windows;
  for (QMdiSubWindow* window : area->subWindowList(QMdiArea::StackingOrder))
    if (window->isVisible() && !window->isMinimized() && window != area->activeSubWindow())
      windows.append(window);
  if (QMdiSubWindow* active = area->activeSubWindow();
      active && active->isVisible() && !active->isMinimized())
    windows.append(active);
  if (windows.isEmpty()) return;
  for (QMdiSubWindow* window : windows)
    if (window->isMaximized()) window->showNormal();
  // Every window has the area's size less the offsets of the ones before it, as a desktop's
  // own cascade does; with many windows the cascade starts again from the top left, so that no
  // window gets smaller than half the area.
  const QRect room = area->viewport()->rect();
  const int step = CascadeStep(windows.first());
  const int fit = std::max(0, std::min(room.width() / 2, room.height() / 2) / step);
  const int steps = std::min(static_cast<int>(windows.size()) - 1, fit);
  const QSize size(std::max(1, room.width() - steps * step), std::max(1, room.height() - steps * step));
  for (int i = 0; i < windows.size(); ++i) {
    const int at = (i % (steps + 1)) * step;
    windows[i]->setGeometry(QRect(room.topLeft() + QPoint(at, at), size));
    windows[i]->raise();
  }
  area->setActiveSubWindow(windows.last());
}

QRect DocumentLayout::NewDocumentPlace(const QWidget* window) {
  // A size in the spirit of a system default: most of the document area, one cascade step
  // further down and right than the last new one, back at the top left when it would not fit.
  const QRect room = area->viewport()->rect();
  const QSize size(std::max(200, room.width() * 3 / 4), std::max(150, room.height() * 3 / 4));
  const int step = CascadeStep(window);
  QRect place(room.topLeft() + QPoint(nextDocumentSlot, nextDocumentSlot) * step, size);
  if (!room.contains(place)) {
    nextDocumentSlot = 0;
    place.moveTopLeft(room.topLeft());
  }
  ++nextDocumentSlot;
  return place;
}

}  // namespace shell
