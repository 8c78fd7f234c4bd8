// The user-interface boundary: host texts are code page 932 bytes; what the player sees
// goes through the wide functions so it reads right whatever the system code page.
#pragma once
#include <windows.h>

#include "engine/wide_text.h"

// A message box, with the other boxes and dialogs of this thread disabled while it is
// open (below); disabled in its turn beneath a later one, it takes no press.
int MessageBoxCp932(HWND owner, const char *text, const char *caption, UINT style);

// While one of our boxes or dialogs is open, the others of this thread that are open
// beneath it (their loops run it) are disabled. A box ended from within a later one's
// loop would end only when its own loop takes one more message, and drop that message:
// the player's next command, or the script's exit request, would be lost.
class OtherBoxesDisabled {
 public:
  OtherBoxesDisabled();
  ~OtherBoxesDisabled();
  OtherBoxesDisabled(const OtherBoxesDisabled &) = delete;
  OtherBoxesDisabled &operator=(const OtherBoxesDisabled &) = delete;

 private:
  static BOOL CALLBACK Disable(HWND window, LPARAM self);
  HWND disabled_[16];
  int count_ = 0;
};
