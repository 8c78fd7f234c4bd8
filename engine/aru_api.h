// Entry points of the script engine ARU.DLL, shared by the host and the stand-in
// engine so that both agree on names, signatures and calling convention.
#pragma once
#include <windows.h>

#define ARU_CALL __cdecl

extern "C" {
// A host function: one EngineValue argument block (or null), one result block (or null).
typedef HLOCAL(ARU_CALL *HostFunction)(HLOCAL argument);
}

// X(result, name, parameters), in the order the host resolves them.
#define ARU_ENTRY_POINTS(X)                                                            \
  X(void, ARU_SetExternalVariables, (int first, int count, HLOCAL block, int flag))    \
  X(HLOCAL, ARU_GetExternalVariables, (int first, int count, DWORD *size, int flag))   \
  X(HLOCAL, ARU_GetScreenSnapshot, (const BYTE *key, DWORD *value, int flag))          \
  X(void, ARU_Suspend, (void))                                                         \
  X(void, ARU_Resume, (void))                                                          \
  X(void, ARU_StopScript, (void))                                                      \
  X(void, ARU_StartScript, (const char *name))                                         \
  X(void, ARU_ChangeDisplayStatus, (DWORD status))                                     \
  X(void, ARU_ChangeSoundStatus, (DWORD status))                                       \
  X(void, ARU_GetDLLVersion, (BYTE *record))                                           \
  X(HWND, ARU_Initialize, (HWND window, HINSTANCE instance, int param1, int param2))   \
  X(void, ARU_Finalize, (void))                                                        \
  X(void, ARU_SetSearchPath, (const char *path))                                       \
  X(void, ARU_SetCdromDrive, (int drive))                                              \
  X(void, ARU_RegisterArchive, (const char *name))                                     \
  X(void, ARU_RegisterFunction, (HostFunction function, int index))

// Size of the record ARU_GetDLLVersion fills: four 32-bit numbers, then text.
enum { AruVersionRecordSize = 128, AruVersionTextSize = 112 };

// The script variables the engine keeps: 0 .. AruVariableCount - 1.
enum { AruVariableCount = 9472 };
