/*
 * Refuses to start on a screen whose bits per pixel are not accepted, showing the player an error
 * box and returning -1.
 */
#include "app/colour_depth.h"

#include <windows.h>

#include "app/ui_text.h"

int CheckColourDepthOf(int bitsPerPixel) {
  if (ColourDepthAccepted(bitsPerPixel)) return 0;
  MessageBoxCp932(nullptr,
                  "画面モードが256色以下では実行できません。画面のプロパティで32,768色以上に変更して下さい",
                  "エラー", MB_ICONHAND);
  return -1;
}

int CheckColourDepth() {
  // The device context is released before the check, so it is not held while the message box is
  // open.
  HDC dc = GetDC(nullptr);
  int bits = GetDeviceCaps(dc, BITSPIXEL);
  ReleaseDC(nullptr, dc);
  return CheckColourDepthOf(bits);
}
