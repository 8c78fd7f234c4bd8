#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/commands.h"
#include "app/host_state.h"
#include "save/settings.h"
#include "save/slots.h"
#include "tests/win/box_answerer.h"
#include "tests/win/fake_engine.h"
#include "tests/win/test_folder.h"

namespace {

// These are the calls a return to title makes once system data is saved: the stop, then archives
// from DATA9 down to DATA0 and then DATA.ARA, then the start of SYSTEM.ARU, which SetUp put in
// StartScriptName.
std::vector<std::string> RestartCalls() {
  std::vector<std::string> calls = {"ARU_StopScript"};
  for (int i = 9; i >= 0; --i) calls.push_back("ARU_RegisterArchive DATA" + std::to_string(i) + ".ARA");
  calls.push_back("ARU_RegisterArchive DATA.ARA");
  calls.push_back("ARU_StartScript SYSTEM.ARU");
  return calls;
}

// The engine calls without the system-data save that precedes every stop.
std::vector<std::string> CallsAfterSave() {
  std::vector<std::string> out;
  // rfind at position 0 matches only at the start, so every call whose text begins with that name
  // is dropped, whatever its arguments.
  for (const std::string &c : fake::calls)
    if (c.rfind("ARU_GetExternalVariables", 0) != 0) out.push_back(c);
  return out;
}

class Commands : public ::testing::Test {
 protected:
  // Install comes first so that ApplySettings and every later engine call reach the fakes.
  // settingsBefore is read after the defaults are written, so it holds the bytes that a skipped
  // command must leave. PendingSlot is 5 so that a restart's reset to -1 can be seen.
  void SetUp() override {
    fake::Install();
    strcpy(StartScriptName, "SYSTEM.ARU");
    ScriptRunning = 1;
    ApplySettings();  // no settings file yet: the defaults, written out
    settingsBefore = folder.Read("KIRELO.ID");
    PendingSlot = 5;
  }
  TestSaveFolder folder{"commands"};
  fake::MainWindowStandIn main;
  std::vector<unsigned char> settingsBefore;
};

}  // namespace

TEST_F(Commands, MusicAndVoiceChangeTheSoundStatus) {
  // In this table the low bit follows the music commands (40010 sets it, 40011 clears it) and bit
  // 2 follows the voice ones (40020 sets it, 40021 and 40022 clear it). 0x00000002 with 40010
  // gives 0x10000003. Only the music commands reach the engine.
  const struct {
    DWORD before;
    int command;
    DWORD after;
    bool engineTold;
  } cases[] = {
      {0x10000007, 40011, 0x10000006, true}, {0x10000006, 40010, 0x10000007, true},
      {0x00000002, 40010, 0x10000003, true}, {0x10000007, 40021, 0x10000003, false},
      {0x10000003, 40022, 0x10000003, false}, {0x10000003, 40020, 0x10000007, false},
  };
  for (const auto &c : cases) {
    fake::calls.clear();
    SoundStatus = c.before;
    EXPECT_EQ(HandleCommand(main.window, c.command, 0), 0);
    EXPECT_EQ(SoundStatus, c.after) << c.command;
    char told[64];
    wsprintfA(told, "ARU_ChangeSoundStatus 0x%08lX", c.after);
    EXPECT_EQ(fake::calls, c.engineTold ? std::vector<std::string>{told} : std::vector<std::string>{}) << c.command;
    // Each command is also stored as its group's choice: below 40020 in BGM, from 40020 on in
    // Voice.
    EXPECT_EQ(c.command < 40020 ? BGM : Voice, c.command);
  }
  // The settings file follows: ScreenMode, BGM, Voice, BytesPerPixel.
  EXPECT_EQ(folder.Read("KIRELO.ID"),
            (std::vector<unsigned char>{0x5E, 0x9C, 0, 0, 0x4A, 0x9C, 0, 0, 0x54, 0x9C, 0, 0, 16, 0, 0, 0}));
}

TEST_F(Commands, ScriptCommandsWaitWhileTheScriptRestarts) {
  // With the script stopped, each command still returns 0 but changes nothing. The defaults, the
  // engine journal and the settings file all stay as they were.
  ScriptRunning = 0;
  for (int command : {40010, 40011, 40020, 40021, 40022}) EXPECT_EQ(HandleCommand(main.window, command, 0), 0);
  EXPECT_EQ(SoundStatus, 0x10000007u);
  EXPECT_EQ(BGM, 40010);
  EXPECT_EQ(Voice, 40020);
  EXPECT_TRUE(fake::calls.empty());
  EXPECT_EQ(folder.Read("KIRELO.ID"), settingsBefore);
  // The question is asked, but nothing restarts after OK.
  BoxAnswerer ok(L"確認", IDOK);
  HandleCommand(main.window, 40300, 0);
  ok.Join();
  EXPECT_TRUE(ok.found);
  EXPECT_TRUE(fake::calls.empty());
  EXPECT_EQ(ScriptRunning, 0);
}

TEST_F(Commands, ReturnToTitle) {
  // With lParam 1 the return happens without a question. With 0 the question is asked, and only OK
  // restarts. A restart sets PendingSlot to -1, while a cancel keeps 5.
  const struct {
    LPARAM lParam;
    int answer;  // 0: no question expected
    bool restarts;
  } cases[] = {{1, 0, true}, {0, IDCANCEL, false}, {0, IDOK, true}};
  for (const auto &c : cases) {
    fake::calls.clear();
    PendingSlot = 5;
    // Without a question expected, a box that appears anyway is cancelled and counted.
    BoxAnswerer answer(L"確認", c.answer ? c.answer : IDCANCEL);
    EXPECT_EQ(HandleCommand(main.window, 40300, c.lParam), 0);
    if (c.answer) {
      answer.Join();
      EXPECT_EQ(answer.text, L"タイトルへ戻りますか？");
    } else {
      answer.StopLooking();
      EXPECT_FALSE(answer.found) << "no question with lParam " << c.lParam;
    }
    // The system-data save is filtered out, so only the stop, archive and start sequence is
    // compared.
    EXPECT_EQ(CallsAfterSave(), c.restarts ? RestartCalls() : std::vector<std::string>{}) << c.lParam;
    EXPECT_EQ(PendingSlot, c.restarts ? -1 : 5);
    EXPECT_EQ(ScriptRunning, 1);
  }
}

TEST_F(Commands, AboutBox) {
  BoxAnswerer answer(L"バージョン情報", IDOK);
  EXPECT_EQ(HandleCommand(main.window, 40400, 0), 0);
  answer.Join();
  // The engine left its text unterminated: it ends with the record.
  EXPECT_EQ(answer.text, L"Kirelo ～Nasuhe～ TRIVANT PACK\nVersion 1.1.0.719\n\nARU.DLL\nVersion 2.0.5.1234\n" +
                             std::wstring(111, L'x'));
}

TEST_F(Commands, ExitPassesTheCloseOn) {
  // 40001 is posted as WM_CLOSE with the command id as wParam and the caller's lParam unchanged.
  // Drain dispatches the queue so that both messages reach the recorder in order.
  HandleCommand(main.window, 40001, 1);
  HandleCommand(main.window, 40001, 0);
  std::vector<fake::Command> got = main.Drain();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].message, UINT(WM_CLOSE));
  EXPECT_EQ(got[0].wParam, 40001u);
  EXPECT_EQ(got[0].lParam, 1);
  EXPECT_EQ(got[1].lParam, 0);
}

TEST_F(Commands, QuietCommandsDoNothing) {
  // The last value has 40300 in its low word but a nonzero high word, so it must not act as the
  // return to title.
  for (WPARAM command : {40030u, 40032u, 40600u, 40601u, 40099u, 40150u, 40520u, 40570u, 12345u, 0x10000u | 40300u}) {
    EXPECT_EQ(HandleCommand(main.window, command, 0), 0) << command;
  }
  EXPECT_TRUE(fake::calls.empty());
  EXPECT_TRUE(main.Drain().empty());
  EXPECT_EQ(ScriptRunning, 1);
  EXPECT_EQ(ScreenMode, 40030);
}

using fake::LoadMenuEntryState;
using fake::EntryEnabled;
using fake::EntryGreyed;

TEST_F(Commands, CheckMarksAndEnablingRule) {
  // These flags decide which load-menu position SetCheckMarks enables and which it greys.
  MenuPos1Enabled = 0;
  MenuPos0Enabled = 1;
  SetCheckMarks(ScreenModeGroup, 40031);
  EXPECT_EQ(GetMenuState(MainMenu, 40031, MF_BYCOMMAND), UINT(MF_CHECKED));
  EXPECT_EQ(LoadMenuEntryState(1), EntryGreyed);
  EXPECT_EQ(LoadMenuEntryState(0), EntryEnabled);
  MenuPos1Enabled = 1;
  MenuPos0Enabled = 0;
  SetCheckMarks(ScreenModeGroup, 40030);  // 40030 is not in the menu: passed over
  EXPECT_EQ(GetMenuState(MainMenu, 40031, MF_BYCOMMAND), UINT(MF_UNCHECKED));
  EXPECT_EQ(LoadMenuEntryState(1), EntryEnabled);
  EXPECT_EQ(LoadMenuEntryState(0), EntryGreyed);
  MenuPos0Enabled = 1;
}

// The window's creation marks the groups from the settings (the menu holds only 40031
// of them) and applies the enabling rule, whatever the menu showed before.
TEST_F(Commands, CheckMarksAtTheStart) {
  const struct {
    int screenMode, bgm, voice;
    UINT fullScreenState;
  } cases[] = {{40031, 40011, 40022, MF_CHECKED}, {40030, 40010, 40020, MF_UNCHECKED}};
  for (const auto &c : cases) {
    ScreenMode = c.screenMode, BGM = c.bgm, Voice = c.voice;
    // The XOR makes 40031 start opposite to the expected state: MF_CHECKED ^ MF_CHECKED is 0
    // (MF_UNCHECKED), and 0 ^ MF_CHECKED is MF_CHECKED.
    CheckMenuItem(MainMenu, 40031, MF_BYCOMMAND | (c.fullScreenState ^ MF_CHECKED));
    for (UINT position : {0u, 1u}) EnableMenuItem(GetSubMenu(MainMenu, 1), position, MF_BYPOSITION | MF_GRAYED);
    SetStartCheckMarks();
    EXPECT_EQ(GetMenuState(MainMenu, 40031, MF_BYCOMMAND), c.fullScreenState) << c.screenMode;
    EXPECT_EQ(LoadMenuEntryState(0), EntryEnabled) << c.screenMode;
    EXPECT_EQ(LoadMenuEntryState(1), EntryEnabled) << c.screenMode;
  }
}

TEST_F(Commands, CheckMarksLeaveADetachedBarDetached) {
  // With the bar detached, a sound command must neither reattach the menu nor grey position 0,
  // even though MenuPos0Enabled is 0.
  SetMenu(main.window, nullptr);
  MenuBarShown = 0;
  MenuPos0Enabled = 0;
  HandleCommand(main.window, 40011, 0);
  EXPECT_EQ(GetMenu(main.window), nullptr);
  EXPECT_EQ(LoadMenuEntryState(0), EntryEnabled);  // the rule waits for the bar to come back
  MenuBarShown = 1;
  MenuPos0Enabled = 1;
}
