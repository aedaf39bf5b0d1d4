#pragma once

namespace view {

// The columns every view draws beside its hex grid: the address of each row at the left, the
// row's bytes as characters at the right. Process-wide; the main frame sets them from its View
// menu and every view reads them when it lays out and paints its grid. Both are off until set.
struct TextColumns {
  bool address = false;
  bool characters = false;
  bool operator==(const TextColumns&) const = default;
};

TextColumns CurrentTextColumns();
void SetCurrentTextColumns(TextColumns columns);

}  // namespace view
