// Changes the display mode from a process of its own, as a user changing the desktop
// does: setdisplay W H picks the first listed W x H mode at the present depth;
// setdisplay 0 0 returns to the mode stored in the registry. The exit code is the
// result of ChangeDisplaySettings, or 100 when there is no such mode.
#include <windows.h>

#include <cstdlib>

int main(int argc, char **argv) {
  if (argc != 3) return 101;
  DWORD width = DWORD(atoi(argv[1])), height = DWORD(atoi(argv[2]));
  if (width == 0 || height == 0) return int(ChangeDisplaySettingsA(nullptr, 0));
  DEVMODEA current = {}, mode = {};
  current.dmSize = mode.dmSize = sizeof mode;
  EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &current);
  for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &mode); ++i)
    if (mode.dmPelsWidth == width && mode.dmPelsHeight == height && mode.dmBitsPerPel == current.dmBitsPerPel)
      return int(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN));
  return 100;
}
