#include "app/script_requests.h"

#include "movie/movie.h"
#include "res/resource.h"
#include "save/spin_lock.h"

volatile LONG ScriptRequestsWaiting;

namespace {

// 1 from the beginning of a stop to the next start.
volatile LONG StopUnderWay;
// Requests the window's thread is serving, nested (window's thread only).
int RequestsServed;
// Restarts and player's saves under way on the window's thread, nested.
int BusyDepth;

}  // namespace

bool SendScriptRequest(HWND window, WPARAM command, LPARAM lParam, LRESULT *result) {
  if (result) *result = 0;
  // Counted before the gate is read, and the stop closes the gate before it reads the
  // count (both interlocked): either the stop waits for this request, or this request
  // sees the gate closed.
  InterlockedIncrement(&ScriptRequestsWaiting);
  const bool open = InterlockedCompareExchange(&StopUnderWay, 0, 0) == 0;
  if (open) {
    LRESULT answer = SendMessageW(window, WM_COMMAND, command, lParam);
    if (result) *result = answer;
  }
  InterlockedDecrement(&ScriptRequestsWaiting);
  return open;
}

bool IsScriptRequestCommand(WPARAM command) {
  const WORD low = LOWORD(command);
  return command == CMD_ENTER_NAMES || low == MoviePlayCommand || low == MovieStopCommand || low == MoviePollCommand;
}

ServedScriptRequest::ServedScriptRequest(bool counted) : counted(counted) {
  if (counted) ++RequestsServed;
}

ServedScriptRequest::~ServedScriptRequest() {
  if (counted) --RequestsServed;
}

bool ServingScriptRequest() { return RequestsServed > 0; }

WindowThreadBusy::WindowThreadBusy() { ++BusyDepth; }

WindowThreadBusy::~WindowThreadBusy() { --BusyDepth; }

bool WindowEndMustWait() { return RequestsServed > 0 || BusyDepth > 0; }

bool BeginScriptStop() {
  if (ServingScriptRequest()) return false;
  InterlockedExchange(&StopUnderWay, 1);
  for (DWORD start = GetTickCount();
       InterlockedCompareExchange(&ScriptRequestsWaiting, 0, 0) > 0 && GetTickCount() - start < 10000;)
    WaitAnsweringSentMessages(1);
  return true;
}

void EndScriptStop() { InterlockedExchange(&StopUnderWay, 0); }

bool ScriptBeingStopped() { return InterlockedCompareExchange(&StopUnderWay, 0, 0) != 0; }
