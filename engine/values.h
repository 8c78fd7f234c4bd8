// EngineValue blocks (one value between engine and host) and the string accessors of
// single script variables. Blocks are movable local memory passed unlocked by handle.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

void FreeValue(HLOCAL value);
int TakeIntValue(HLOCAL value);            // 0 for null; releases the block
HLOCAL MakeIntValue(int x);                // null when memory is short
HLOCAL MakeStringValue(const char *text);  // null when memory is short
const char *TakeStringValue(HLOCAL value); // into the 512-byte take buffer; releases

// Script variable index as a string (into the 256-byte variable-string buffer), or null.
const char *GetExternalString(int index, int flag);
void SetExternalString(int index, const char *text, int flag);

// The packed variables first .. first + count - 1 from the engine, as far as the block
// really reaches (never beyond its size, whatever size is reported); the block is
// released. False when the engine gives no block.
bool TakeExternalVariables(int first, int count, int flag, std::vector<uint8_t> &out);
