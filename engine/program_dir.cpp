/*
 * Cuts the path at its last backslash: C:\Game\a.exe gives 7 (C:\Game), and C:\a.exe gives 3
 * (C:\).
 */
#include "engine/program_dir.h"

size_t ProgramDirectoryLength(const wchar_t *modulePath) {
  if (!modulePath) return 0;
  size_t last = 0;
  bool found = false;
  for (size_t i = 0; modulePath[i]; ++i)
    if (modulePath[i] == L'\\') {
      last = i;
      found = true;
    }
  if (!found || last == 0) return 0;
  return modulePath[last - 1] == L':' ? last + 1 : last;
}
