/*
 * Tests the settings file. EncodeSettings writes four 32-bit values little-endian, so 40031
 * becomes 5F 9C 00 00. SettingFromBytes returns value i only when its four bytes lie within the
 * given size, and -1 otherwise. RepairSettings replaces out-of-range values with 40030, 40010,
 * 40020 and 16 and returns a sound status with them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "save/settings_codec.h"

TEST(Settings, ValuesFromFilesOfAnyLength) {
  const int32_t values[4] = {40031, 40011, 40022, 32};
  unsigned char file[20] = {};
  EncodeSettings(values, file);
  EXPECT_EQ(std::vector<unsigned char>(file, file + 16),
            (std::vector<unsigned char>{0x5F, 0x9C, 0, 0, 0x4B, 0x9C, 0, 0, 0x56, 0x9C, 0, 0, 32, 0, 0, 0}));
  const struct {
    size_t size;
    int32_t expected[4];
  } cases[] = {
      {20, {40031, 40011, 40022, 32}}, {16, {40031, 40011, 40022, 32}}, {15, {40031, 40011, 40022, -1}},
      {8, {40031, 40011, -1, -1}},     {3, {-1, -1, -1, -1}},           {0, {-1, -1, -1, -1}},
  };
  // A 15-byte file still holds values 0 to 2 (bytes 0 to 11) but cuts value 3; 8 bytes hold two
  // values, and 3 bytes hold none.
  for (const auto &c : cases)
    for (int i = 0; i < 4; ++i) EXPECT_EQ(SettingFromBytes(file, c.size, i), c.expected[i]) << c.size << " " << i;
  // Indexes outside 0 to 3 give -1 even when the file holds the bytes.
  EXPECT_EQ(SettingFromBytes(file, 20, 4), -1);
  EXPECT_EQ(SettingFromBytes(file, 20, -1), -1);
}

TEST(Settings, Repairs) {
  const struct {
    int32_t in[4];
    int32_t out[4];
    uint32_t soundStatus;
  } cases[] = {
      {{-1, -1, -1, -1}, {40030, 40010, 40020, 16}, 0x10000007},
      {{40031, 40011, 40022, 32}, {40031, 40011, 40022, 32}, 2},
      {{40030, 12345, 40021, 24}, {40030, 40010, 40021, 16}, 0x10000003},
      {{40010, 40030, 40011, 0}, {40030, 40010, 40020, 16}, 0x10000007},
      {{40031, 40010, 40020, 16}, {40031, 40010, 40020, 16}, 0x10000007},
  };
  // Each value is checked against its own set: 40010 and 40030 in each other's places are both
  // replaced, and neither 24 nor 0 bytes per pixel is kept.
  for (const auto &c : cases) {
    RepairedSettings r = RepairSettings(c.in[0], c.in[1], c.in[2], c.in[3]);
    EXPECT_EQ(r.screenMode, c.out[0]);
    EXPECT_EQ(r.bgm, c.out[1]);
    EXPECT_EQ(r.voice, c.out[2]);
    EXPECT_EQ(r.bytesPerPixel, c.out[3]);
    EXPECT_EQ(r.soundStatus, c.soundStatus);
  }
}
