/*
 * Converts text between code page 932 and UTF-16, each way in two passes: the first sizes the
 * output, terminator included, the second fills it.
 */
#include "engine/wide_text.h"

std::wstring WideFromCp932(const char *text) {
  if (!text || !*text) return std::wstring();
  int n = MultiByteToWideChar(932, 0, text, -1, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring out(size_t(n), L'\0');
  MultiByteToWideChar(932, 0, text, -1, &out[0], n);
  out.resize(size_t(n - 1));
  return out;
}

bool Cp932FromWide(const wchar_t *text, std::string &out) {
  out.clear();
  if (!text || !*text) return true;
  BOOL lossy = FALSE;
  int n = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, text, -1, nullptr, 0, nullptr, &lossy);
  // Fails when some character has no exact code page 932 form.
  if (n <= 0 || lossy) return false;
  out.assign(size_t(n), '\0');
  WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, text, -1, &out[0], n, nullptr, &lossy);
  out.resize(size_t(n - 1));
  return !lossy;
}
