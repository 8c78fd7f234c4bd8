/*
 * Tests loading, repairing and rewriting the settings file KIRELO.ID through ApplySettings,
 * ReadSetting and WriteSetting. Each test works in its own TestSaveFolder and checks the globals
 * ApplySettings fills as well as the bytes left on disk. ReplaceFault hooks the replacement of
 * KIRELO.ID, either to count how often it is replaced or to make one step of it fail. Its static
 * Hits count is what shows whether a write happened at all.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "save/file_io.h"
#include "tests/win/faults.h"
#include "save/settings.h"
#include "tests/win/test_folder.h"

namespace {

// Packs each value as four little-endian bytes, then pads with 0xAB or cuts to size. For example,
// File({40031, 40011}, 8) fits exactly, while four values at size 17 gain one 0xAB byte.
std::vector<unsigned char> File(std::vector<int> values, size_t size) {
  std::vector<unsigned char> out;
  for (int v : values)
    for (int b = 0; b < 4; ++b) out.push_back((unsigned char)(unsigned(v) >> (8 * b)));
  out.resize(size, 0xAB);
  return out;
}

}  // namespace

// The repaired settings are written back; a file that holds exactly them already is
// left as it is (replaced: whether the file was replaced), and in every case nothing
// of an unfinished write stays beside it.
TEST(Settings, ApplySettingsRepairsAndRewrites) {
  // One row per stored file: the values ApplySettings must end with, and whether the file had to
  // be replaced.
  const struct {
    const char *what;
    bool exists;
    std::vector<unsigned char> stored;
    bool leftover;  // KIRELO.ID.tmp, half written by a process that ended
    int screenMode, bgm, voice, bytesPerPixel;
    DWORD soundStatus;
    bool replaced;
  } cases[] = {
      {"no file", false, {}, false, 40030, 40010, 40020, 16, 0x10000007, true},
      {"all chosen", true, File({40031, 40011, 40022, 32}, 16), false, 40031, 40011, 40022, 32, 2, false},
      {"the defaults", true, File({40030, 40010, 40020, 16}, 16), false, 40030, 40010, 40020, 16, 0x10000007, false},
      {"the defaults, a write's leftover beside", true, File({40030, 40010, 40020, 16}, 16), true, 40030, 40010,
       40020, 16, 0x10000007, false},
      {"two repaired", true, File({40030, 12345, 40021, 24}, 16), false, 40030, 40010, 40021, 16, 0x10000003, true},
      {"two repaired, a write's leftover beside", true, File({40030, 12345, 40021, 24}, 16), true, 40030, 40010,
       40021, 16, 0x10000003, true},
      {"8 bytes", true, File({40031, 40011}, 8), false, 40031, 40011, 40020, 16, 0x00000006, true},
      {"empty", true, {}, false, 40030, 40010, 40020, 16, 0x10000007, true},
      {"20 bytes", true, File({40031, 40010, 40022, 32, 7}, 20), false, 40031, 40010, 40022, 32, 0x10000003, true},
      {"17 bytes", true, File({40031, 40010, 40022, 32}, 17), false, 40031, 40010, 40022, 32, 0x10000003, true},
  };
  // A fresh folder per case, so no file or leftover from the previous case is seen.
  for (const auto &c : cases) {
    TestSaveFolder folder("settings");
    if (c.exists) folder.Write("KIRELO.ID", c.stored);
    if (c.leftover) folder.Write("KIRELO.ID.tmp", {0x5E, 0x9C});
    {
      // The inner block ends the counter's scope, so Hits counts only this ApplySettings call.
      ReplaceFault counted("KIRELO.ID", ReplaceStep::Replaced);  // counts, fails nothing
      ApplySettings();
      EXPECT_EQ(ReplaceFault::Hits(), c.replaced ? 1 : 0) << c.what;
    }
    EXPECT_EQ(ScreenMode, c.screenMode) << c.what;
    EXPECT_EQ(BGM, c.bgm) << c.what;
    EXPECT_EQ(Voice, c.voice) << c.what;
    EXPECT_EQ(BytesPerPixel, c.bytesPerPixel) << c.what;
    EXPECT_EQ(SoundStatus, c.soundStatus) << c.what;
    // Whether rewritten or left alone, the file must end up holding exactly the repaired values in
    // 16 bytes.
    EXPECT_EQ(folder.Read("KIRELO.ID"), File({c.screenMode, c.bgm, c.voice, c.bytesPerPixel}, 16)) << c.what;
    EXPECT_FALSE(folder.Exists("KIRELO.ID.tmp")) << c.what;
  }
}

TEST(Settings, ReadAndWriteByKey) {
  TestSaveFolder folder("settings-keys");
  EXPECT_EQ(ReadSetting("ScreenMode"), -1);  // no file
  ApplySettings();
  EXPECT_EQ(ReadSetting("Voice"), 40020);
  EXPECT_EQ(ReadSetting("voice"), -1);  // keys are case-sensitive
  EXPECT_EQ(ReadSetting("Volume"), -1);
  WriteSetting("Voice", 40022);
  WriteSetting("Volume", 5);  // no such key: the file is rewritten unchanged
  EXPECT_EQ(ReadSetting("Voice"), 40022);
  // Only Voice differs from the values the "no file" case expects, so the unknown key changed
  // nothing.
  EXPECT_EQ(folder.Read("KIRELO.ID"), File({40030, 40010, 40022, 16}, 16));
}

TEST(Settings, FailedWriteLeavesTheOldFile) {
  TestSaveFolder folder("settings-crash");
  ApplySettings();
  std::vector<unsigned char> before = folder.Read("KIRELO.ID");
  // Each iteration makes one step of the replacement fail, and the fault is gone at the end of the
  // iteration.
  for (const StepCase &c : OnePartSteps) {
    ReplaceFault fault("KIRELO.ID", c.step, c.part);
    WriteSetting("BGM", 40011);
    EXPECT_EQ(ReplaceFault::Hits(), 1) << c.what;
    EXPECT_EQ(folder.Read("KIRELO.ID"), before) << c.what;
    EXPECT_FALSE(folder.Exists("KIRELO.ID.tmp")) << c.what;
  }
  // With no fault left, the same write now succeeds, so the failed attempts left nothing behind
  // that blocks it.
  WriteSetting("BGM", 40011);
  EXPECT_EQ(ReadSetting("BGM"), 40011);
}
