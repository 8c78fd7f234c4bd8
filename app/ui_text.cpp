#include "app/ui_text.h"

int MessageBoxCp932(HWND owner, const char *text, const char *caption, UINT style) {
  return MessageBoxW(owner, WideFromCp932(text).c_str(), WideFromCp932(caption).c_str(), style);
}
