#pragma once
// What File > "Save Image As..." writes from a view: the decoded 2D image at its own size (one
// file pixel per image pixel, the fourth byte kept as alpha), the whole hex grid with its columns
// (up to kImageGridRows rows), or the 1D picture as the view shows it.

#include <QByteArray>
#include <QString>

namespace view {
class CDataView;
}  // namespace view

namespace shell {

// The most rows of a hex grid that one picture holds.
inline constexpr int kImageGridRows = 65536;

// PNG file bytes of the view's picture; empty, with the reason in plain words, when there is
// nothing to save or it cannot be encoded. note, when given, says what the picture leaves out
// (" (the first 65536 of 70000 rows)"), else it is empty.
QByteArray ViewImagePng(view::CDataView& view, QString& why, QString* note = nullptr);

}  // namespace shell
