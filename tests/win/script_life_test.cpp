// The script's life across saves, restarts and the window's end, with the engine's
// threads acting at the moments that matter: a save the instant the script starts, two
// autosaves one behind the other, the player's save during a script's save, a restart
// while a script's request is served, a close inside the name dialog, the window's end
// during a save, a box opened from within the name dialog.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/commands.h"
#include "app/host_state.h"
#include "app/name_entry.h"
#include "app/ui_text.h"
#include "engine/values.h"
#include "save/scramble.h"
#include "save/slot_labels.h"
#include "save/slots.h"
#include "save/spin_lock.h"
#include "save/system_data.h"
#include "tests/win/box_answerer.h"
#include "tests/win/fake_engine.h"
#include "tests/win/main_window_under_test.h"
#include "tests/win/test_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Packed(int32_t month, int32_t week) {
  Bytes out;
  for (int32_t v : {month, week}) {
    uint8_t entry[5] = {1};
    WriteLe32(entry + 1, uint32_t(v));
    out.insert(out.end(), entry, entry + 5);
  }
  return out;
}

// The block of a slot file, read back with the keystream alone.
Bytes Body(const Bytes &file) {
  if (file.size() < 16) return Bytes();
  Bytes plain = file;
  uint32_t seed = ReadLe32(file.data());
  ScrambleStream s;
  ScrambleSeed(s, seed);
  if (seed != 0)
    for (size_t i = 4; i < plain.size(); ++i) plain[i] ^= uint8_t(ScrambleNext(s));
  return Bytes(plain.begin() + 16, plain.end());
}

int SaveResultOf(int slot) { return TakeIntValue(HostSaveSlot(MakeIntValue(slot))); }

// A thread of the engine's; its end is waited for with a time-out, so that a fault that
// blocks it fails the test instead of hanging the run.
class EngineThread {
 public:
  template <typename Work>
  explicit EngineThread(Work work) : done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    thread_ = std::thread([this, work] {
      work();
      SetEvent(done_);
    });
  }
  ~EngineThread() {
    if (WaitForSingleObject(done_, 0) == WAIT_OBJECT_0)
      thread_.join();
    else
      thread_.detach();  // still blocked: the test has failed already
    CloseHandle(done_);
  }
  bool Ended(DWORD ms = 5000) { return WaitForSingleObject(done_, ms) == WAIT_OBJECT_0; }

 private:
  HANDLE done_;
  std::thread thread_;
};

// A manual-reset event with a bounded wait.
struct Signal {
  Signal() : event(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Signal() { CloseHandle(event); }
  void Set() { SetEvent(event); }
  bool Wait(DWORD ms = 5000) { return WaitForSingleObject(event, ms) == WAIT_OBJECT_0; }
  HANDLE event;
};

struct FoundDialog {
  const wchar_t *caption;
  HWND window;
};

BOOL CALLBACK MatchVisibleDialog(HWND window, LPARAM param) {
  auto *f = reinterpret_cast<FoundDialog *>(param);
  wchar_t name[16] = L"", caption[128] = L"";
  GetClassNameW(window, name, 16);
  GetWindowTextW(window, caption, 128);
  if (wcscmp(name, L"#32770") == 0 && IsWindowVisible(window) && wcscmp(caption, f->caption) == 0) {
    f->window = window;
    return FALSE;
  }
  return TRUE;
}

// The visible dialog of that caption among the thread's windows, or null.
HWND VisibleDialog(DWORD thread, const wchar_t *caption) {
  FoundDialog f = {caption, nullptr};
  EnumThreadWindows(thread, MatchVisibleDialog, LPARAM(&f));
  return f.window;
}

Signal *queued;  // set by a save of another thread once it waits for SaveLock
DWORD mainThread;
void NoteQueued() {
  if (GetCurrentThreadId() != mainThread && queued) queued->Set();
}

class ScriptLife : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::Install();
    strcpy(StartScriptName, "SYSTEM.ARU");
    ScriptRunning = ScriptStarted = 1;
    SaveLock = 0;
    ScriptRequestsWaiting = 0;
    WindowEnding = 0;
    PendingSlot = LastLoadedSlot = -1;
    SystemDataRequested = 0;
    ForgetSlotFile(-1);
    BuildAllSlotLabels();
    mainThread = GetCurrentThreadId();
    fake::variablesBlock = Packed(4, 1);
  }
  void TearDown() override {
    SaveQueued = nullptr;
    queued = nullptr;
    SaveLock = 0;
    ScriptRunning = 1;
    WindowEnding = 0;
  }
  TestSaveFolder folder{"script-life"};
  fake::MainWindowStandIn main;
};

}  // namespace

// The new script saves the instant it starts, before ARU_StartScript has returned: the
// save waits for the restart to end and is carried out, after the start.
TEST_F(ScriptLife, ASaveTheInstantTheScriptStartsIsCarriedOut) {
  Signal waiting;
  queued = &waiting;
  SaveQueued = NoteQueued;
  int result = 99;
  std::unique_ptr<EngineThread> script;
  fake::onStartScript = [&] {
    script.reset(new EngineThread([&] { result = SaveResultOf(3); }));
    waiting.Wait(1000);  // it has found the script running, or given up
  };
  ASSERT_TRUE(RestartScript(-1));
  ASSERT_TRUE(script && script->Ended());
  EXPECT_EQ(result, 0);
  std::vector<std::string> tail(fake::calls.end() - 5, fake::calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"ARU_StartScript SYSTEM.ARU", "ARU_Suspend",
                                            "ARU_GetExternalVariables 4352 5120 0", "ARU_GetScreenSnapshot 0",
                                            "ARU_Resume"}));
  EXPECT_EQ(Body(folder.Read("KIRE0003.SAV")), Packed(4, 1));
}

// An autosave asked for while another makes its labels goes to the next file, not over
// the one just written.
TEST_F(ScriptLife, TwoAutosavesOneBehindTheOtherGoToTwoFiles) {
  Signal waiting;
  queued = &waiting;
  SaveQueued = NoteQueued;
  int second = 99;
  std::unique_ptr<EngineThread> other;
  fake::onResume = [&] {
    fake::variablesBlock = Packed(5, 5);
    other.reset(new EngineThread([&] { second = SaveResultOf(-1); }));
    waiting.Wait(1000);
  };
  EXPECT_EQ(SaveResultOf(-1), 0);
  ASSERT_TRUE(other && other->Ended());
  EXPECT_EQ(second, 0);
  EXPECT_EQ(Body(folder.Read("KIRE1000.SAV")), Packed(4, 1));
  EXPECT_EQ(Body(folder.Read("KIRE1001.SAV")), Packed(5, 5));
}

// The player's save from the menu while a script's save makes its labels is not made,
// and the window's thread does not wait for the other save (it returns while that one
// still holds SaveLock).
TEST_F(ScriptLife, TheMenuSaveDoesNotWaitForAScriptsSave) {
  Signal inResume, menuDone;
  fake::onResume = [&] {
    inResume.Set();
    menuDone.Wait(2000);  // the labels wait for the menu's save
  };
  EngineThread script([&] { SaveResultOf(3); });
  ASSERT_TRUE(inResume.Wait());
  HandleCommand(main.window, 40205, 0);
  LONG lockWhenTheMenuReturned = SaveLock;
  menuDone.Set();
  ASSERT_TRUE(script.Ended());
  EXPECT_EQ(lockWhenTheMenuReturned, 1) << "the menu's save waited for the script's";
  EXPECT_FALSE(folder.Exists("KIRE0005.SAV"));
  EXPECT_TRUE(folder.Exists("KIRE0003.SAV"));
}

// A restart while a host function waits for a command it sent (the name dialog's loop
// may run the restart) does nothing: stopping the script would wait for that thread.
TEST_F(ScriptLife, NoRestartWhileAScriptsRequestIsServed) {
  EXPECT_EQ(SaveResultOf(3), 0);
  fake::calls.clear();
  ScriptRequestsWaiting = 1;
  RequestSlotLoad(3, 0);
  EXPECT_FALSE(RestartScript(-1));
  EXPECT_TRUE(fake::calls.empty());
  EXPECT_EQ(ScriptRunning, 1);
  ScriptRequestsWaiting = 0;
  RequestSlotLoad(3, 0);
  EXPECT_EQ(fake::pendingAtStart, 3);
  EXPECT_EQ(std::count(fake::calls.begin(), fake::calls.end(), "ARU_StopScript"), 1);
}

// The window's end waits for a save of the engine's threads that has the engine
// suspended, and no save starts after it.
TEST_F(ScriptLife, TheEndWaitsForASaveUnderWay) {
  Signal suspended, ending;
  std::atomic<bool> ended{false}, resumedBeforeTheEnd{false};
  fake::onSuspend = [&] {
    suspended.Set();
    ending.Wait(2000);
  };
  fake::onResume = [&] { resumedBeforeTheEnd = !ended; };
  int result = 99;
  EngineThread script([&] { result = SaveResultOf(3); });
  ASSERT_TRUE(suspended.Wait());
  ending.Set();
  EndScript();
  ended = true;
  ASSERT_TRUE(script.Ended());
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(resumedBeforeTheEnd);
  EXPECT_EQ(ScriptRunning, 0);
  fake::calls.clear();
  int after = 99;
  EngineThread late([&] { after = SaveResultOf(4); });
  ASSERT_TRUE(late.Ended());
  EXPECT_EQ(after, -1);
  EXPECT_TRUE(fake::calls.empty());
}

// The player closes the game while the name dialog a script asked for is open (its
// loop runs the close): the window goes only once the dialog has ended and the host
// function has its answer, so the engine is not stopped under a thread that waits for
// the window.
TEST(ScriptLifeWindow, ACloseWithinTheNameDialogWaitsForIt) {
  fake::Install();
  TestSaveFolder folder("close-in-dialog");
  HWND window = CreateMainWindow();
  ASSERT_NE(window, nullptr);
  const wchar_t caption[] = L"「Kirelo Nasuhe」名前入力";
  int servedAtStop = -1;
  fake::onStopScript = [&] { servedAtStop = int(ScriptRequestsWaiting); };
  // The player's close comes first, then the OK of the dialog.
  DWORD windowThread = GetCurrentThreadId();
  std::thread player([&] {
    HWND dialog = nullptr;
    for (DWORD start = GetTickCount(); !dialog && GetTickCount() - start < 5000; Sleep(5))
      dialog = VisibleDialog(windowThread, caption);
    if (!dialog) return;
    PostMessageW(window, WM_CLOSE, 0, 1);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(50200, BN_CLICKED), 0);
  });
  ASSERT_NE(fake::registered[15], nullptr);
  EngineThread script([&] { TakeIntValue(fake::registered[15](MakeIntValue(300))); });
  MSG msg;
  for (DWORD start = GetTickCount(); IsWindow(window) && GetTickCount() - start < 10000;) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  player.join();
  EXPECT_TRUE(script.Ended());
  EXPECT_FALSE(IsWindow(window)) << "the close was lost";
  EXPECT_EQ(servedAtStop, 0) << "the script was stopped while it waited for its dialog";
  DestroyMainWindow(window);
}

// While a box or the name dialog of ours is open, the ones beneath it (their loops run
// it) cannot be pressed: ended from within the later one's loop, a box would drop the
// next message, the player's next command, when its own loop goes on.
TEST_F(ScriptLife, BoxesBeneathOursCannotBePressed) {
  Instance = GetModuleHandleW(nullptr);
  const wchar_t names[] = L"「Kirelo Nasuhe」名前入力";
  HWND dialog = nullptr;
  BOOL dialogEnabledUnderTheBox = TRUE;
  std::atomic<BOOL> dialogEnabledAfterTheBox{FALSE};
  BOOL dialogOpenAfterTheBox = FALSE;
  fake::onCommand = [&](const fake::Command &c) -> LRESULT {
    if (c.message == WM_COMMAND && c.wParam == 40032) {  // from the name dialog's loop
      dialog = VisibleDialog(mainThread, names);
      BoxAnswerer answer(L"確認", IDOK, [&] {
        dialogEnabledUnderTheBox = IsWindowEnabled(dialog);
        // A press posted to it all the same (no click can) is ignored.
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(50200, BN_CLICKED), 0);
      });
      MessageBoxCp932(main.window, "?", "確認", MB_OK);
      answer.Join();
      dialogEnabledAfterTheBox = IsWindowEnabled(dialog);
      dialogOpenAfterTheBox = IsWindowVisible(dialog);
    }
    return 0;
  };
  std::thread player([&] {
    HWND found = nullptr;
    for (DWORD start = GetTickCount(); !found && GetTickCount() - start < 5000; Sleep(5))
      found = VisibleDialog(mainThread, names);
    PostMessageW(main.window, WM_COMMAND, 40032, 0);
    for (DWORD start = GetTickCount(); !dialogEnabledAfterTheBox && GetTickCount() - start < 5000; Sleep(5)) {
    }
    if (found) PostMessageW(found, WM_COMMAND, MAKEWPARAM(50201, BN_CLICKED), 0);
  });
  RunNameEntry(main.window, 100);
  player.join();
  fake::onCommand = nullptr;
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialogEnabledUnderTheBox) << "the name dialog could be pressed while the box was open";
  EXPECT_TRUE(dialogEnabledAfterTheBox) << "the name dialog stayed disabled after the box";
  EXPECT_TRUE(dialogOpenAfterTheBox) << "a press posted to the disabled dialog ended it";
}
