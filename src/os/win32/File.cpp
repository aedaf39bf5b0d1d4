// Windows file reading: opened read-only with every share mode (the data's writer keeps
// writing), read at 64-bit positions through the OVERLAPPED offsets of a synchronous handle.
#include "os/File.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "os/win32/WideText.h"

namespace os {

namespace {

Error OpenError(DWORD reason) {
  switch (reason) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
      return Error::FileMissing;
    default:
      return Error::FileUnreadable;  // rights, a directory, a file locked by its writer
  }
}

constexpr std::size_t kChunk = std::size_t{1} << 30;  // ReadFile counts in 32 bits

}  // namespace

FileReadResult ReadFileAt(const char* path, uint64_t position, void* dest, std::size_t size) {
  FileReadResult result;
  const std::optional<std::wstring> wide = Utf8ToWide(path);
  if (!wide || wide->empty()) {
    result.error = Error::FileMissing;
    return result;
  }
  HANDLE file = CreateFileW(OpenablePath(*wide).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    result.error = OpenError(GetLastError());
    return result;
  }
  // Only files on disk: a pipe or a console would make the read wait for a writer.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    result.error = Error::FileUnreadable;
    return result;
  }
  result.opened = true;
  auto* out = static_cast<unsigned char*>(dest);
  while (result.bytesRead < size) {
    const uint64_t at = position + result.bytesRead;
    if (position > static_cast<uint64_t>(INT64_MAX) || at > static_cast<uint64_t>(INT64_MAX) ||
        at < position) {
      result.error = Error::EndOfData;  // no file reaches that far
      break;
    }
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    const DWORD want = static_cast<DWORD>(std::min(size - result.bytesRead, kChunk));
    DWORD got = 0;
    if (!ReadFile(file, out + result.bytesRead, want, &got, &where)) {
      const DWORD reason = GetLastError();
      result.error = reason == ERROR_HANDLE_EOF ? Error::EndOfData : Error::FileUnreadable;
      break;
    }
    if (got == 0) {
      result.error = Error::EndOfData;
      break;
    }
    result.bytesRead += got;
  }
  CloseHandle(file);
  return result;
}

}  // namespace os

namespace os {

std::optional<uint64_t> RegularFileSize(const char* path) {
  const std::optional<std::wstring> wide = Utf8ToWide(path);
  if (!wide || wide->empty()) return std::nullopt;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(wide->c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) return std::nullopt;
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace os
