// The main window: its procedure and the engine's bring-up and shutdown.
#pragma once
#include <windows.h>

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// SendMessage of a command for a host function, counted in ScriptRequestsWaiting; the
// window hears when the wait is over (ScriptRequestEndedMessage), for a close that
// waited for it.
enum { ScriptRequestEndedMessage = WM_APP + 1 };
LRESULT SendScriptRequest(HWND window, WPARAM command, LPARAM lParam);
