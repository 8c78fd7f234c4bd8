// The main window's frame in window mode and its menu bar.
#pragma once
#include <windows.h>

// Frame size for a client area, from the current system metrics.
int FrameWidth(int clientWidth);
int FrameHeight(int clientHeight);
// Windowed style, 640 x 480 client area, centred in the full-screen work area.
void FrameAsWindow(HWND window, HWND insertAfter);

// Enables or greys entries 1 and 0 of the second top-level menu from the two flags.
void ApplyMenuEnabling();
// Attaches MainMenu to the window, applies the enabling rule, sets MenuBarShown.
void AttachMenuBar(HWND window);
