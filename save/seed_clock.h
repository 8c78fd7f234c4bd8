// The clock that seeds the save files' keystream.
#pragma once
#include <windows.h>

// timeGetTime of winmm.dll, which is loaded only when first needed: loading it (with
// the sound drivers' library it brings) is no part of the start-up. GetTickCount should
// winmm be missing.
DWORD SeedClock();
// Loads winmm now, when it is not yet: the window's creation calls it once the script has
// started, and every save before it suspends the engine, since a thread the suspension
// froze inside the loader would hold the loader's lock.
void PrepareSeedClock();
