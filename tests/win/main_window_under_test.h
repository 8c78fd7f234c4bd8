// The program's main window, of its own class and procedure, over the fake engine.
#pragma once
#include <windows.h>

#include <cstring>

#include "app/host_state.h"
#include "app/main_window.h"
#include "res/resource.h"
#include "save/slots.h"
#include "tests/win/fake_engine.h"

// Null when the creation failed (engineStarts false: ARU_Initialize gives no window).
inline HWND CreateMainWindow(bool engineStarts = true) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSW wc = {};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = MainWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszMenuName = MAKEINTRESOURCEW(IDM_MAINMENU);
    wc.lpszClassName = L"KireloUnderTest";
    RegisterClassW(&wc);
    registered = true;
  }
  fake::initializeSucceeds = engineStarts;
  strcpy(StartScriptName, "SYSTEM.ARU");
  HWND window = CreateWindowExW(0, L"KireloUnderTest", L"test", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX |
                                WS_MAXIMIZEBOX, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
  return window;
}

// Also after a failed creation: the shutdown's PostQuitMessage is taken off the queue.
// The window's end keeps SaveLock for good, as the program ends with it: the next window
// of this process starts afresh.
inline void DestroyMainWindow(HWND window) {
  if (window) DestroyWindow(window);
  MSG quit;
  PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  MainWindow = nullptr;
  SaveLock = 0;
  WindowEnding = 0;
}
