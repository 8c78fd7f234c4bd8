/*
 * Sleeping spin acquisition and a message-answering bounded wait.
 */
#include "save/spin_lock.h"

void AcquireSpinLock(volatile LONG *lock) {
  while (InterlockedExchange(lock, 1) == 1) Sleep(1);
}

void WaitAnsweringSentMessages(DWORD ms) {
  MsgWaitForMultipleObjects(0, nullptr, FALSE, ms, QS_SENDMESSAGE);
  MSG message;
  // Peeking delivers pending sent messages; posted ones stay queued.
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}
