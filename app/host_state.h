// Process-wide state of the host, shared by the shell, the engine binding, the
// persistence and the display code.
#pragma once
#include <windows.h>

// Start-up.
extern HINSTANCE Instance;
extern char StartScriptName[16];
extern volatile LONG ScriptRunning;
// Takes the running script for one operation that stops it (a save, a restart), in one
// step: of two that find it running at once, only one has it. False when it was not
// running.
inline bool ClaimScript() { return InterlockedCompareExchange(&ScriptRunning, 0, 1) == 1; }
extern UINT WheelMessage;
extern HWND MainWindow;

// Main window and engine lifecycle.
extern HWND EngineWindow;
extern HMENU MainMenu;
extern volatile LONG MenuBarShown;
extern volatile LONG MenuPos0Enabled;
extern volatile LONG MenuPos1Enabled;
extern volatile LONG ExitRequested;
extern volatile LONG StatusFlag0, StatusFlag1, StatusFlag2;
extern volatile LONG ScriptStarted;
extern int LastCursorY;
extern UINT SavedErrorMode;
// 1 from the window's destruction on: nothing more is asked of the player.
extern volatile LONG WindowEnding;

// Called with the name of each start-up step as it ends; null in the program (the
// bench's build of it times the steps).
extern void (*StartupStepDone)(const char *step);
inline void StartupStep(const char *step) {
  if (StartupStepDone) StartupStepDone(step);
}

// Fixed names.
extern const char MutexName[];
extern const char WindowClassName[];
extern const char WindowTitle[];
