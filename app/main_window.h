// The main window: its procedure, framing and the engine's bring-up and shutdown.
#pragma once
#include <windows.h>

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Frame size for a client area, from the current system metrics.
int FrameWidth(int clientWidth);
int FrameHeight(int clientHeight);
// Windowed style, 640 x 480 client area, centred in the full-screen work area.
void FrameAsWindow(HWND window, HWND insertAfter);
