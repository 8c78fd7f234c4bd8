// EngineValue blocks (one value between engine and host) and the string accessors of
// single script variables. Blocks are movable local memory passed unlocked by handle.
#pragma once
#include <windows.h>

void FreeValue(HLOCAL value);
int TakeIntValue(HLOCAL value);            // 0 for null; releases the block
HLOCAL MakeIntValue(int x);                // null when memory is short
HLOCAL MakeStringValue(const char *text);  // null when memory is short
const char *TakeStringValue(HLOCAL value); // into the 512-byte take buffer; releases

// Script variable index as a string (into the 256-byte variable-string buffer), or null.
const char *GetExternalString(int index, int flag);
void SetExternalString(int index, const char *text, int flag);
