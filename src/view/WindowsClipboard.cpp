#include "view/WindowsClipboard.h"

#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

namespace view {

bool SetWindowsClipboardDib(const std::vector<uint8_t>& block) {
#ifdef _WIN32
  if (block.empty()) return false;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, block.size());
  if (memory == nullptr) return false;
  void* bytes = GlobalLock(memory);
  if (bytes == nullptr) {
    GlobalFree(memory);
    return false;
  }
  std::memcpy(bytes, block.data(), block.size());
  GlobalUnlock(memory);

  // Another program may hold the clipboard for a moment: a few tries before giving up.
  bool open = false;
  for (int attempt = 0; attempt < 20 && !open; ++attempt) {
    open = OpenClipboard(nullptr) != 0;
    if (!open) Sleep(10);
  }
  if (!open) {
    GlobalFree(memory);
    return false;
  }
  bool placed = false;
  if (EmptyClipboard() != 0) placed = SetClipboardData(CF_DIB, memory) != nullptr;
  CloseClipboard();
  if (!placed) GlobalFree(memory);  // the clipboard owns it only once placed
  return placed;
#else
  (void)block;
  return false;
#endif
}

}  // namespace view
