// The protagonist name-entry dialog on three string variables.
#pragma once
#include <windows.h>

// The three names, code page 932, at most 31 bytes each; they keep their texts between
// dialogs of one run.
enum { NameBufferSize = 32 };
extern char Surname[NameBufferSize], GivenName[NameBufferSize], Nickname[NameBufferSize];

// Command 40700: reads variables firstVariable .. + 2 into the buffers (a variable that
// holds no string leaves its buffer as it was), runs the dialog and writes the buffers
// back into the variables, after OK and Cancel alike.
void RunNameEntry(HWND window, int firstVariable);

INT_PTR CALLBACK NameEntryProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
