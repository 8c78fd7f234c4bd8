// Spin locks guarding the save files and slot tables.
#pragma once
#include <windows.h>

// Exchanges the word with 1 until it was not 1, sleeping 1 ms between tries.
void AcquireSpinLock(volatile LONG *lock);
inline void ReleaseSpinLock(volatile LONG *lock) { InterlockedExchange(lock, 0); }
