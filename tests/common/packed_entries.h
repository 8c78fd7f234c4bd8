// Packed variables for tests: integer entries, a tag byte 1 and a little-endian value.
#pragma once
#include <cstdint>
#include <vector>

// n entries holding base, base + 1, ...
inline std::vector<uint8_t> IntegerEntries(int n, int base = 0) {
  std::vector<uint8_t> packed;
  for (int i = 0; i < n; ++i) {
    uint32_t v = uint32_t(base + i);
    packed.insert(packed.end(), {1, uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
  }
  return packed;
}
