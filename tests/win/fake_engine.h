// A recording engine for unit tests: EngineApi filled with fakes that journal their
// calls, and a main window that records the commands it receives.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/engine_api.h"

namespace fake {

extern std::vector<std::string> calls;     // "ARU_StopScript", "ARU_RegisterArchive DATA.ARA", ...
extern std::vector<BYTE> variablesBlock;   // what ARU_GetExternalVariables hands out (first call)
extern std::vector<BYTE> subBlock;         // for variables 256 on instead, when not empty
extern bool variablesNull;                 // return no block at all
extern DWORD reportedSize;                 // the size reported; -1: the real one
extern std::vector<std::vector<BYTE>> setBlocks;
extern HLOCAL lastHandedOut;               // the last block ARU_GetExternalVariables gave
extern HostFunction registered[256];       // the function registered under each index
extern std::vector<BYTE> snapshot;         // what ARU_GetScreenSnapshot hands out; empty: none
extern LONG pendingAtStart;                // PendingSlot when ARU_StartScript was called
extern bool initializeSucceeds;            // ARU_Initialize gives a child window (else null)
extern std::function<void()> onSuspend;    // runs inside the next ARU_Suspend, once
extern std::function<void()> onResume;     // runs inside the next ARU_Resume, once
extern std::function<void()> onStartScript;  // runs inside the next ARU_StartScript, once
extern std::function<void()> onStopScript;   // runs inside the next ARU_StopScript, once
extern std::function<void()> onGetVariables;  // runs inside the next ARU_GetExternalVariables, once
extern LARGE_INTEGER suspendedAt, resumedAt;  // the clock at the last ARU_Suspend and ARU_Resume
struct CallClock {
  LARGE_INTEGER entered, left;
};
extern CallClock variablesCall, snapshotCall;  // the last ARU_GetExternalVariables and ARU_GetScreenSnapshot

// Fills EngineApi with the fakes and clears the records.
void Install();

struct Command {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool sent;  // sent from another thread (InSendMessage), not posted
};

// Called on the window's thread for each recorded message, while it is handled; its
// result is the message's (0 when there is none).
extern std::function<LRESULT(const Command &)> onCommand;

// A hidden top-level window with menu 101 that records WM_COMMAND and WM_CLOSE.
// It becomes MainWindow and MainMenu.
class MainWindowStandIn {
 public:
  MainWindowStandIn();
  ~MainWindowStandIn();
  // Handles posted messages that are waiting, then returns everything recorded.
  std::vector<Command> Drain();
  HWND window;
};

// The state flags of entry position of the load menu (popup 1 of MainMenu), the count
// of its items in the high byte left out: MF_POPUP with MF_GRAYED and MF_DISABLED as set.
UINT LoadMenuEntryState(int position);
const UINT EntryEnabled = MF_POPUP, EntryGreyed = MF_POPUP | MF_GRAYED | MF_DISABLED;

}  // namespace fake
