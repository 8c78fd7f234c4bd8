/*
 * Reads, writes and repairs the four little-endian 32-bit settings values.
 */
#include "save/settings_codec.h"

int32_t SettingFromBytes(const unsigned char *data, size_t size, int index) {
  // Entry index occupies bytes 4 * index to 4 * index + 3, so index 3 needs a size of at least 16.
  if (index < 0 || index >= SettingsCount || size < size_t(index) * 4 + 4) return -1;
  const unsigned char *p = data + index * 4;
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void EncodeSettings(const int32_t values[SettingsCount], unsigned char out[SettingsFileSize]) {
  for (int i = 0; i < SettingsCount; ++i) {
    uint32_t v = uint32_t(values[i]);
    for (int b = 0; b < 4; ++b) out[i * 4 + b] = (unsigned char)(v >> (8 * b));
  }
}

RepairedSettings RepairSettings(int32_t screenMode, int32_t bgm, int32_t voice, int32_t bytesPerPixel) {
  RepairedSettings r;
  r.screenMode = screenMode == 40031 ? 40031 : 40030;
  // 2 is always present; BGM 40010 and voice 40020 together give 2 | 0x10000001 | 4 = 0x10000007.
  r.soundStatus = 2;
  r.bgm = bgm == 40011 ? 40011 : 40010;
  if (r.bgm == 40010) r.soundStatus |= 0x10000001u;
  r.voice = (voice == 40021 || voice == 40022) ? voice : 40020;
  if (r.voice == 40020) r.soundStatus |= 4u;
  r.bytesPerPixel = (bytesPerPixel == 16 || bytesPerPixel == 32) ? bytesPerPixel : 16;
  return r;
}
