#include "save/spin_lock.h"

void AcquireSpinLock(volatile LONG *lock) {
  while (InterlockedExchange(lock, 1) == 1) Sleep(1);
}
