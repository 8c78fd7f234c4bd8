#include "app/ui_text.h"

#include <cwchar>

int MessageBoxCp932(HWND owner, const char *text, const char *caption, UINT style) {
  OtherBoxesDisabled others;
  return MessageBoxW(owner, WideFromCp932(text).c_str(), WideFromCp932(caption).c_str(), style);
}

OtherBoxesDisabled::OtherBoxesDisabled() { EnumThreadWindows(GetCurrentThreadId(), Disable, LPARAM(this)); }

OtherBoxesDisabled::~OtherBoxesDisabled() {
  for (int i = 0; i < count_; ++i)
    if (IsWindow(disabled_[i])) EnableWindow(disabled_[i], TRUE);
}

BOOL CALLBACK OtherBoxesDisabled::Disable(HWND window, LPARAM param) {
  auto *self = reinterpret_cast<OtherBoxesDisabled *>(param);
  wchar_t name[16] = L"";
  GetClassNameW(window, name, 16);
  if (self->count_ < 16 && wcscmp(name, L"#32770") == 0 && IsWindowVisible(window) && IsWindowEnabled(window)) {
    EnableWindow(window, FALSE);
    self->disabled_[self->count_++] = window;
  }
  return TRUE;
}
