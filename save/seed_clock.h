// The clock that seeds the save files' keystream.
#pragma once
#include <windows.h>

// timeGetTime of winmm.dll, which is loaded only when first needed: loading it (with
// the sound drivers' library it brings) is no part of the start-up. GetTickCount should
// winmm be missing.
DWORD SeedClock();
// Loads winmm now: the window's creation calls it once the script has started, so that
// the first save does not wait for it while the engine is suspended.
void PrepareSeedClock();
