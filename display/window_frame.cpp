#include "display/window_frame.h"

#include "app/host_state.h"
#include "display/framing_math.h"

namespace {

const DWORD WindowedStyle = 0x00CB0000;  // caption, system menu, minimise, maximise
const int ClientWidth = 640, ClientHeight = 480;
const UINT MenuEnabled = MF_BYPOSITION | MF_ENABLED;              // 0x400
const UINT MenuGreyed = MF_BYPOSITION | MF_GRAYED | MF_DISABLED;  // 0x403

}  // namespace

int FrameWidth(int clientWidth) {
  return FrameWidthFor(clientWidth, GetSystemMetrics(SM_CXEDGE), GetSystemMetrics(SM_CXBORDER));
}

int FrameHeight(int clientHeight) {
  return FrameHeightFor(clientHeight, GetSystemMetrics(SM_CYMENUSIZE), GetSystemMetrics(SM_CYSIZE),
                        GetSystemMetrics(SM_CYEDGE), GetSystemMetrics(SM_CYBORDER));
}

void FrameAsWindow(HWND window, HWND insertAfter) {
  int width = FrameWidth(ClientWidth), height = FrameHeight(ClientHeight);
  int x = CentreOffset(GetSystemMetrics(SM_CXFULLSCREEN), width);
  int y = CentreOffset(GetSystemMetrics(SM_CYFULLSCREEN), height);
  SetWindowLongW(window, GWL_STYLE, LONG(WindowedStyle));
  SetWindowPos(window, insertAfter, x, y, width, height, SWP_SHOWWINDOW | SWP_FRAMECHANGED);
}

void ApplyMenuEnabling() {
  HMENU load = GetSubMenu(MainMenu, 1);
  EnableMenuItem(load, 1, MenuPos1Enabled ? MenuEnabled : MenuGreyed);
  EnableMenuItem(load, 0, MenuPos0Enabled ? MenuEnabled : MenuGreyed);
}

void AttachMenuBar(HWND window) {
  SetMenu(window, MainMenu);
  ApplyMenuEnabling();
  MenuBarShown = 1;
}
