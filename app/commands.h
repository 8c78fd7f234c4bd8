// WM_COMMAND handling: menu items and the requests host functions post or send.
#pragma once
#include <windows.h>

#include "res/resource.h"

LRESULT HandleCommand(HWND window, WPARAM wParam, LPARAM lParam);

// Checks the member of a zero-terminated group equal to current, unchecks the rest,
// then redraws the bar and applies the enabling rule when the bar is shown.
void SetCheckMarks(const int *group, int current);

// Enables or greys entries 1 and 0 of the second top-level menu from the two flags.
void ApplyMenuEnabling();
