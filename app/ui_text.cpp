#include "app/ui_text.h"

std::wstring WideFromCp932(const char *text) {
  if (!text || !*text) return std::wstring();
  int n = MultiByteToWideChar(932, 0, text, -1, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring out(size_t(n), L'\0');
  MultiByteToWideChar(932, 0, text, -1, &out[0], n);
  out.resize(size_t(n - 1));
  return out;
}

int MessageBoxCp932(HWND owner, const char *text, const char *caption, UINT style) {
  return MessageBoxW(owner, WideFromCp932(text).c_str(), WideFromCp932(caption).c_str(), style);
}
