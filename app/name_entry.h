// The protagonist name-entry dialog on three string variables.
#pragma once
#include <windows.h>

void RunNameEntry(HWND window, int firstVariable);
