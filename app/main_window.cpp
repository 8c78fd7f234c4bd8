#include "app/main_window.h"

#include <imm.h>

#include <cstdio>

#include "app/commands.h"
#include "app/host_state.h"
#include "app/ui_text.h"
#include "display/display.h"
#include "display/window_frame.h"
#include "engine/engine_api.h"
#include "app/host_functions.h"
#include "app/script_requests.h"
#include "movie/movie.h"
#include "save/seed_clock.h"
#include "save/settings.h"
#include "save/slot_labels.h"
#include "save/slots.h"
#include "save/spin_lock.h"
#include "save/system_data.h"

namespace {

void SendToEngine(UINT message, WPARAM wParam, LPARAM lParam) {
  if (EngineWindow) SendMessageW(EngineWindow, message, wParam, lParam);
}

// The window's end has written the system data: a session's end that comes later in
// the end (its waits answer sent messages) has nothing more to write.
bool EndWroteSystemData;

// The whole bring-up of the engine; false when the engine failed to initialise.
bool OnCreate(HWND window, const CREATESTRUCTW *create) {
  // Commands the first script sends during creation must reach this window.
  MainWindow = window;
  EndWroteSystemData = false;
  Instance = create->hInstance;
  SavedErrorMode = SetErrorMode(SEM_FAILCRITICALERRORS);
  StartupStep("window created");
  MainMenu = GetMenu(window);
  MenuBarShown = MenuPos1Enabled = MenuPos0Enabled = 1;
  ExitRequested = 0;
  ScriptEnded = 0;  // the script's life begins (a window of before ended it)
  EndScriptStop();

  FrameAsWindow(window, HWND_TOP);
  StartupStep("framing");
  ReadAndRepairSettings();  // written back once the script has started
  StartupStep("settings read and repaired");
  SetStartCheckMarks();
  StartupStep("check marks");
  BuildAllSlotLabels();
  StartupStep("slot labels");

  EngineWindow = EngineApi.ARU_Initialize(window, Instance, 48, 20480);
  if (!EngineWindow) {
    WriteRepairedSettings();
    MessageBoxCp932(window, "ARU.DLLの初期化に失敗しました", "エラー", MB_OK);
    return false;
  }
  StartupStep("ARU_Initialize");
  StatusFlag0 = StatusFlag1 = StatusFlag2 = 1;
  EngineApi.ARU_SetCdromDrive(0);
  RegisterArchives();
  RegisterHostFunctions();
  InitMoviePlayer(window, Instance, EngineWindow, 128, 129, 130);
  StartupStep("archives, host functions, movie player");
  EngineApi.ARU_ChangeSoundStatus(SoundStatus);
  if (ScreenMode == CMD_FULLSCREEN && !SwitchScreenMode(CMD_FULLSCREEN, window)) KeepWindowMode(false);

  StartupStep("sound status and screen mode");
  ScriptStarted = 1;
  AcquireSpinLock(&SaveLock);
  StartScriptRunning();
  ReleaseSpinLock(&SaveLock);
  // Nothing this thread does before it handles the script's first command reads the
  // file, and no command is handled before the creation is over.
  WriteRepairedSettings();
  PrepareSeedClock();
  return true;
}

void OnDestroy() {
  WindowEnding = 1;
  EndScript();        // a save of the engine's threads is over first
  BeginScriptStop();  // and so are the requests that wait for this thread
  WriteSystemData();  // only once the script has read its system data
  EndWroteSystemData = true;
  ShutdownMoviePlayer();
  EngineApi.ARU_StopScript();
  EngineApi.ARU_Finalize();
  if (ScreenMode == CMD_FULLSCREEN) RestoreDesktopMode();
  SetErrorMode(SavedErrorMode);
  PostQuitMessage(0);
}

// A close that comes while this thread serves a host function's request (the name
// dialog's own message loop runs the close), or within a restart or a player's save
// that answers sent messages while it waits, waits for it: stopping the script then
// would wait for a thread that waits for this one, or leave the restart or the save to
// go on against a finalised engine.
LPARAM DeferredClose;
bool CloseDeferred;

void OnClose(HWND window, LPARAM lParam) {
  ExitRequested = 0;
  if (WindowEnding) return;  // the end is under way, and answers messages while it waits
  if (WindowEndMustWait()) {
    // Asked with a question once, the close goes without one if any request wanted that.
    DeferredClose = CloseDeferred && DeferredClose != 0 ? DeferredClose : lParam;
    CloseDeferred = true;
    return;
  }
  if (lParam != 0 ||
      MessageBoxCp932(window, "終了しますか？", "終了確認", MB_OKCANCEL | MB_ICONQUESTION) == IDOK)
    DestroyWindow(window);
}

// A command from the player, a host function or the engine. A request a host function
// waits for is counted while it is served; a close that waited for it goes after it.
// The name dialog counts whoever asked for it: an engine thread, the engine on this
// thread (a host function called from within one of its calls or its window's
// messages: no InSendMessage), or a posted command. Its loop runs the player's commands,
// and the engine is never stopped or finalised beneath it.
LRESULT OnCommand(HWND window, WPARAM wParam, LPARAM lParam) {
  LRESULT result;
  {
    ServedScriptRequest served(wParam == CMD_ENTER_NAMES || (InSendMessage() && IsScriptRequestCommand(wParam)));
    result = HandleCommand(window, wParam, lParam);
  }
  if (CloseDeferred && !WindowEndMustWait()) {
    CloseDeferred = false;
    PostMessageW(window, WM_CLOSE, 0, DeferredClose);
  }
  return result;
}

// Windows ends the process once WM_ENDSESSION returns, without WM_DESTROY: the window's
// end, with everything it writes, comes now. Where it must wait (a name dialog, a
// restart or a save beneath), the system data is written now and the end follows that,
// should the process live on.
void OnEndSession(HWND window) {
  if (WindowEnding) {  // the end waits beneath for a save or the script's requests
    if (!EndWroteSystemData) WriteSystemData();
    return;
  }
  if (!WindowEndMustWait()) {
    DestroyWindow(window);
    return;
  }
  WriteSystemDataForSessionEnd();
  DeferredClose = 1;
  CloseDeferred = true;
}

void CloseInputMethodStatus(HWND window) {
  HWND ime = ImmGetDefaultIMEWnd(window);
  if (ime) SendMessageW(ime, WM_IME_CONTROL, IMC_CLOSESTATUSWINDOW, 0);
}

}  // namespace

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      if (!OnCreate(window, reinterpret_cast<const CREATESTRUCTW *>(lParam))) {
        // Destroying here runs the shutdown at once and makes creation fail.
        DestroyWindow(window);
        return -1;
      }
      break;
    case WM_DESTROY:
      OnDestroy();
      break;
    case WM_SIZE:
      if (wParam == SIZE_MINIMIZED) {
        SendMessageW(window, WM_COMMAND, CMD_WINDOWED, 0);
        return 0;
      }
      if (wParam == SIZE_MAXIMIZED) {
        SendMessageW(window, WM_COMMAND, CMD_FULLSCREEN, 0);
        return 0;
      }
      break;
    case WM_SETFOCUS:
      CloseInputMethodStatus(window);
      SendToEngine(WM_SETFOCUS, 0, 0);
      break;
    case WM_KILLFOCUS:
    case WM_ENTERMENULOOP:
      SendToEngine(WM_KILLFOCUS, 0, 0);
      break;
    case WM_EXITMENULOOP:
      SendToEngine(WM_SETFOCUS, 0, 0);
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_CLOSE:
      OnClose(window, lParam);
      return 0;
    case WM_DISPLAYCHANGE:
      if (ScreenMode == CMD_WINDOWED) OnDisplayChange(window);
      break;
    case WM_SYSKEYDOWN:
      if (ScreenMode == CMD_FULLSCREEN && wParam == VK_MENU) OnFullScreenAltKey(window);
      break;
    case WM_MOUSEMOVE:
      if (ScreenMode == CMD_FULLSCREEN) OnFullScreenPointer(window);
      break;
    case WM_MOUSEWHEEL:
      SendToEngine(WM_MOUSEWHEEL, wParam, lParam);
      break;
    case WM_COMMAND:
      return OnCommand(window, wParam, lParam);
    case WM_ENDSESSION:
      if (wParam) OnEndSession(window);
      return 0;
    default:
      if (message == WheelMessage && WheelMessage != 0) SendToEngine(WM_MOUSEWHEEL, wParam << 16, lParam);
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
