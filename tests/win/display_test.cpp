#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/host_state.h"
#include "app/main_window.h"
#include "res/resource.h"
#include "display/display.h"
#include "display/window_frame.h"
#include "save/settings.h"
#include "tests/win/fake_engine.h"
#include "tests/win/main_window_under_test.h"
#include "tests/win/test_folder.h"

namespace {

// A display of the test's own: its list of modes, what the system answers, the pointer.
struct FakeMode {
  DWORD width, height, bits, rate;
  LONG test;  // what a CDS_TEST of it answers
};
std::vector<FakeMode> modes;
int desktopBits = 32, desktopRate = 60;
LONG applyAnswer = DISP_CHANGE_SUCCESSFUL, registryTestAnswer = DISP_CHANGE_SUCCESSFUL;
std::vector<std::string> displayCalls;
int pointerY;
HWND watched;         // the window whose style a change of mode records
LONG styleAtChange;   // its style when the mode was applied

BOOL WINAPI FakeEnumerate(LPCSTR, DWORD index, DEVMODEA *mode) {
  if (index >= modes.size()) return FALSE;
  mode->dmPelsWidth = modes[index].width;
  mode->dmPelsHeight = modes[index].height;
  mode->dmBitsPerPel = modes[index].bits;
  mode->dmDisplayFrequency = modes[index].rate;
  mode->dmDriverExtra = WORD(index);  // which mode the host hands back
  return TRUE;
}

LONG WINAPI FakeChange(DEVMODEA *mode, DWORD flags) {
  std::string which = mode ? "mode " + std::to_string(mode->dmDriverExtra) : std::string("registry");
  if (flags == CDS_TEST) {
    displayCalls.push_back("test " + which);
    return mode ? modes[mode->dmDriverExtra].test : registryTestAnswer;
  }
  displayCalls.push_back("apply " + which + " flags " + std::to_string(flags));
  if (watched) styleAtChange = GetWindowLongW(watched, GWL_STYLE) & ~(WS_VISIBLE | WS_CLIPSIBLINGS);
  return applyAnswer;
}

void FakeDesktop(int &bits, int &rate) {
  bits = desktopBits;
  rate = desktopRate;
}

int FakeCursorY() { return pointerY; }

// The pause is recorded with what the engine had heard by then.
std::vector<std::string> engineCallsAtPause;
void WINAPI FakePause(DWORD milliseconds) {
  displayCalls.push_back("pause " + std::to_string(milliseconds));
  engineCallsAtPause = fake::calls;
}

// Metrics as the system has them, but a menu bar lower than the caption, so that the
// bar's place in full screen differs from the window's place without it.
int WINAPI FakeMetric(int index) {
  if (index == SM_CYMENU) return 20;
  if (index == SM_CYCAPTION) return 26;
  return GetSystemMetrics(index);
}

class DisplayModes : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = Display;
    Display = {FakeEnumerate, FakeChange, FakeDesktop, FakeCursorY, FakeMetric, FakePause};
    watched = nullptr;
    modes.clear();
    displayCalls.clear();
    desktopBits = 32, desktopRate = 60;
    applyAnswer = registryTestAnswer = DISP_CHANGE_SUCCESSFUL;
    fake::Install();
    ApplySettings();
    EngineWindow = nullptr;
  }
  void TearDown() override { Display = saved; }

  DisplaySystem saved;
  TestSaveFolder folder{"display"};
  fake::MainWindowStandIn main;
};

const LONG OK = DISP_CHANGE_SUCCESSFUL, BAD = DISP_CHANGE_BADMODE;

// Settings files: 40030 or 40031, then 40010, 40020, 16.
const std::vector<unsigned char> WindowModeSettings = {0x5E, 0x9C, 0, 0, 0x4A, 0x9C, 0, 0, 0x54, 0x9C, 0, 0, 16, 0, 0, 0};
const std::vector<unsigned char> FullScreenSettings = {0x5F, 0x9C, 0, 0, 0x4A, 0x9C, 0, 0, 0x54, 0x9C, 0, 0, 16, 0, 0, 0};

struct Placement {
  LONG style;
  bool topmost, menu;
  RECT rect;
  bool operator==(const Placement &o) const {
    return style == o.style && topmost == o.topmost && menu == o.menu && EqualRect(&rect, &o.rect);
  }
};

std::ostream &operator<<(std::ostream &out, const Placement &p) {
  return out << std::hex << "style 0x" << p.style << std::dec << " topmost " << p.topmost << " menu " << p.menu
             << " rect " << p.rect.left << "," << p.rect.top << "," << p.rect.right << "," << p.rect.bottom;
}

Placement PlacementOf(HWND window) {
  Placement p;
  p.style = GetWindowLongW(window, GWL_STYLE) & ~(WS_VISIBLE | WS_CLIPSIBLINGS);
  p.topmost = (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  p.menu = GetMenu(window) != nullptr;
  GetWindowRect(window, &p.rect);
  return p;
}

// The framed window of window mode, centred.
Placement Framed() {
  int width = FrameWidth(640), height = FrameHeight(480);
  int x = (GetSystemMetrics(SM_CXFULLSCREEN) - width) / 2, y = (GetSystemMetrics(SM_CYFULLSCREEN) - height) / 2;
  return {0x00CB0000, false, true, {x, y, x + width, y + height}};
}

Placement FullScreen(bool bar) {
  int top = bar ? 20 - 26 : 0;
  return {LONG(WS_POPUP), true, bar, {0, top, 640, top + 480}};
}

}  // namespace

TEST_F(DisplayModes, SearchKeepsTheDesktopsDepthAndRate) {
  const struct {
    const char *what;
    std::vector<FakeMode> modes;
    LONG apply;
    int result;
    std::vector<std::string> calls;
  } cases[] = {
      {"only the first qualifying mode is tried",
       {{640, 480, 16, 60, OK}, {640, 480, 32, 60, OK}, {640, 480, 32, 60, OK}}, OK, 1,
       {"test mode 1", "apply mode 1 flags 4"}},
      {"other rates and sizes pass by",
       {{640, 480, 32, 75, OK}, {800, 600, 32, 60, OK}, {640, 400, 32, 60, OK}, {640, 480, 32, 60, OK}}, OK, 1,
       {"test mode 3", "apply mode 3 flags 4"}},
      {"a mode the system refuses to test is passed over",
       {{640, 480, 32, 60, BAD}, {640, 480, 32, 60, OK}}, OK, 1,
       {"test mode 0", "test mode 1", "apply mode 1 flags 4"}},
      {"a refused change ends the search", {{640, 480, 32, 60, OK}, {640, 480, 32, 60, OK}}, BAD, 0,
       {"test mode 0", "apply mode 0 flags 4"}},
      {"no mode at the desktop's depth", {{640, 480, 16, 60, OK}, {640, 480, 8, 60, OK}}, OK, 0, {}},
  };
  for (const auto &c : cases) {
    modes = c.modes;
    applyAnswer = c.apply;
    displayCalls.clear();
    EXPECT_EQ(SetDisplayMode(640, 480, CDS_FULLSCREEN), c.result) << c.what;
    EXPECT_EQ(displayCalls, c.calls) << c.what;
  }
}

TEST_F(DisplayModes, RestoreOnlyWhatTheSystemAccepts) {
  RestoreDesktopMode();
  EXPECT_EQ(displayCalls, (std::vector<std::string>{"test registry", "apply registry flags 0"}));
  displayCalls.clear();
  registryTestAnswer = BAD;
  RestoreDesktopMode();
  EXPECT_EQ(displayCalls, std::vector<std::string>{"test registry"});
}

TEST_F(DisplayModes, FailedEntryEndsInWindowMode) {
  // From the menu: no 640 x 480 mode at this depth.
  modes = {{640, 480, 16, 60, OK}};
  ASSERT_EQ(ScreenMode, 40030);
  EXPECT_EQ(HandleCommand(main.window, 40031, 0), 0);
  EXPECT_EQ(PlacementOf(main.window), Framed());
  EXPECT_EQ(MenuBarShown, 1);
  EXPECT_EQ(ScreenMode, 40030);
  EXPECT_EQ(GetMenuState(MainMenu, 40031, MF_BYCOMMAND), UINT(MF_UNCHECKED));
  EXPECT_EQ(folder.Read("KIRELO.ID"), WindowModeSettings);
  EXPECT_TRUE(fake::calls.empty()) << "the engine was told of a full screen that never was";
  // The change refused: the same.
  modes = {{640, 480, 32, 60, OK}};
  applyAnswer = BAD;
  EXPECT_FALSE(SwitchScreenMode(40031, main.window));
  EXPECT_EQ(PlacementOf(main.window), Framed());
  EXPECT_TRUE(fake::calls.empty());
}

TEST_F(DisplayModes, EnterAndFullScreenBar) {
  modes = {{640, 480, 32, 60, OK}};
  LastCursorY = 0;
  watched = main.window;
  HandleCommand(main.window, 40031, 0);
  EXPECT_EQ(styleAtChange, LONG(WS_POPUP)) << "the window became a pop-up before the display changed";
  // The display settles for a second after the change, before the engine hears of it.
  EXPECT_EQ(displayCalls, (std::vector<std::string>{"test mode 0", "apply mode 0 flags 4", "pause 1000"}));
  EXPECT_EQ(engineCallsAtPause, std::vector<std::string>{});
  EXPECT_EQ(ScreenMode, 40031);
  EXPECT_EQ(PlacementOf(main.window), FullScreen(false));
  EXPECT_EQ(MenuBarShown, 0);
  EXPECT_EQ(fake::calls, std::vector<std::string>{"ARU_ChangeDisplayStatus 0x2000"});
  EXPECT_EQ(GetMenuState(MainMenu, 40031, MF_BYCOMMAND), UINT(MF_CHECKED));
  EXPECT_EQ(folder.Read("KIRELO.ID"), FullScreenSettings);

  enum Input { Pointer, Alt };
  const struct {
    Input input;
    int y;  // the pointer's row
    bool bar;
  } steps[] = {
      {Pointer, 0, false},    // the row last seen (0 at start): nothing
      {Pointer, 200, false},  // hidden stays hidden
      {Pointer, 0, true},     // the top row reveals
      {Pointer, 0, true},     // the same row: nothing
      {Pointer, 1, false},    // another row hides
      {Alt, 1, true},     {Pointer, 1, true},  // Alt reveals; the row it saw is no move
      {Alt, 1, false},    {Alt, 40, true},     {Pointer, 40, true}, {Pointer, 41, false},
  };
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    pointerY = steps[i].y;
    if (steps[i].input == Pointer)
      OnFullScreenPointer(main.window);
    else
      OnFullScreenAltKey(main.window);
    EXPECT_EQ(MenuBarShown, steps[i].bar ? 1 : 0) << "step " << i;
    EXPECT_EQ(PlacementOf(main.window), FullScreen(steps[i].bar)) << "step " << i;
  }

  // Leaving while the display cannot go back: the window is finished as after a
  // display change, and the engine hears of it.
  registryTestAnswer = BAD;
  fake::calls.clear();
  HandleCommand(main.window, 40031, 0);
  EXPECT_EQ(ScreenMode, 40030);
  EXPECT_EQ(PlacementOf(main.window), Framed());
  EXPECT_EQ(MenuBarShown, 1);
  EXPECT_EQ(fake::calls, std::vector<std::string>{"ARU_ChangeDisplayStatus 0x1000"});
  EXPECT_EQ(folder.Read("KIRELO.ID"), WindowModeSettings);
  // In window mode the full-screen bar does nothing.
  ShowFullScreenMenu(0, main.window);
  ShowFullScreenMenu(1, main.window);
  EXPECT_EQ(PlacementOf(main.window), Framed());
  EXPECT_EQ(MenuBarShown, 1);
}

TEST_F(DisplayModes, DisplayChangeInWindowModeReattachesAndRecentres) {
  SetMenu(main.window, nullptr);
  MenuBarShown = 0;
  MenuPos0Enabled = 0;
  SetWindowPos(main.window, HWND_TOPMOST, 5, 5, 100, 100, SWP_SHOWWINDOW);
  OnDisplayChange(main.window);
  EXPECT_EQ(PlacementOf(main.window), Framed());
  EXPECT_EQ(MenuBarShown, 1);
  EXPECT_EQ(fake::LoadMenuEntryState(0), fake::EntryGreyed);  // the enabling rule applied
  EXPECT_EQ(fake::LoadMenuEntryState(1), fake::EntryEnabled);
  EXPECT_EQ(fake::calls, std::vector<std::string>{"ARU_ChangeDisplayStatus 0x1000"});
  MenuPos0Enabled = 1;
}

TEST_F(DisplayModes, StoredFullScreenThatCannotBeEnteredStartsInWindowMode) {
  folder.Write("KIRELO.ID", FullScreenSettings);
  modes = {{640, 480, 16, 60, OK}};  // none at the desktop's depth
  fake::calls.clear();
  HWND window = CreateMainWindow();
  ASSERT_TRUE(window);
  EXPECT_EQ(PlacementOf(window), Framed());
  EXPECT_EQ(ScreenMode, 40030);
  EXPECT_EQ(MenuBarShown, 1);
  EXPECT_EQ(GetMenuState(GetMenu(window), 40031, MF_BYCOMMAND), UINT(MF_UNCHECKED));
  // The player's choice stays stored, through a change of another setting too: the
  // next start tries full screen again.
  EXPECT_EQ(folder.Read("KIRELO.ID"), FullScreenSettings);
  SendMessageW(window, WM_COMMAND, 40011, 0);
  std::vector<unsigned char> musicOn = FullScreenSettings;
  musicOn[4] = 0x4B;
  EXPECT_EQ(folder.Read("KIRELO.ID"), musicOn);
  for (const std::string &c : fake::calls) EXPECT_EQ(c.rfind("ARU_ChangeDisplayStatus", 0), std::string::npos) << c;
  // The player's own change from the menu is stored: here full screen again, which
  // fails again and so stores window mode.
  SendMessageW(window, WM_COMMAND, 40031, 0);
  EXPECT_EQ(ScreenMode, 40030);
  musicOn[0] = 0x5E;
  EXPECT_EQ(folder.Read("KIRELO.ID"), musicOn);
  DestroyMainWindow(window);
}

TEST_F(DisplayModes, PointerAndAltReachTheBarOnlyInFullScreen) {
  folder.Write("KIRELO.ID", FullScreenSettings);
  modes = {{640, 480, 32, 60, OK}};
  LastCursorY = 0;
  HWND window = CreateMainWindow();
  ASSERT_TRUE(window);
  EXPECT_EQ(PlacementOf(window), FullScreen(false));  // entered during creation
  const struct {
    UINT message;
    int y;
    bool bar;
  } steps[] = {{WM_MOUSEMOVE, 300, false}, {WM_MOUSEMOVE, 0, true},  {WM_MOUSEMOVE, 5, false},
               {WM_SYSKEYDOWN, 5, true},   {WM_SYSKEYDOWN, 5, false}};
  for (const auto &step : steps) {
    pointerY = step.y;
    SendMessageW(window, step.message, step.message == WM_SYSKEYDOWN ? VK_MENU : 0, 0);
    EXPECT_EQ(PlacementOf(window), FullScreen(step.bar)) << step.message << " at " << step.y;
  }
  SendMessageW(window, WM_COMMAND, 40031, 0);  // back to window mode
  Placement windowed = PlacementOf(window);
  EXPECT_EQ(windowed.style, 0x00CB0000);
  for (const auto &step : steps) {
    pointerY = step.y;
    SendMessageW(window, step.message, step.message == WM_SYSKEYDOWN ? VK_MENU : 0, 0);
    EXPECT_EQ(PlacementOf(window), windowed) << step.message << " at " << step.y;
  }
  DestroyMainWindow(window);
}
