/*
 * Composes the save folder and file paths, checking each length against SavePathSize before
 * copying.
 */
#include "save/save_path.h"

#include <cwchar>

bool EndsWithBackslash(const wchar_t *text) {
  size_t n = wcslen(text);
  return n > 0 && text[n - 1] == L'\\';
}

bool ComposeSaveFolder(const wchar_t *documents, wchar_t *out, wchar_t *tessaline) {
  out[0] = tessaline[0] = L'\0';
  const wchar_t *separator = (documents[0] && EndsWithBackslash(documents)) ? L"" : L"\\";
  size_t need = wcslen(documents) + wcslen(separator) + wcslen(L"Tessaline\\Kirelo\\");
  // need is out's whole length: "C:\Docs" needs 7 + 1 + 17 = 25, at most 243.
  if (need > SaveFolderMaxLength) return false;
  wcscpy(tessaline, documents);
  wcscat(tessaline, separator);
  wcscat(tessaline, L"Tessaline");
  wcscpy(out, tessaline);
  wcscat(out, L"\\Kirelo\\");
  return true;
}

bool ComposeSavePath(const wchar_t *folder, const char *name, wchar_t *out) {
  size_t a = wcslen(folder), b = 0;
  while (name[b]) ++b;
  // >= keeps room for the terminator: a 247-character folder plus a 12-character name, 259, fits.
  if (a + b >= SavePathSize) {
    out[0] = L'\0';
    return false;
  }
  wmemcpy(out, folder, a);
  // The terminator is copied too; bytes widen as unsigned.
  for (size_t i = 0; i <= b; ++i) out[a + i] = wchar_t((unsigned char)name[i]);
  return true;
}
