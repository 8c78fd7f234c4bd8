/*
 * Sizes and centres the main window for window mode, and attaches, detaches and enables its menu
 * bar. MenuStateLock serialises the enable flags, MenuBarShown and the entries' states between the
 * window's thread and the engine's thread, which calls SetMenuPos0Enabled.
 */
#include "display/window_frame.h"

#include "app/host_state.h"
#include "display/framing_math.h"
#include "save/spin_lock.h"

namespace {

const DWORD WindowedStyle = 0x00CB0000;  // caption, system menu, minimise, maximise
const int ClientWidth = 640, ClientHeight = 480;
const UINT MenuEnabled = MF_BYPOSITION | MF_ENABLED;              // 0x400
const UINT MenuGreyed = MF_BYPOSITION | MF_GRAYED | MF_DISABLED;  // 0x403

// The enable flags, MenuBarShown and the entries' states change together under it.
volatile LONG MenuStateLock;

// The caller holds MenuStateLock, so neither flag can change between the two entries.
void ApplyMenuEnablingLocked() {
  HMENU load = GetSubMenu(MainMenu, 1);
  EnableMenuItem(load, 1, MenuPos1Enabled ? MenuEnabled : MenuGreyed);
  EnableMenuItem(load, 0, MenuPos0Enabled ? MenuEnabled : MenuGreyed);
}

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
  // A frame larger than the area gives a negative offset.
  int x = CentreOffset(GetSystemMetrics(SM_CXFULLSCREEN), width);
  int y = CentreOffset(GetSystemMetrics(SM_CYFULLSCREEN), height);
  SetWindowLongW(window, GWL_STYLE, LONG(WindowedStyle));
  SetWindowPos(window, insertAfter, x, y, width, height, SWP_SHOWWINDOW | SWP_FRAMECHANGED);
}

void ApplyMenuEnabling() {
  AcquireSpinLock(&MenuStateLock);
  ApplyMenuEnablingLocked();
  ReleaseSpinLock(&MenuStateLock);
}

void AttachMenuBar(HWND window) {
  // SetMenu runs outside the lock, but the entries are set and MenuBarShown is raised under it. A
  // racing SetMenuPos0Enabled that comes first only stores the flag, and this enabling then reads
  // it; one that comes after finds the bar shown and sets the entry itself.
  SetMenu(window, MainMenu);
  AcquireSpinLock(&MenuStateLock);
  ApplyMenuEnablingLocked();
  MenuBarShown = 1;
  ReleaseSpinLock(&MenuStateLock);
}

void DetachMenuBar(HWND window) {
  AcquireSpinLock(&MenuStateLock);
  SetMenu(window, nullptr);
  MenuBarShown = 0;
  ReleaseSpinLock(&MenuStateLock);
}

void SetMenuPos0Enabled(int enabled) {
  AcquireSpinLock(&MenuStateLock);
  MenuPos0Enabled = enabled;
  if (MenuBarShown) EnableMenuItem(GetSubMenu(GetMenu(MainWindow), 1), 0, enabled ? MenuEnabled : MenuGreyed);
  ReleaseSpinLock(&MenuStateLock);
}
