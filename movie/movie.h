// Movie playback in a child window over the client area, driven by host functions.
#pragma once
#include <windows.h>

// Registers the movie host functions under the three indices (load-time link).
void MovieSetup(HWND window, HINSTANCE instance, HWND engineWindow, int playIndex, int stopIndex,
                int playingIndex);
void MovieRelease();
// Acts on commands 59000 (play) and 59001 (stop); ignores everything else.
void MovieDispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
