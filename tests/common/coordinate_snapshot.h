// The snapshot the stand-in engine paints: a 640 x 480 24-bit bitmap file image whose
// pixel (x, y) of the screen holds blue x & 255, green y & 255 and red
// (x >> 8) | ((y >> 8) << 2), the bottom row stored first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

inline void CoordinatePixel(int x, int y, uint8_t *p) {
  p[0] = uint8_t(x & 255);
  p[1] = uint8_t(y & 255);
  p[2] = uint8_t((x >> 8) | ((y >> 8) << 2));
}

inline std::vector<uint8_t> CoordinateSnapshot() {
  std::vector<uint8_t> s(54 + 1920 * 480);
  for (size_t i = 0; i < 54; ++i) s[i] = uint8_t(0xA0 + i);
  for (int row = 0; row < 480; ++row)
    for (int x = 0; x < 640; ++x) CoordinatePixel(x, 479 - row, &s[54 + size_t(row) * 1920 + size_t(x) * 3]);
  return s;
}

// The thumbnail file expected of that snapshot: its header with width 160 and height
// 100, then for file row t the screen line 479 - (83 + 4t), every fourth pixel.
inline std::vector<uint8_t> ExpectedThumbnail(const std::vector<uint8_t> &snapshot) {
  std::vector<uint8_t> out(snapshot.begin(), snapshot.begin() + 54);
  out[18] = 160, out[19] = out[20] = out[21] = 0;
  out[22] = 100, out[23] = out[24] = out[25] = 0;
  for (int t = 0; t < 100; ++t)
    for (int c = 0; c < 160; ++c) {
      uint8_t p[3];
      CoordinatePixel(4 * c, 479 - (83 + 4 * t), p);
      out.insert(out.end(), p, p + 3);
    }
  return out;
}
