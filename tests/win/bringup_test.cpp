/*
 * Brings up the main window against the fake engine in a fresh test save folder, with or without a
 * stored KIRELO.ID, and then checks the settings file. When the engine fails, a BoxAnswerer waits
 * for the error box and reads the file at the moment it finds the box. The file must therefore
 * already hold the repaired values before the player sees the message. No .tmp file may remain in
 * any case.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <vector>

#include "tests/win/box_answerer.h"
#include "tests/win/fake_engine.h"
#include "tests/win/main_window_under_test.h"
#include "tests/win/test_folder.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Four little-endian bytes per value, the layout of the settings file.
Bytes Settings(std::vector<int> values) {
  Bytes out;
  for (int v : values)
    for (int b = 0; b < 4; ++b) out.push_back((unsigned char)(unsigned(v) >> (8 * b)));
  return out;
}

}  // namespace

// The window's creation writes the repaired settings back: once the script has started,
// or, when the engine fails to initialise, before the player is told.
TEST(BringUp, TheRepairedSettingsAreWrittenBack) {
  const Bytes defaults = Settings({40030, 40010, 40020, 16});
  const struct {
    const char *what;
    bool exists;
    Bytes stored;
    bool engineStarts;
    Bytes written;
  } cases[] = {
      {"no file", false, {}, true, defaults},
      {"a value repaired", true, Settings({40030, 12345, 40021, 24}), true, Settings({40030, 40010, 40021, 16})},
      {"no file, the engine fails", false, {}, false, defaults},
      {"a value repaired, the engine fails", true, Settings({40030, 40011, 7, 32}), false,
       Settings({40030, 40011, 40020, 32})},
  };
  // Values in range are kept (40021, 40011, 32), and the others (12345, 24, 7) become their
  // defaults.
  for (const auto &c : cases) {
    fake::Install();
    TestSaveFolder folder("bringup");
    if (c.exists) folder.Write("KIRELO.ID", c.stored);
    Bytes atTheBox;
    std::unique_ptr<BoxAnswerer> answer;
    // The answerer must already be looking when CreateMainWindow runs, since the box may appear
    // before that call returns.
    if (!c.engineStarts)
      answer.reset(new BoxAnswerer(L"エラー", IDOK, [&] { atTheBox = folder.Read("KIRELO.ID"); }));
    HWND window = CreateMainWindow(c.engineStarts);
    EXPECT_EQ(window != nullptr, c.engineStarts) << c.what;
    if (answer) {
      answer->Join();
      EXPECT_TRUE(answer->found) << c.what;
      EXPECT_EQ(atTheBox, c.written) << c.what;
    }
    EXPECT_EQ(folder.Read("KIRELO.ID"), c.written) << c.what;
    EXPECT_FALSE(folder.Exists("KIRELO.ID.tmp")) << c.what;
    DestroyMainWindow(window);
  }
}
