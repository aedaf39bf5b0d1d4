#include "view/TextColumns.h"

namespace view {

namespace {
// Everything runs on the user-interface thread, so a plain variable serves.
TextColumns g_textColumns;
}  // namespace

TextColumns CurrentTextColumns() {
  return g_textColumns;
}

void SetCurrentTextColumns(TextColumns columns) {
  g_textColumns = columns;
}

}  // namespace view
