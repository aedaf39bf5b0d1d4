#pragma once
// What File > "Save Image As..." writes from a view: the decoded 2D image at its own size (one
// file pixel per image pixel, the fourth byte kept as alpha), or the 1D or TEXT picture as the
// view shows it.

#include <QByteArray>
#include <QString>

namespace view {
class CDataView;
}  // namespace view

namespace shell {

// PNG file bytes of the view's picture; empty, with the reason in plain words, when there is
// nothing to save or it cannot be encoded.
QByteArray ViewImagePng(view::CDataView& view, QString& why);

}  // namespace shell
