/*
 * Stands in for the engine. Each fake appends a formatted line to calls under a lock, serves the
 * blocks the test set, and runs a one-shot hook. Some fakes also stamp performance-counter times.
 * Install resets that state and points every EngineApi entry at the fakes, so it must run before
 * the host code is exercised. MainWindowStandIn creates a window whose procedure keeps WM_COMMAND
 * and WM_CLOSE in received, and it publishes that window as MainWindow and MainMenu. Drain pumps
 * the queue and hands the records over.
 */
#include "tests/win/fake_engine.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "app/host_state.h"
#include "app/script_requests.h"
#include "res/resource.h"
#include "save/slots.h"

namespace fake {

std::vector<std::string> calls;
std::vector<BYTE> variablesBlock, subBlock;
bool variablesNull;
DWORD reportedSize;
std::vector<std::vector<BYTE>> setBlocks;
HLOCAL lastHandedOut;
HostFunction registered[256];
std::vector<BYTE> snapshot;
LONG pendingAtStart;
bool initializeSucceeds;
std::function<void()> onSuspend, onResume, onStartScript, onStopScript, onGetVariables;
LARGE_INTEGER suspendedAt, resumedAt;
CallClock variablesCall, snapshotCall;
std::function<LRESULT(const Command &)> onCommand;

namespace {

std::vector<Command> received;

std::mutex recordLock;  // engine threads of the tests call the fakes too

// The text is cut to 255 characters by vsnprintf. Only the append is locked, because fakes may be
// called from engine threads.
void Record(const char *format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::lock_guard<std::mutex> hold(recordLock);
  calls.push_back(text);
}

// Runs a hook once: the next call runs none.
void RunOnce(std::function<void()> &hook) {
  std::function<void()> once;
  once.swap(hook);
  if (once) once();
}

// The block's whole size, as LocalSize reports it, is copied, so tests can inspect the block after
// the host has freed it.
void ARU_CALL SetExternalVariables(int first, int count, HLOCAL block, int flag) {
  Record("ARU_SetExternalVariables %d %d %d", first, count, flag);
  SIZE_T size = LocalSize(block);
  const BYTE *p = static_cast<const BYTE *>(LocalLock(block));
  setBlocks.emplace_back(p, p + size);
  LocalUnlock(block);
}

// Marks the clock when the call is entered and again when it returns.
struct Clocked {
  explicit Clocked(CallClock &clock) : clock(clock) { QueryPerformanceCounter(&clock.entered); }
  ~Clocked() { QueryPerformanceCounter(&clock.left); }
  CallClock &clock;
};

// A request from variable 256 gets subBlock when that is filled, and variablesBlock otherwise.
// With variablesNull set, null is returned and *size is left unwritten. A reportedSize other than
// -1 is reported in place of the real size.
HLOCAL ARU_CALL GetExternalVariables(int first, int count, DWORD *size, int flag) {
  Clocked clocked(variablesCall);
  Record("ARU_GetExternalVariables %d %d %d", first, count, flag);
  RunOnce(onGetVariables);
  if (variablesNull) return nullptr;
  const std::vector<BYTE> &served = (first == 256 && !subBlock.empty()) ? subBlock : variablesBlock;
  HLOCAL block = LocalAlloc(LMEM_MOVEABLE, served.size());
  memcpy(LocalLock(block), served.data(), served.size());
  LocalUnlock(block);
  lastHandedOut = block;
  *size = reportedSize == DWORD(-1) ? DWORD(served.size()) : reportedSize;
  return block;
}

// Only whether all 16 key bytes match the fixed table is recorded. The size argument is ignored,
// and an empty snapshot gives null.
HLOCAL ARU_CALL GetScreenSnapshot(const BYTE *key, DWORD *, int flag) {
  Clocked clocked(snapshotCall);
  static const BYTE expectedKey[16] = {0x96, 0x77, 0xD6, 0xBD, 0xCB, 0xEB, 0xBD, 0xAB};
  Record("ARU_GetScreenSnapshot %d%s", flag, memcmp(key, expectedKey, 16) == 0 ? "" : " (another key)");
  if (snapshot.empty()) return nullptr;
  HLOCAL block = LocalAlloc(LMEM_MOVEABLE, snapshot.size());
  memcpy(LocalLock(block), snapshot.data(), snapshot.size());
  LocalUnlock(block);
  return block;
}
void ARU_CALL Suspend() {
  QueryPerformanceCounter(&suspendedAt);
  Record("ARU_Suspend");
  RunOnce(onSuspend);
}
void ARU_CALL Resume() {
  QueryPerformanceCounter(&resumedAt);
  Record("ARU_Resume");
  RunOnce(onResume);
}
void ARU_CALL StopScript() {
  Record("ARU_StopScript");
  RunOnce(onStopScript);
}
void ARU_CALL StartScript(const char *name) {
  Record("ARU_StartScript %s", name);
  pendingAtStart = PendingSlot;
  RunOnce(onStartScript);
}
void ARU_CALL ChangeDisplayStatus(DWORD s) { Record("ARU_ChangeDisplayStatus 0x%lX", (unsigned long)s); }
void ARU_CALL ChangeSoundStatus(DWORD s) { Record("ARU_ChangeSoundStatus 0x%08lX", (unsigned long)s); }
// The four DWORDs take bytes 0 to 15. Bytes 16 to 127 are then filled with 'x' and no terminating
// zero.
void ARU_CALL GetDLLVersion(BYTE *record) {
  Record("ARU_GetDLLVersion");
  const DWORD numbers[4] = {2, 0, 5, 1234};
  memcpy(record, numbers, sizeof numbers);
  memset(record + 16, 'x', 112);  // no terminator: the host must not run past the record
}
// On success the engine window is a 640 by 480 STATIC child of the host window.
HWND ARU_CALL Initialize(HWND window, HINSTANCE, int a, int b) {
  Record("ARU_Initialize %d %d", a, b);
  if (!initializeSucceeds) return nullptr;
  return CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 640, 480, window, nullptr, GetModuleHandleW(nullptr),
                         nullptr);
}
void ARU_CALL Finalize() { Record("ARU_Finalize"); }
void ARU_CALL SetSearchPath(const char *path) { Record("ARU_SetSearchPath %s", path); }
void ARU_CALL SetCdromDrive(int drive) { Record("ARU_SetCdromDrive %d", drive); }
void ARU_CALL RegisterArchive(const char *name) { Record("ARU_RegisterArchive %s", name); }
// An index outside 0 to 255 is recorded but not stored.
void ARU_CALL RegisterFunction(HostFunction function, int index) {
  Record("ARU_RegisterFunction %d", index);
  if (index >= 0 && index < 256) registered[index] = function;
}

// sent is taken from InSendMessage, so tests can tell a message sent from another thread from a
// posted one.
LRESULT CALLBACK RecorderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND || message == WM_CLOSE) {
    received.push_back({message, wParam, lParam, InSendMessage() != FALSE});
    return onCommand ? onCommand(received.back()) : 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// ScriptEnded is cleared and EndScriptStop is called first, so each test starts with the script's
// life fresh.
void Install() {
  // A fresh script's life: a window ended by an earlier test left it ended.
  ScriptEnded = 0;
  EndScriptStop();
  calls.clear();
  setBlocks.clear();
  for (HostFunction &f : registered) f = nullptr;
  variablesBlock.clear();
  subBlock.clear();
  snapshot.clear();
  variablesNull = false;
  initializeSucceeds = false;
  onSuspend = onResume = onStartScript = onStopScript = onGetVariables = nullptr;
  reportedSize = DWORD(-1);
  EngineApi.ARU_SetExternalVariables = SetExternalVariables;
  EngineApi.ARU_GetExternalVariables = GetExternalVariables;
  EngineApi.ARU_GetScreenSnapshot = GetScreenSnapshot;
  EngineApi.ARU_Suspend = Suspend;
  EngineApi.ARU_Resume = Resume;
  EngineApi.ARU_StopScript = StopScript;
  EngineApi.ARU_StartScript = StartScript;
  EngineApi.ARU_ChangeDisplayStatus = ChangeDisplayStatus;
  EngineApi.ARU_ChangeSoundStatus = ChangeSoundStatus;
  EngineApi.ARU_GetDLLVersion = GetDLLVersion;
  EngineApi.ARU_Initialize = Initialize;
  EngineApi.ARU_Finalize = Finalize;
  EngineApi.ARU_SetSearchPath = SetSearchPath;
  EngineApi.ARU_SetCdromDrive = SetCdromDrive;
  EngineApi.ARU_RegisterArchive = RegisterArchive;
  EngineApi.ARU_RegisterFunction = RegisterFunction;
}

// The class is registered only once per process. The window lacks WS_VISIBLE, so it stays hidden,
// but it still loads the real main menu. All three menu flags start at 1.
MainWindowStandIn::MainWindowStandIn() {
  static bool classRegistered = false;
  if (!classRegistered) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = RecorderProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"FakeMainWindow";
    RegisterClassW(&wc);
    classRegistered = true;
  }
  window = CreateWindowExW(0, L"FakeMainWindow", L"fake", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                           LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDM_MAINMENU)),
                           GetModuleHandleW(nullptr), nullptr);
  received.clear();
  MainWindow = window;
  MainMenu = GetMenu(window);
  MenuBarShown = MenuPos0Enabled = MenuPos1Enabled = 1;
}

// The globals are cleared so that nothing later uses the destroyed window or its menu.
MainWindowStandIn::~MainWindowStandIn() {
  DestroyWindow(window);
  MainWindow = nullptr;
  MainMenu = nullptr;
}

// Every posted message on this thread is dispatched first, so posted commands are recorded before
// the swap empties received.
std::vector<Command> MainWindowStandIn::Drain() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  std::vector<Command> out;
  out.swap(received);
  return out;
}

UINT LoadMenuEntryState(int position) {
  // For a popup item the high byte holds the item count, so the mask keeps only the state flags.
  return GetMenuState(GetSubMenu(MainMenu, 1), UINT(position), MF_BYPOSITION) & 0xFF;
}

}  // namespace fake
