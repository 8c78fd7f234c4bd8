// Requests of the engine's threads that wait for the window's thread: a host function
// that needs the window (15, 128 to 130) sends it a command and waits for the answer.
// The engine's ARU_StopScript may wait for its threads without answering messages, so
// the script is never stopped while such a request waits: a stop closes the gate first
// (a request that comes from then on returns at once, unsent), then lets the requests
// under way finish, answering them; the next start opens the gate again.
#pragma once
#include <windows.h>

// Requests sent and not yet answered.
extern volatile LONG ScriptRequestsWaiting;

// SendMessage of the command to the window, counted while it waits. False, nothing
// sent and *result 0, while the script is being stopped or has ended.
bool SendScriptRequest(HWND window, WPARAM command, LPARAM lParam, LRESULT *result = nullptr);

// Whether the command is one that host functions send to the window and wait for.
bool IsScriptRequestCommand(WPARAM command);

// Window's thread: counts a request being served (around the command handler), so
// that a close or a restart coming from within its own message loop (the name
// dialog's) can tell that stopping the script now would wait for that request.
struct ServedScriptRequest {
  explicit ServedScriptRequest(bool counted);
  ~ServedScriptRequest();
  bool counted;
};
bool ServingScriptRequest();

// Window's thread: counts a restart or a player's save under way, which may answer
// messages sent to this thread while it waits (a window's end among them).
struct WindowThreadBusy {
  WindowThreadBusy();
  ~WindowThreadBusy();
};
// Whether the window's end must wait for what this thread does beneath it: a request
// served (the name dialog's loop), a restart or a player's save. Stopping the script
// there would wait for a thread that waits for this one, or the restart or save would
// go on against an engine already finalised.
bool WindowEndMustWait();

// Window's thread, before ARU_StopScript: closes the gate and waits (at most 10 s) for
// the requests under way, answering them. False, the gate left open, when a request is
// being served beneath this call: it cannot finish before the stop does.
bool BeginScriptStop();
// Before ARU_StartScript: requests are carried out again.
void EndScriptStop();
// From BeginScriptStop to EndScriptStop (and after the window's end): a request sent
// just before is answered without asking the player anything.
bool ScriptBeingStopped();
