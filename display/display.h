// Display modes: window and full screen, display changes, the full-screen menu bar.
#pragma once
#include <windows.h>

// Switches to the given mode (40030 window, 40031 full screen); returns 0.
LRESULT SwitchScreenMode(int mode);
// Puts the desktop's own display mode back, if the system accepts it.
void RestoreDesktopMode();
// Windowed mode after a display change: re-frame, re-attach the bar, tell the engine.
void OnDisplayChange(HWND window);
// Full screen: reveals or hides the menu bar for WM_MOUSEMOVE and Alt (WM_SYSKEYDOWN).
void FullScreenMenuBar(HWND window, UINT message);
