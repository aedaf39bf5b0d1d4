#pragma once

namespace view {

// What a left-button drag in any view does. Process-wide; the main frame sets it from its two
// toolbar commands and every view reads it when a drag starts.

enum class DragMode : int { Pan = 0, ZoomRectangle = 1 };

DragMode CurrentDragMode();
void SetCurrentDragMode(DragMode mode);

}  // namespace view
