// The script's life across saves, restarts and the window's end, with the engine's
// threads acting at the moments that matter: a save the instant the script starts, two
// autosaves one behind the other, the player's save during a script's save, returns to
// the title while the script's requests are served and from within the name dialog, a
// request during the stop, a close inside the name dialog, the window's end during a
// save, a box opened from within the name dialog.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/commands.h"
#include "app/host_state.h"
#include "app/name_entry.h"
#include "app/script_requests.h"
#include "app/ui_text.h"
#include "engine/values.h"
#include "movie/movie.h"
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
  InternalGetWindowText(window, caption, 128);  // no message to the window's thread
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

// The name dialog once it shows among the thread's windows; null after 5 s.
HWND AwaitNameDialog(DWORD thread) {
  HWND dialog = nullptr;
  for (DWORD start = GetTickCount(); !dialog && GetTickCount() - start < 5000; Sleep(5))
    dialog = VisibleDialog(thread, L"「Kirelo Nasuhe」名前入力");
  return dialog;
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
    ScriptEnded = 0;
    EndScriptStop();
    WindowEnding = 0;
    PendingSlot = LastLoadedSlot = -1;
    SystemDataRequested = 0;
    ForgetSlotFile(-1);
    BuildAllSlotLabels();
    mainThread = GetCurrentThreadId();
    fake::variablesBlock = Packed(4, 1);
  }
  void TearDown() override {
    SaveWaitMs = 10000;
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

// The player's save from the menu while a script's save has the engine suspended
// waits for it, answering meanwhile what the engine sends the window, and is then made
// without a box: a save that works is silent.
TEST_F(ScriptLife, TheMenuSaveWaitsForAScriptsSave) {
  Signal suspended, menuWaits;
  LRESULT answered = 0;
  queued = &menuWaits;
  SaveQueued = [] {
    if (GetCurrentThreadId() == mainThread && queued) queued->Set();
  };
  fake::onSuspend = [&] {
    suspended.Set();
    if (menuWaits.Wait()) answered = SendMessageW(main.window, WM_COMMAND, 40032, 0);
  };
  EngineThread script([&] { SaveResultOf(3); });
  ASSERT_TRUE(suspended.Wait());
  fake::onCommand = [](const fake::Command &c) -> LRESULT { return c.sent ? 7 : 0; };
  fake::onResume = [] { fake::variablesBlock = Packed(6, 2); };  // the script's save has its variables
  BoxAnswerer box(L"エラー", IDOK);
  HandleCommand(main.window, 40205, 0);
  box.StopLooking();
  fake::onCommand = nullptr;
  ASSERT_TRUE(script.Ended());
  EXPECT_EQ(answered, 7) << "the engine's message was not answered while the menu's save waited";
  EXPECT_FALSE(box.found) << "a box came";
  EXPECT_EQ(fake::calls, (std::vector<std::string>{"ARU_Suspend", "ARU_GetExternalVariables 4352 5120 0",
                                                   "ARU_GetScreenSnapshot 0", "ARU_Resume", "ARU_Suspend",
                                                   "ARU_GetExternalVariables 4352 5120 1", "ARU_GetScreenSnapshot 1",
                                                   "ARU_Resume"}));
  EXPECT_EQ(Body(folder.Read("KIRE0003.SAV")), Packed(4, 1));
  EXPECT_EQ(Body(folder.Read("KIRE0005.SAV")), Packed(6, 2));
}

// A script's save that does not end in time (10 s, 1 s here): the player's save is not
// made, and the player is told so.
TEST_F(ScriptLife, TheMenuSaveThatCannotWaitIsReported) {
  SaveWaitMs = 1000;
  Signal suspended, release;
  fake::onSuspend = [&] {
    suspended.Set();
    release.Wait(20000);
  };
  EngineThread script([&] { SaveResultOf(3); });
  ASSERT_TRUE(suspended.Wait());
  {
    BoxAnswerer box(L"エラー", IDOK, nullptr, 20000);
    HandleCommand(main.window, 40205, 0);
    release.Set();
    box.Join();
    EXPECT_TRUE(box.found);
    EXPECT_EQ(box.text, L"セーブデータを保存できませんでした");
  }
  ASSERT_TRUE(script.Ended());
  EXPECT_FALSE(folder.Exists("KIRE0005.SAV"));
  EXPECT_TRUE(folder.Exists("KIRE0003.SAV"));
}

// The window's end waits for a save of the engine's threads that has the engine
// suspended, answering what the engine sends meanwhile, and no save starts after it.
TEST_F(ScriptLife, TheEndWaitsForASaveUnderWay) {
  Signal suspended, ending;
  std::atomic<bool> ended{false}, resumedBeforeTheEnd{false};
  fake::onSuspend = [&] {
    suspended.Set();
    ending.Wait(2000);
    // The engine sends its window's thread a message meanwhile: the end answers it.
    SendMessageW(main.window, WM_NULL, 0, 0);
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

// The other way round: the name dialog opened above a message box, from within the
// box's loop. A press posted to the disabled box is ignored, and the command the player
// gives after the name dialog's end is carried out, not dropped by the box's loop.
TEST_F(ScriptLife, ABoxBeneathTheNameDialogCannotBePressed) {
  Instance = GetModuleHandleW(nullptr);
  const wchar_t names[] = L"「Kirelo Nasuhe」名前入力";
  std::vector<WPARAM> handled;
  std::atomic<bool> nextHandled{false};
  fake::onCommand = [&](const fake::Command &c) -> LRESULT {
    handled.push_back(c.wParam);
    if (c.wParam == 40032) RunNameEntry(main.window, 100);  // from the box's loop
    if (c.wParam == 40033) nextHandled = true;
    return 0;
  };
  std::thread player([&] {
    HWND box = nullptr, dialog = nullptr;
    for (DWORD start = GetTickCount(); !box && GetTickCount() - start < 5000; Sleep(5))
      box = VisibleDialog(mainThread, L"確認");
    PostMessageW(main.window, WM_COMMAND, 40032, 0);
    for (DWORD start = GetTickCount(); !dialog && GetTickCount() - start < 5000; Sleep(5))
      dialog = VisibleDialog(mainThread, names);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(50201, BN_CLICKED), 0);
    PostMessageW(main.window, WM_COMMAND, 40033, 0);
    for (DWORD start = GetTickCount(); !nextHandled && GetTickCount() - start < 5000; Sleep(5)) {
    }
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  const int answer = MessageBoxCp932(main.window, "?", "確認", MB_OKCANCEL);
  player.join();
  fake::onCommand = nullptr;
  EXPECT_EQ(answer, IDOK) << "the press posted to the disabled box ended it";
  EXPECT_EQ(handled, (std::vector<WPARAM>{40032, 40033})) << "the command after the dialog was dropped";
}

// Messages of the window's thread until done() holds, at most ms milliseconds.
template <typename Done>
bool PumpUntil(Done done, DWORD ms = 10000) {
  MSG msg;
  for (DWORD start = GetTickCount(); !done();) {
    if (GetTickCount() - start > ms) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  return true;
}

int Count(const std::vector<std::string> &calls, const char *call) {
  return int(std::count(calls.begin(), calls.end(), call));
}

// Returns to the title the player asks for while two threads of the script poll their
// movie (host function 130, a request the window's thread answers) are each carried
// out, once the requests under way have come back: within the stop, which answers no
// message here, neither thread waits for the window (both go on polling).
TEST(ScriptLifeWindow, ReturnsToTheTitleWhileTheScriptPollsAreCarriedOut) {
  fake::Install();
  TestSaveFolder folder("title-while-polling");
  HWND window = CreateMainWindow();
  ASSERT_NE(window, nullptr);
  std::atomic<bool> polling{true};
  std::atomic<int> polls[2] = {{0}, {0}};
  auto poll = [&](int k) {
    while (polling) {
      TakeIntValue(HostMoviePlaying(nullptr));
      ++polls[k];
    }
  };
  EngineThread first([&] { poll(0); }), second([&] { poll(1); });
  std::vector<bool> pollingAtStops;
  std::function<void()> note = [&] {
    const int a = polls[0], b = polls[1];
    bool going = false;
    for (DWORD start = GetTickCount(); !going && GetTickCount() - start < 3000; Sleep(1))
      going = polls[0] > a + 1 && polls[1] > b + 1;
    pollingAtStops.push_back(going);
    fake::onStopScript = note;
  };
  fake::onStopScript = note;
  const int titles = 20;
  for (int i = 0; i < titles; ++i) {
    const int before = polls[0] + polls[1];
    ASSERT_TRUE(PumpUntil([&] { return polls[0] + polls[1] > before + 20; })) << "the polls stopped";
    PostMessageW(window, WM_COMMAND, CMD_TITLE, 1);
    PumpUntil([&] { return Count(fake::calls, "ARU_StopScript") > i; }, 5000);
  }
  polling = false;
  EXPECT_TRUE(PumpUntil([&] { return first.Ended(0) && second.Ended(0); }));
  fake::onStopScript = nullptr;
  EXPECT_EQ(Count(fake::calls, "ARU_StopScript"), titles) << "returns to the title dropped";
  EXPECT_EQ(Count(fake::calls, "ARU_StartScript SYSTEM.ARU"), titles + 1);
  EXPECT_EQ(pollingAtStops, std::vector<bool>(titles, true)) << "a request waited for the window at the stop";
  DestroyMainWindow(window);
}

// A request of the script's that comes while it is being stopped returns at once,
// unsent: an engine whose stop waits for its threads without answering messages would
// otherwise wait for it for good.
TEST(ScriptLifeWindow, ARequestDuringTheStopReturnsAtOnce) {
  fake::Install();
  TestSaveFolder folder("request-during-stop");
  HWND window = CreateMainWindow();
  ASSERT_NE(window, nullptr);
  bool returned = false;
  int answer = -1;
  fake::onStopScript = [&] {
    EngineThread late([&] { answer = TakeIntValue(HostMoviePlaying(nullptr)); });
    returned = late.Ended(3000);  // waited for without answering the window's messages
  };
  ASSERT_TRUE(RestartScript(-1));
  EXPECT_TRUE(returned) << "the request waited for the window inside ARU_StopScript";
  EXPECT_EQ(answer, 0);
  // The new script's requests are carried out again.
  EngineThread next([&] { answer = TakeIntValue(HostMoviePlaying(nullptr)); });
  EXPECT_TRUE(PumpUntil([&] { return next.Ended(0); }));
  EXPECT_EQ(Count(fake::calls, "ARU_StopScript"), 1);
  DestroyMainWindow(window);
}

// A return to the title posted while the name dialog a script asked for is open (its
// loop runs the command) is refused: stopping the script would wait for the thread that
// waits for the dialog. The script goes on.
TEST(ScriptLifeWindow, NoRestartFromWithinTheNameDialog) {
  fake::Install();
  TestSaveFolder folder("title-in-dialog");
  HWND window = CreateMainWindow();
  ASSERT_NE(window, nullptr);
  DWORD windowThread = GetCurrentThreadId();
  std::thread player([&] {
    HWND dialog = AwaitNameDialog(windowThread);
    if (!dialog) return;
    PostMessageW(window, WM_COMMAND, CMD_TITLE, 1);  // handled before the OK, posted after it
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(50200, BN_CLICKED), 0);
  });
  ASSERT_NE(fake::registered[15], nullptr);
  EngineThread script([&] { TakeIntValue(fake::registered[15](MakeIntValue(300))); });
  EXPECT_TRUE(PumpUntil([&] { return script.Ended(0); }));
  player.join();
  EXPECT_EQ(Count(fake::calls, "ARU_StopScript"), 0);
  EXPECT_EQ(ScriptRunning, 1);
  DestroyMainWindow(window);
}

// The window's end gives up on a save that holds the engine suspended too long (10 s,
// 1 s here); when that save ends later, no save starts after it all the same.
TEST_F(ScriptLife, TheEndIsOneWayAfterASaveItGaveUpOn) {
  SaveWaitMs = 1000;
  Signal suspended, release;
  fake::onSuspend = [&] {
    suspended.Set();
    release.Wait(20000);
  };
  EngineThread script([&] { SaveResultOf(3); });
  ASSERT_TRUE(suspended.Wait());
  EndScript();
  release.Set();
  ASSERT_TRUE(script.Ended());
  fake::calls.clear();
  int after = 99;
  EngineThread late([&] { after = SaveResultOf(4); });
  ASSERT_TRUE(late.Ended());
  EXPECT_EQ(after, -1);
  HandleCommand(main.window, 40206, 0);  // the player's, from a menu still there
  EXPECT_TRUE(fake::calls.empty()) << fake::calls.front();
  EXPECT_FALSE(RestartScript(-1));
  EXPECT_FALSE(folder.Exists("KIRE0004.SAV"));
  EXPECT_FALSE(folder.Exists("KIRE0006.SAV"));
}

// A script asks for the name dialog while the window ends (its request is answered
// while the end waits for a save): no dialog is shown, and the window ends.
TEST(ScriptLifeWindow, NoNameDialogWhileTheWindowEnds) {
  fake::Install();
  TestSaveFolder folder("names-at-the-end");
  HWND window = CreateMainWindow();
  ASSERT_NE(window, nullptr);
  fake::variablesBlock = Packed(4, 1);
  Signal suspended;
  std::unique_ptr<EngineThread> names;
  fake::onSuspend = [&] {
    names.reset(new EngineThread([&] { TakeIntValue(fake::registered[15](MakeIntValue(300))); }));
    suspended.Set();
    // The save ends once the request has its answer: the end answers it while it waits.
    names->Ended();
  };
  BoxAnswerer dialog(L"「Kirelo Nasuhe」名前入力", 50201, nullptr, 4000);
  EngineThread save([] { SaveResultOf(3); });
  ASSERT_TRUE(suspended.Wait());
  DestroyWindow(window);  // a dialog shown would have been answered within it
  dialog.StopLooking();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(save.Ended());
  EXPECT_TRUE(names && names->Ended());
  EXPECT_FALSE(dialog.found) << "the name dialog was shown at the window's end";
  EXPECT_TRUE(folder.Exists("KIRE0003.SAV"));
  DestroyMainWindow(nullptr);
}

// A script's request for the name dialog that waits for the window when a restart
// stops the script is answered by the stop without a dialog: the dialog's loop would run
// the player's commands within the restart.
TEST(ScriptLifeWindow, NoNameDialogWithinARestart) {
  fake::Install();
  TestSaveFolder folder("names-in-a-restart");
  HWND window = CreateMainWindow();
  ASSERT_NE(window, nullptr);
  int answer = -1;
  EngineThread names([&] { answer = TakeIntValue(fake::registered[15](MakeIntValue(300))); });
  bool waiting = false;
  for (DWORD start = GetTickCount(); !waiting && GetTickCount() - start < 5000; Sleep(1))
    waiting = (HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) != 0;
  ASSERT_TRUE(waiting) << "the request never reached the window";
  BoxAnswerer dialog(L"「Kirelo Nasuhe」名前入力", 50201);
  EXPECT_TRUE(RestartScript(-1));
  dialog.StopLooking();  // one shown would have been answered within the restart
  EXPECT_FALSE(dialog.found) << "the name dialog was shown within the restart";
  EXPECT_TRUE(names.Ended());
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(Count(fake::calls, "ARU_StopScript"), 1);
  DestroyMainWindow(window);
}

// A menu save run from within a restart on the same thread (the engine sends the window
// its command while it is being stopped) is ignored at once: that thread holds the lock
// the save would wait for.
TEST_F(ScriptLife, AMenuSaveWithinARestartIsIgnored) {
  BoxAnswerer box(L"エラー", IDOK, nullptr, 15000);
  fake::onStopScript = [&] { HandleCommand(main.window, 40205, 0); };
  EXPECT_TRUE(RestartScript(-1));
  box.StopLooking();
  EXPECT_FALSE(box.found) << "the save waited for the restart's lock and failed";
  EXPECT_FALSE(folder.Exists("KIRE0005.SAV"));
  EXPECT_EQ(Count(fake::calls, "ARU_Suspend"), 0);
}

// The engine asks for a save on a thread that is inside one of its calls made under the
// save lock: from within ARU_Resume of a save, or ARU_StartScript of a restart. That
// save is ignored at once: the lock it would wait for is held by its own thread.
TEST_F(ScriptLife, AScriptsSaveWithinACallUnderTheSaveLockIsIgnored) {
  struct Case {
    const char *within;
    std::function<void()> *hook;
    void (*outer)();
  };
  const Case cases[] = {{"ARU_Resume of a save", &fake::onResume, [] { SaveResultOf(3); }},
                        {"ARU_StartScript of a restart", &fake::onStartScript, [] { RestartScript(-1); }}};
  for (const Case &c : cases) {
    fake::calls.clear();
    int inner = 99;
    *c.hook = [&] { inner = SaveResultOf(4); };
    EngineThread outer(c.outer);
    const bool ended = outer.Ended();
    if (!ended) {
      ScriptRunning = 0;  // lets the waiting save give up, so the thread ends
      outer.Ended();
    }
    EXPECT_TRUE(ended) << c.within << ": the save waited for the lock its own thread holds";
    EXPECT_EQ(inner, -1) << c.within;
    EXPECT_EQ(Count(fake::calls, "ARU_Suspend"), c.hook == &fake::onResume ? 1 : 0) << c.within;
    EXPECT_FALSE(folder.Exists("KIRE0004.SAV")) << c.within;
    EXPECT_EQ(SaveLock, 0) << c.within;
    EXPECT_EQ(ScriptRunning, 1) << c.within;
  }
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
  int servedAtStop = -1;
  fake::onStopScript = [&] { servedAtStop = int(ScriptRequestsWaiting); };
  // The player's close comes first, then the OK of the dialog.
  DWORD windowThread = GetCurrentThreadId();
  std::thread player([&] {
    HWND dialog = AwaitNameDialog(windowThread);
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

// The same close, within a name dialog asked for on the window's own thread: by the
// engine calling host function 15 from within one of its calls or its window's messages
// (SendMessage to its own thread, so no InSendMessage), or by a posted command 40700.
// The window goes only after the dialog: the names reach the engine before its end.
TEST(ScriptLifeWindow, ACloseWithinANameDialogAskedOnTheWindowsThreadWaitsForIt) {
  struct Case {
    const char *asked;
    void (*ask)(HWND window);
  };
  const Case cases[] = {
      {"by host function 15 on the window's thread", [](HWND) { TakeIntValue(fake::registered[15](MakeIntValue(300))); }},
      {"by a posted command", [](HWND window) { PostMessageW(window, WM_COMMAND, CMD_ENTER_NAMES, 300); }}};
  for (const Case &c : cases) {
    fake::Install();
    TestSaveFolder folder("close-in-own-dialog");
    HWND window = CreateMainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(fake::registered[15], nullptr);
    DWORD windowThread = GetCurrentThreadId();
    std::thread player([&] {
      HWND dialog = AwaitNameDialog(windowThread);
      if (!dialog) return;
      PostMessageW(window, WM_CLOSE, 0, 1);
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(50200, BN_CLICKED), 0);
    });
    fake::calls.clear();
    c.ask(window);
    PumpUntil([&] { return !IsWindow(window); });
    player.join();
    EXPECT_FALSE(IsWindow(window)) << c.asked << ": the close was lost";
    const auto written = std::find(fake::calls.begin(), fake::calls.end(), "ARU_SetExternalVariables 300 1 0");
    EXPECT_EQ(std::vector<std::string>(written, fake::calls.end()),
              (std::vector<std::string>{"ARU_SetExternalVariables 300 1 0", "ARU_SetExternalVariables 301 1 0",
                                        "ARU_SetExternalVariables 302 1 0", "ARU_StopScript", "ARU_Finalize"}))
        << c.asked;
    DestroyMainWindow(window);
  }
}

// Windows ends the session while the name dialog a script asked for is open (its loop
// answers WM_ENDSESSION): the system data is on disk when the message returns, and the
// script is not stopped under the thread that waits for the dialog; the window ends
// once the dialog has, should the process live on.
TEST(ScriptLifeWindow, ASessionEndWithinTheNameDialogWritesAndWaits) {
  fake::Install();
  TestSaveFolder folder("session-end-in-dialog");
  HWND window = CreateMainWindow();
  ASSERT_NE(window, nullptr);
  SystemDataRequested = 1;
  fake::variablesBlock = Packed(4, 1);
  int servedAtStop = -1;
  fake::onStopScript = [&] { servedAtStop = int(ScriptRequestsWaiting); };
  bool writtenAtOnce = false;
  int stopsAtOnce = -1;
  DWORD windowThread = GetCurrentThreadId();
  std::thread session([&] {
    HWND dialog = AwaitNameDialog(windowThread);
    if (!dialog) return;
    SendMessageW(window, WM_QUERYENDSESSION, 0, 0);
    SendMessageW(window, WM_ENDSESSION, TRUE, 0);
    writtenAtOnce = folder.Exists("KIRESYS.SAV");
    stopsAtOnce = Count(fake::calls, "ARU_StopScript");
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(50200, BN_CLICKED), 0);
  });
  EngineThread script([&] { TakeIntValue(fake::registered[15](MakeIntValue(300))); });
  PumpUntil([&] { return !IsWindow(window); });
  session.join();
  fake::onStopScript = nullptr;
  EXPECT_TRUE(writtenAtOnce) << "no system data when WM_ENDSESSION returned";
  EXPECT_EQ(stopsAtOnce, 0) << "the script was stopped within the dialog";
  EXPECT_TRUE(script.Ended());
  EXPECT_FALSE(IsWindow(window)) << "the window did not end after the dialog";
  EXPECT_EQ(servedAtStop, 0) << "the script was stopped while it waited for its dialog";
  DestroyMainWindow(window);
}

// The engine sends the window a close (no question) while the player's save waits for
// a save of the script's (the wait answers sent messages): the player's save is made
// once the script's has ended, no box, and the window ends after it.
TEST(ScriptLifeWindow, ACloseWithinAMenuSaveWaitsForIt) {
  fake::Install();
  TestSaveFolder folder("close-in-menu-save");
  HWND window = CreateMainWindow();
  ASSERT_NE(window, nullptr);
  fake::variablesBlock = Packed(4, 1);
  SaveWaitMs = 2000;
  mainThread = GetCurrentThreadId();
  Signal suspended, menuWaits, release;
  queued = &menuWaits;
  SaveQueued = [] {
    if (GetCurrentThreadId() == mainThread && queued) queued->Set();
  };
  fake::onSuspend = [&] {
    suspended.Set();
    release.Wait();
  };
  EngineThread script([] { SaveResultOf(3); });
  ASSERT_TRUE(suspended.Wait());
  std::thread closer([&] {
    if (menuWaits.Wait()) SendMessageW(window, WM_CLOSE, 0, 1);
    release.Set();
  });
  BoxAnswerer box(L"エラー", IDOK);
  PostMessageW(window, WM_COMMAND, CMD_SAVE_FIRST + 5, 0);
  PumpUntil([&] { return !IsWindow(window); });
  box.StopLooking();
  closer.join();
  SaveQueued = nullptr;
  queued = nullptr;
  SaveWaitMs = 10000;
  EXPECT_TRUE(script.Ended());
  EXPECT_FALSE(IsWindow(window)) << "the close was lost";
  EXPECT_FALSE(box.found) << "the player's save was reported failed";
  EXPECT_TRUE(folder.Exists("KIRE0003.SAV"));
  EXPECT_TRUE(folder.Exists("KIRE0005.SAV")) << "the player's save was not made";
  DestroyMainWindow(window);
}

// Windows ends the session while the window's own end waits for a save of the
// script's: the system data is on disk when WM_ENDSESSION returns (the process may end
// there), and the end goes on as before once the save is over.
TEST(ScriptLifeWindow, ASessionEndWithinTheWindowsEndWritesAtOnce) {
  fake::Install();
  TestSaveFolder folder("session-end-in-end");
  HWND window = CreateMainWindow();
  ASSERT_NE(window, nullptr);
  SystemDataRequested = 1;
  fake::variablesBlock = Packed(4, 1);
  Signal suspended, release;
  bool writtenAtOnce = false;
  fake::onSuspend = [&] {
    suspended.Set();
    release.Wait();
  };
  EngineThread script([] { SaveResultOf(3); });
  ASSERT_TRUE(suspended.Wait());
  std::thread session([&] {
    for (DWORD start = GetTickCount(); !WindowEnding && GetTickCount() - start < 5000;) Sleep(1);
    SendMessageW(window, WM_ENDSESSION, TRUE, 0);
    writtenAtOnce = folder.Exists("KIRESYS.SAV");
    release.Set();
  });
  DestroyWindow(window);
  session.join();
  EXPECT_TRUE(script.Ended());
  EXPECT_TRUE(writtenAtOnce) << "no system data when WM_ENDSESSION returned";
  EXPECT_EQ(fake::calls.back(), "ARU_Finalize");
  EXPECT_TRUE(folder.Exists("KIRE0003.SAV"));
  DestroyMainWindow(nullptr);
}

// Windows ends the session while the system data is being written on the window's
// thread (the window's end, a restart), and the engine's variable read answers the
// message: the session end returns at once, where a write of its own would wait for
// the one beneath for good; the write beneath goes on, and the window ends.
TEST(ScriptLifeWindow, ASessionEndWithinTheSystemDataWriteReturns) {
  struct Case {
    const char *within;
    void (*act)(HWND window);
  };
  const Case cases[] = {{"the window's end", [](HWND window) { DestroyWindow(window); }},
                        {"a restart", [](HWND window) { PostMessageW(window, WM_COMMAND, CMD_TITLE, 1); }}};
  for (const Case &c : cases) {
    fake::Install();
    TestSaveFolder folder("session-end-in-write");
    HWND window = CreateMainWindow();
    ASSERT_NE(window, nullptr);
    SystemDataRequested = 1;
    fake::variablesBlock = Packed(4, 1);
    Signal returned;
    std::atomic<bool> hung{false};
    fake::onGetVariables = [&] {
      SendMessageW(window, WM_ENDSESSION, TRUE, 0);
      returned.Set();
    };
    std::thread watchdog([&] {
      if (returned.Wait()) return;
      hung = true;
      InterlockedExchange(&SystemDataLock, 0);  // lets the stuck write go on, so the test ends
    });
    c.act(window);
    PumpUntil([&] { return !IsWindow(window); });
    watchdog.join();
    EXPECT_FALSE(hung) << c.within << ": the session end waited for the write beneath it";
    EXPECT_FALSE(IsWindow(window)) << c.within << ": the window did not end";
    EXPECT_TRUE(folder.Exists("KIRESYS.SAV")) << c.within;
    EXPECT_EQ(fake::calls.back(), "ARU_Finalize") << c.within;
    DestroyMainWindow(nullptr);
  }
}

// Windows ends the session while a return to the title waits for a request of the
// script's under way (the restart answers sent messages meanwhile): the system data is
// written at once, the restart is carried out whole, and the window's end follows it;
// the engine is called for nothing after its finalisation.
TEST(ScriptLifeWindow, ASessionEndWithinARestartWaitsForIt) {
  fake::Install();
  TestSaveFolder folder("session-end-in-restart");
  HWND window = CreateMainWindow();
  ASSERT_NE(window, nullptr);
  SystemDataRequested = 1;
  fake::variablesBlock = Packed(4, 1);
  const size_t before = fake::calls.size();
  bool writtenAtOnce = false;
  InterlockedIncrement(&ScriptRequestsWaiting);  // a request under way, answered by the stop's wait
  std::thread session([&] {
    for (DWORD start = GetTickCount(); !ScriptBeingStopped() && GetTickCount() - start < 5000;) Sleep(1);
    SendMessageW(window, WM_ENDSESSION, TRUE, 0);
    writtenAtOnce = folder.Exists("KIRESYS.SAV");
    InterlockedDecrement(&ScriptRequestsWaiting);
  });
  PostMessageW(window, WM_COMMAND, CMD_TITLE, 1);
  PumpUntil([&] { return !IsWindow(window); });
  session.join();
  EXPECT_TRUE(writtenAtOnce) << "no system data when WM_ENDSESSION returned";
  std::vector<std::string> life;
  for (size_t i = before; i < fake::calls.size(); ++i)
    if (fake::calls[i].rfind("ARU_St", 0) == 0 || fake::calls[i] == "ARU_Finalize") life.push_back(fake::calls[i]);
  EXPECT_EQ(life, (std::vector<std::string>{"ARU_StopScript", "ARU_StartScript SYSTEM.ARU", "ARU_StopScript",
                                             "ARU_Finalize"}));
  EXPECT_EQ(fake::calls.back(), "ARU_Finalize") << "the engine was called after its finalisation";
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
