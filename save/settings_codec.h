// The settings values, their repairs and the sound-status word (no Windows header).
#pragma once
#include <cstddef>
#include <cstdint>

enum { SettingsCount = 4, SettingsFileSize = 16 };

// The value stored for entry index in a settings file of size bytes: -1 when the file
// ends before the whole 4-byte value.
int32_t SettingFromBytes(const unsigned char *data, size_t size, int index);

// The 16 bytes of a settings file: four little-endian 32-bit values.
void EncodeSettings(const int32_t values[SettingsCount], unsigned char out[SettingsFileSize]);

struct RepairedSettings {
  int32_t screenMode, bgm, voice, bytesPerPixel;
  uint32_t soundStatus;
};

// Replaces every value that is not allowed by its default and derives the sound status.
RepairedSettings RepairSettings(int32_t screenMode, int32_t bgm, int32_t voice, int32_t bytesPerPixel);
