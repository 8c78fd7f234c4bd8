#include "app/ui_text.h"

#include "app/host_state.h"

int MessageBoxCp932(HWND owner, const char *text, const char *caption, UINT style) {
  int answer = MessageBoxW(owner, WideFromCp932(text).c_str(), WideFromCp932(caption).c_str(), style);
  WakeModalLoops();
  return answer;
}

void WakeModalLoops() {
  if (MainWindow) PostMessageW(MainWindow, WM_NULL, 0, 0);
}
