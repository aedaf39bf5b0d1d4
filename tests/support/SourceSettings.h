/*
 * Each builder returns a new setting with only its own target's fields filled in; numeric
 * addresses become text through Hex, then Widen.
 */
#pragma once
// Source records for tests, built as the panel would build them.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "model/Settings.h"

namespace support {

// Copies byte by byte without decoding UTF-8, so pass ASCII only.
inline std::u16string Widen(const std::string& s) {
  return std::u16string(s.begin(), s.end());
}

// Lowercase digits without a 0x prefix: 4096 gives "1000".
inline std::u16string Hex(uint64_t v) {
  char text[32];
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(v));
  return Widen(text);
}

inline std::shared_ptr<model::ProcessSetting> ById(uint32_t id, uint64_t address) {
  auto s = std::make_shared<model::ProcessSetting>();
  // Kind 1 goes with processId, kind 0 in ByName with processName.
  s->targetKind = 1;
  s->processId = id;
  s->addressBase.Assign(Hex(address));
  return s;
}

inline std::shared_ptr<model::ProcessSetting> ByName(const std::string& name, uint64_t address) {
  auto s = std::make_shared<model::ProcessSetting>();
  s->targetKind = 0;
  s->processName.Assign(Widen(name));
  s->addressBase.Assign(Hex(address));
  return s;
}

inline std::shared_ptr<model::FileSetting> File(const std::string& path, uint64_t position = 0) {
  auto s = std::make_shared<model::FileSetting>();
  s->path.Assign(Widen(path));
  // The default position is still assigned, as the text "0".
  s->addressBase.Assign(Hex(position));
  return s;
}

}  // namespace support
