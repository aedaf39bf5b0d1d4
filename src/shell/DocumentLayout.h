#pragma once
// Where the document windows go inside the document area: the grid of documents opened together,
// the strips of the Tile command, the cascade, and the place of a new document window.

#include <QList>
#include <QRect>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace shell {

class DocumentLayout {
 public:
  // The area outlives this object (both belong to the frame).
  explicit DocumentLayout(QMdiArea* area) : area(area) {}

  // The windows in a grid of about as many columns as rows, row by row in the order given.
  void ArrangeAsGrid(const QList<QMdiSubWindow*>& windows) const;
  // The shown windows one above the other across the whole width; more than three as a grid.
  void TileOneAboveTheOther() const;
  // The shown windows cascaded from the top left, the active one in front and active.
  void Cascade() const;
  // Where a new document window goes: the next step of a cascade inside the document area.
  QRect NewDocumentPlace(const QWidget* window);

 private:
  // The offset between two windows of a cascade: a title bar's height, at least 8 pixels.
  static int CascadeStep(const QWidget* window);

  QMdiArea* area;
  int nextDocumentSlot = 0;  // cascade step of the next new document window
};

}  // namespace shell
