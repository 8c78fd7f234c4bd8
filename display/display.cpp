/*
 * Switches the main window between window mode and 640 x 480 full screen, and keeps the frame, the
 * menu bar and the engine in step with display changes. Every system call goes through the Display
 * table so that a test can replace it. SetDisplayMode is the only path to the display settings;
 * the other functions build on it and on the frame helpers.
 */
#include "display/display.h"

#include <cstring>

#include "app/host_state.h"
#include "display/window_frame.h"
#include "engine/engine_api.h"
#include "save/settings.h"

namespace {

const int FullScreenWidth = 640, FullScreenHeight = 480;
const DWORD EnteredFullScreen = 0x2000, DisplayChangedInWindow = 0x1000;
const int WindowMode = 40030, FullScreenMode = 40031;

void DesktopDepthAndRate(int &bitsPerPixel, int &refreshRate) {
  HDC dc = GetDC(nullptr);
  bitsPerPixel = GetDeviceCaps(dc, BITSPIXEL);
  refreshRate = GetDeviceCaps(dc, VREFRESH);
  ReleaseDC(nullptr, dc);
}

void PaintEngine() {
  if (EngineWindow) SendMessageW(EngineWindow, WM_PAINT, 0, 0);
}

int CursorY() {
  POINT p = {};
  GetCursorPos(&p);
  return int(p.y);
}

}  // namespace

DisplaySystem Display = {EnumDisplaySettingsA, ChangeDisplaySettingsA, DesktopDepthAndRate, CursorY, GetSystemMetrics,
                         Sleep};

int SetDisplayMode(int width, int height, DWORD flags) {
  // The registry mode is tested with CDS_TEST first and applied only if that test succeeds.
  if (width == 0 || height == 0) {
    if (Display.change(nullptr, CDS_TEST) != DISP_CHANGE_SUCCESSFUL) return 0;
    return Display.change(nullptr, flags) == DISP_CHANGE_SUCCESSFUL ? 1 : 0;
  }
  int bits = 0, rate = 0;
  Display.desktop(bits, rate);
  // Walks the list from index 0 until enumerate fails. For example, asking for 640 x 480 on a
  // 32-bit, 60 Hz desktop skips every mode that differs in depth, size or rate, and any mode the
  // test call rejects.
  for (DWORD i = 0;; ++i) {
    DEVMODEA mode;
    memset(&mode, 0, sizeof mode);
    mode.dmSize = sizeof mode;
    if (!Display.enumerate(nullptr, i, &mode)) return 0;
    if (int(mode.dmBitsPerPel) != bits || int(mode.dmPelsWidth) != width || int(mode.dmPelsHeight) != height ||
        int(mode.dmDisplayFrequency) != rate || Display.change(&mode, CDS_TEST) != DISP_CHANGE_SUCCESSFUL)
      continue;
    // Only the first mode that qualifies is tried.
    return Display.change(&mode, flags) == DISP_CHANGE_SUCCESSFUL ? 1 : 0;
  }
}

void RestoreDesktopMode() { SetDisplayMode(0, 0, 0); }

bool SwitchScreenMode(int mode, HWND window) {
  if (mode == WindowMode) {
    // The display change this brings re-attaches the bar and drops the top-most state;
    // with no change to come, the window would stay a top-most pop-up without its bar.
    bool restored = SetDisplayMode(0, 0, 0) != 0;
    FrameAsWindow(window, HWND_TOP);
    if (!restored) OnDisplayChange(window);
    return true;
  }
  if (mode != FullScreenMode) return true;
  // The window becomes a borderless top-most pop-up of 640 x 480 at the origin before the mode
  // itself is changed.
  SetWindowLongW(window, GWL_STYLE, LONG(WS_POPUP));
  SetWindowPos(window, HWND_TOPMOST, 0, 0, FullScreenWidth, FullScreenHeight, SWP_SHOWWINDOW | SWP_FRAMECHANGED);
  if (!SetDisplayMode(FullScreenWidth, FullScreenHeight, CDS_FULLSCREEN)) {
    // No such mode, or the change was refused: the window as it is in window mode.
    FrameAsWindow(window, HWND_NOTOPMOST);
    AttachMenuBar(window);
    return false;
  }
  Display.pause(1000);  // let the display settle before the engine draws on it
  // The engine hears of full screen only after the mode has taken effect and the pause is over; on
  // the failure path above it is told nothing.
  EngineApi.ARU_ChangeDisplayStatus(EnteredFullScreen);
  DetachMenuBar(window);
  PaintEngine();
  return true;
}

void OnDisplayChange(HWND window) {
  FrameAsWindow(window, HWND_NOTOPMOST);
  if (!MenuBarShown) AttachMenuBar(window);
  EngineApi.ARU_ChangeDisplayStatus(DisplayChangedInWindow);
  InvalidateRect(nullptr, nullptr, TRUE);
}

void ShowFullScreenMenu(int show, HWND window) {
  if (ScreenMode != FullScreenMode) return;
  if (show && !MenuBarShown) {
    AttachMenuBar(window);
    SetWindowPos(window, HWND_TOPMOST, 0, Display.metric(SM_CYMENU) - Display.metric(SM_CYCAPTION),
                 FullScreenWidth, FullScreenHeight, SWP_SHOWWINDOW);
    PaintEngine();
  } else if (!show && MenuBarShown) {
    DetachMenuBar(window);
    SetWindowPos(window, HWND_TOPMOST, 0, 0, FullScreenWidth, FullScreenHeight, SWP_SHOWWINDOW);
    PaintEngine();
  }
}

void OnFullScreenPointer(HWND window) {
  int y = Display.cursorY();
  // Nothing happens unless the row differs from the last one seen. Then row 0 shows a hidden bar
  // and any other row hides a shown one; for example, rows 0 then 12 show the bar and then hide
  // it.
  if (y == LastCursorY) return;
  if (y == 0 && !MenuBarShown)
    ShowFullScreenMenu(1, window);
  else if (MenuBarShown)
    ShowFullScreenMenu(0, window);
  LastCursorY = y;
}

void OnFullScreenAltKey(HWND window) {
  if (!MenuBarShown) {
    ShowFullScreenMenu(1, window);
    // Recording the pointer's row keeps the next WM_MOUSEMOVE on that same row from hiding the bar
    // the key has just shown.
    LastCursorY = Display.cursorY();
  } else {
    ShowFullScreenMenu(0, window);
  }
}
