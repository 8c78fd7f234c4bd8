// Process entry: single instance, program directory, engine library, colour depth,
// save folder, window class, main window and the message loop.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "app/colour_depth.h"
#include "app/host_state.h"
#include "app/main_window.h"
#include "app/ui_text.h"
#include "engine/engine_api.h"
#include "res/resource.h"
#include "save/save_folder.h"

namespace {

// Another copy runs: bring its window to the front.
int ActivateRunningCopy() {
  // The names are widened from code page 932 because the class is registered with the wide API.
  // Whether a window is found or not, this process returns 0.
  HWND found = FindWindowW(WideFromCp932(WindowClassName).c_str(), WideFromCp932(WindowTitle).c_str());
  if (found) {
    // A minimised window is restored before it is brought to the front.
    ShowWindow(found, SW_RESTORE);
    SetForegroundWindow(found);
  }
  return 0;
}

void RegisterMainClass() {
  std::wstring className = WideFromCp932(WindowClassName);
  WNDCLASSW wc = {};
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = MainWindowProc;
  wc.hInstance = Instance;
  wc.hIcon = LoadIconW(Instance, L"GAME_ICON");
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  // The menu comes from the resource, and OnCreate takes it with GetMenu.
  wc.lpszMenuName = MAKEINTRESOURCEW(IDM_MAINMENU);
  wc.lpszClassName = className.c_str();
  RegisterClassW(&wc);
}

int RunMessageLoop() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // The exit code is WM_QUIT's wParam, which is 0 from OnDestroy's PostQuitMessage. A GetMessageW
  // error also ends the loop.
  return int(message.wParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR, int showCommand) {
  CreateMutexA(nullptr, TRUE, MutexName);  // held until the process ends
  // The last error is read straight after CreateMutexA, before any other call can change it.
  if (GetLastError() == ERROR_ALREADY_EXISTS) return ActivateRunningCopy();

  EnterProgramDirectory();
  // On failure LoadEngineLibrary returns a text naming what is missing, which goes into the error
  // box; on success it returns null.
  if (const char *missing = LoadEngineLibrary()) {
    char text[160];
    snprintf(text, sizeof text, "ARU.DLLの読み込みに失敗しました: %s", missing);
    MessageBoxCp932(nullptr, text, "エラー", MB_ICONHAND);
    return -1;
  }

  Instance = instance;
  strcpy(StartScriptName, "SYSTEM.ARU");
  ScriptRunning = 0;
  StartupStep("library and program directory");
  if (CheckColourDepth() != 0) return -1;
  StartupStep("colour depth");
  PrepareSaveFolder();
  StartupStep("save folder");
  WheelMessage = RegisterWindowMessageA("MSWHEEL_ROLLMSG");
  // In Win32 previousInstance is always null, so the class is registered on every start.
  if (!previousInstance) RegisterMainClass();
  StartupStep("window class");

  HWND window = CreateWindowExW(0, WideFromCp932(WindowClassName).c_str(), WideFromCp932(WindowTitle).c_str(),
                                WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, Instance, nullptr);
  // OnCreate has already set MainWindow during WM_CREATE. When OnCreate fails, creation returns
  // null and the program exits with -1.
  MainWindow = window;
  if (!window) return -1;
  ShowWindow(window, showCommand);
  UpdateWindow(window);
  return RunMessageLoop();
}
