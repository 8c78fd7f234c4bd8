#include "app/name_entry.h"

// The dialog is not built yet: the names stay as the script set them.
void RunNameEntry(HWND, int) {}
