// The user-interface boundary: host texts are code page 932 bytes; what the player sees
// goes through the wide functions so it reads right whatever the system code page.
#pragma once
#include <windows.h>

#include "engine/wide_text.h"

// A message box; afterwards the loops of other boxes and dialogs are woken (below).
int MessageBoxCp932(HWND owner, const char *text, const char *caption, UINT style);

// A box or dialog ended from within another's message loop (its button pressed while a
// later one was open) ends only when its own loop takes one more message, and drops
// that message: a command posted then, the script's exit request say, would be lost.
// A message of no meaning, posted as each of ours ends, is the one it drops.
void WakeModalLoops();
