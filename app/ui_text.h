// The user-interface boundary: host texts are code page 932 bytes; what the player sees
// goes through the wide functions so it reads right whatever the system code page.
#pragma once
#include <windows.h>

#include "engine/wide_text.h"

int MessageBoxCp932(HWND owner, const char *text, const char *caption, UINT style);
