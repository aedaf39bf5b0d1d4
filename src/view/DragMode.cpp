#include "view/DragMode.h"

namespace view {

namespace {
// Read by every view when a left-button drag starts; written by the main frame's toolbar.
// Everything runs on the user-interface thread, so a plain variable serves.
DragMode g_dragMode = DragMode::Pan;
}  // namespace

DragMode CurrentDragMode() { return g_dragMode; }

void SetCurrentDragMode(DragMode mode) {
  g_dragMode = (mode == DragMode::ZoomRectangle) ? DragMode::ZoomRectangle : DragMode::Pan;
}

}  // namespace view
