// Reads the Windows clipboard as a Windows program pastes a picture: its CF_DIB block, written
// behind a 14-byte file header as a .bmp file. Lists the clipboard's formats on standard output.
//
//   e2e_clipboard_dib OUT.bmp   0 when the clipboard held CF_DIB (written to OUT.bmp), 1 otherwise
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

void Put32(std::vector<uint8_t>& out, std::size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: e2e_clipboard_dib OUT.bmp\n", stderr);
    return 2;
  }
  if (OpenClipboard(nullptr) == 0) {
    std::fputs("the clipboard cannot be opened\n", stderr);
    return 1;
  }
  for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format)) {
    char name[256] = {};
    if (GetClipboardFormatNameA(format, name, sizeof name) > 0)
      std::printf("format %u %s\n", format, name);
    else
      std::printf("format %u\n", format);
  }
  std::vector<uint8_t> bmp;
  if (HANDLE data = GetClipboardData(CF_DIB)) {
    const SIZE_T size = GlobalSize(data);
    if (const void* bytes = GlobalLock(data)) {
      bmp.assign(14, 0);
      bmp.insert(bmp.end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  if (bmp.size() < 14 + 40) {
    std::fputs("the clipboard holds no CF_DIB\n", stderr);
    return 1;
  }
  // The pixels follow the 40-byte header directly (a 32-bit block has no colour table).
  bmp[0] = 'B';
  bmp[1] = 'M';
  Put32(bmp, 2, static_cast<uint32_t>(bmp.size()));
  Put32(bmp, 10, 14 + 40);
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) return 1;
  const bool written = std::fwrite(bmp.data(), 1, bmp.size(), out) == bmp.size();
  return std::fclose(out) == 0 && written ? 0 : 1;
}
