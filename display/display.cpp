#include "display/display.h"

#include "app/commands.h"
#include "app/host_state.h"
#include "app/main_window.h"
#include "engine/engine_api.h"

// The full-screen mode is not built yet: the setting is kept, the window stays.
LRESULT SwitchScreenMode(int) { return 0; }

void RestoreDesktopMode() {
  if (ChangeDisplaySettingsA(nullptr, CDS_TEST) == DISP_CHANGE_SUCCESSFUL) ChangeDisplaySettingsA(nullptr, 0);
}

void OnDisplayChange(HWND window) {
  FrameAsWindow(window, HWND_NOTOPMOST);
  if (!MenuBarShown) {
    SetMenu(window, MainMenu);
    MenuBarShown = 1;
    ApplyMenuEnabling();
  }
  EngineApi.ARU_ChangeDisplayStatus(0x1000);
  RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void FullScreenMenuBar(HWND, UINT) {}
