// Files are the same when their volume serial numbers and file indexes agree.
#include "os/FileIdentity.h"

#include <windows.h>

#include <optional>

#include "os/win32/WideText.h"

namespace os {
namespace {

std::optional<BY_HANDLE_FILE_INFORMATION> Identity(const std::string& path) {
  const std::optional<std::wstring> wide = Utf8ToWide(path);
  if (!wide || wide->empty()) return std::nullopt;
  // No access asked for: only the file's identity is read. Backup semantics open folders too.
  HANDLE file =
      CreateFileW(OpenablePath(*wide).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  if (!ok) return std::nullopt;
  return info;
}

}  // namespace

std::optional<FileId> FileIdOf(const std::string& path) {
  const auto info = Identity(path);
  if (!info) return std::nullopt;
  return FileId{info->dwVolumeSerialNumber,
                (static_cast<uint64_t>(info->nFileIndexHigh) << 32) | info->nFileIndexLow};
}

bool SameFile(const std::string& a, const std::string& b) {
  const auto first = FileIdOf(a);
  const auto second = FileIdOf(b);
  return first && second && *first == *second;
}

}  // namespace os
