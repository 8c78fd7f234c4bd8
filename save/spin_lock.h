// Spin locks guarding the save files and slot tables.
#pragma once
#include <windows.h>

// Exchanges the word with 1 until it was not 1, sleeping 1 ms between tries.
void AcquireSpinLock(volatile LONG *lock);
inline void ReleaseSpinLock(volatile LONG *lock) { InterlockedExchange(lock, 0); }

// Waits up to ms milliseconds, handling meanwhile the messages other threads send this
// one: a thread that owns windows must not stop answering them while it waits for a
// lock another thread holds.
void WaitAnsweringSentMessages(DWORD ms);
