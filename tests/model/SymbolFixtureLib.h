#pragma once
// The shared object of the symbol tests' target, and the picture both sides agree on.

#include <cstdint>

#define FIXTURE_EXPORT __attribute__((visibility("default")))

inline constexpr uint32_t kFixtureWidth = 37;
inline constexpr uint32_t kFixtureHeight = 23;
constexpr uint8_t FixturePixelByte(uint32_t i) {
  return static_cast<uint8_t>(i * 7 + i / 251);
}

extern "C" FIXTURE_EXPORT uint32_t fixture_lib_touch();
