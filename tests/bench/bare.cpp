// The start-up baseline: loads the engine library as the program does (at load time),
// opens a window with the program's menu (menu 101 of the same resource file, so that
// the system's work on the menu's fonts weighs on both) and calls one entry point,
// whose journal line marks the moment.
#include <windows.h>

#include "engine/aru_api.h"
#include "res/resource.h"

extern "C" __declspec(dllimport) void ARU_CALL ARU_GetDLLVersion(BYTE *record);

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = instance;
  wc.lpszClassName = L"BareWindow";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, L"BareWindow", L"bare", WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT,
                                646, 524, nullptr, LoadMenuW(instance, MAKEINTRESOURCEW(IDM_MAINMENU)), instance,
                                nullptr);
  ShowWindow(window, show);
  UpdateWindow(window);
  BYTE record[AruVersionRecordSize];
  ARU_GetDLLVersion(record);
  DestroyWindow(window);
  return 0;
}
