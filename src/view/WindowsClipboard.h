#pragma once
// The Windows clipboard's own bitmap format: a copied image goes on it as CF_DIB, the 32-bit
// clipboard block itself (alpha included), which Windows programs paste and from which the
// system makes CF_DIBV5 and CF_BITMAP for those that ask for them.

#include <cstdint>
#include <vector>

namespace view {

// Replaces what the clipboard holds with the block (gl::MakeClipboardDib) as CF_DIB. False when
// the clipboard cannot be opened or the copy made; then the clipboard is left as it was where it
// could not be opened. Does nothing but return false outside Windows.
bool SetWindowsClipboardDib(const std::vector<uint8_t>& block);

}  // namespace view
