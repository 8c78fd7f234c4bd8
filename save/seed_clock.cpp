/*
 * Looks up timeGetTime once, on first use, in a function-local static; the library stays loaded,
 * and GetTickCount stands in when the lookup fails.
 */
#include "save/seed_clock.h"

namespace {

typedef DWORD(WINAPI *Clock)();

Clock TimeGetTime() {
  static const Clock clock = [] {
    HMODULE winmm = LoadLibraryW(L"winmm.dll");
    return winmm ? reinterpret_cast<Clock>(reinterpret_cast<void *>(GetProcAddress(winmm, "timeGetTime"))) : nullptr;
  }();
  return clock;
}

}  // namespace

DWORD SeedClock() {
  Clock clock = TimeGetTime();
  return clock ? clock() : GetTickCount();
}

void PrepareSeedClock() { TimeGetTime(); }
