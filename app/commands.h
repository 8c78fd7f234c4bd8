// WM_COMMAND handling: menu items and the requests host functions post or send.
#pragma once
#include <windows.h>

#include "res/resource.h"

LRESULT HandleCommand(HWND window, WPARAM wParam, LPARAM lParam);

// Checks the member of a zero-terminated group equal to current, unchecks the rest,
// then redraws the bar and applies the enabling rule when the bar is shown.
void SetCheckMarks(const int *group, int current);
// The window's creation: the three groups (screen mode, music, voice) from the settings
// and the enabling rule, on the bar the window was created with. Set again, the bar
// would only be measured and drawn anew, once for each group.
void SetStartCheckMarks();

// Full screen could not be entered: window mode in memory and in the check marks, and
// in the settings file when the player asked for the change (store). A stored full
// screen that fails at start-up stays stored, so the next start tries it again.
void KeepWindowMode(bool store);
