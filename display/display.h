// Display modes: window mode, 640 x 480 full screen, display changes and the menu bar
// that full screen shows on demand.
#pragma once
#include <windows.h>

// The system calls of this unit, so that a test can present its own modes and pointer.
struct DisplaySystem {
  BOOL(WINAPI *enumerate)(LPCSTR device, DWORD index, DEVMODEA *mode);  // EnumDisplaySettingsA
  LONG(WINAPI *change)(DEVMODEA *mode, DWORD flags);                    // ChangeDisplaySettingsA
  void (*desktop)(int &bitsPerPixel, int &refreshRate);                 // the present mode's depth and rate
  int (*cursorY)();                                                     // the pointer's screen row
  int(WINAPI *metric)(int index);                                      // GetSystemMetrics
  void(WINAPI *pause)(DWORD milliseconds);                              // Sleep
};
extern DisplaySystem Display;

// Width and height at the desktop's present depth and refresh rate: the first such mode
// the system lists and accepts is applied with flags. 0 for either size: the mode
// stored in the registry. 1 when the display mode was changed, else 0.
int SetDisplayMode(int width, int height, DWORD flags);
// Back to the registry's display mode, if the system accepts it.
void RestoreDesktopMode();

// 40031 enters full screen, 40030 returns to window mode. False when full screen could
// not be entered: the window is then framed and centred as in window mode with its
// menu bar, and the engine has been told nothing. On the way back, the display change
// that the restored mode brings finishes the window (OnDisplayChange); when the mode
// cannot be restored, that handling runs at once.
bool SwitchScreenMode(int mode, HWND window);

// Window mode after a display change: re-frame, re-attach the bar, tell the engine.
void OnDisplayChange(HWND window);

// Full screen only: show 1 reveals the menu bar at the top of the screen, 0 hides it.
void ShowFullScreenMenu(int show, HWND window);
// Full screen only: the pointer at the screen's top row reveals the bar, a move to
// another row hides it (WM_MOUSEMOVE); the Alt key alternates (WM_SYSKEYDOWN).
void OnFullScreenPointer(HWND window);
void OnFullScreenAltKey(HWND window);
