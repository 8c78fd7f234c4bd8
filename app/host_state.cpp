/*
 * Defines the process-wide globals declared in host_state.h, which start zero or null until
 * start-up sets them, and the fixed names used for the single-instance mutex, the window class and
 * the window title.
 */
#include "app/host_state.h"

HINSTANCE Instance;
char StartScriptName[16];
volatile LONG ScriptRunning;
UINT WheelMessage;
HWND MainWindow;

HWND EngineWindow;
HMENU MainMenu;
volatile LONG MenuBarShown;
volatile LONG MenuPos0Enabled;
volatile LONG MenuPos1Enabled;
volatile LONG ExitRequested;
volatile LONG StatusFlag0, StatusFlag1, StatusFlag2;
volatile LONG ScriptStarted;
int LastCursorY;
UINT SavedErrorMode;
volatile LONG WindowEnding;
void (*StartupStepDone)(const char *step);

const char MutexName[] = "KIRELO";
const char WindowClassName[] = "KIRELO";
const char WindowTitle[] = "Kirelo ～Nasuhe～ TRIVANT PACK";
