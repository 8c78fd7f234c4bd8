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
// Takes the bar away (full screen): clears MenuBarShown.
void DetachMenuBar(HWND window);
// Sets MenuPos0Enabled and, while the bar is shown, the entry's state (host function 6,
// on the engine's thread). A bar attached meanwhile on the window's thread always ends
// with the entry as the flag says.
void SetMenuPos0Enabled(int enabled);
