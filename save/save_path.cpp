#include "save/save_path.h"

#include <cstring>

#include "engine/cp932.h"

bool EndsWithBackslash(const char *text) {
  bool last = false;
  for (size_t i = 0; text[i];) {
    unsigned char c = (unsigned char)text[i];
    last = c == '\\';
    i += (IsCp932LeadByte(c) && text[i + 1]) ? 2 : 1;
  }
  return last;
}

bool ComposeSaveFolder(const char *documents, char *out, char *tessaline) {
  out[0] = tessaline[0] = '\0';
  const char *separator = (documents[0] && EndsWithBackslash(documents)) ? "" : "\\";
  size_t need = strlen(documents) + strlen(separator) + strlen("Tessaline\\Kirelo\\");
  if (need > SaveFolderMaxLength) return false;
  strcpy(tessaline, documents);
  strcat(tessaline, separator);
  strcat(tessaline, "Tessaline");
  strcpy(out, tessaline);
  strcat(out, "\\Kirelo\\");
  return true;
}

bool ComposeSavePath(const char *folder, const char *name, char *out) {
  size_t a = strlen(folder), b = strlen(name);
  if (a + b >= SavePathSize) {
    out[0] = '\0';
    return false;
  }
  memcpy(out, folder, a);
  memcpy(out + a, name, b + 1);
  return true;
}
