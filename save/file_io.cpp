#include "save/file_io.h"

#include <cwchar>

#include "save/save_path.h"

long SimulatedWriteFailureAfter = -1;

namespace {

bool WritePart(HANDLE file, const void *data, size_t size, long &budget) {
  if (budget >= 0 && size_t(budget) < size) {
    DWORD written = 0;
    WriteFile(file, data, DWORD(budget), &written, nullptr);
    budget = -1;
    SimulatedWriteFailureAfter = -1;
    return false;
  }
  if (budget >= 0) budget -= long(size);
  DWORD written = 0;
  return WriteFile(file, data, DWORD(size), &written, nullptr) && written == size;
}

}  // namespace

bool ReplaceFileAtomically(const wchar_t *path, const FilePart *parts, size_t count) {
  wchar_t temp[SavePathSize];
  size_t n = wcslen(path);
  if (n + TempSuffixLength >= SavePathSize) return false;
  wmemcpy(temp, path, n);
  wmemcpy(temp + n, L".tmp", TempSuffixLength + 1);

  HANDLE file = CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  long budget = SimulatedWriteFailureAfter;
  bool ok = true;
  for (size_t i = 0; ok && i < count; ++i) ok = WritePart(file, parts[i].data, parts[i].size, budget);
  ok = ok && FlushFileBuffers(file);
  CloseHandle(file);
  if (ok) ok = MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  if (!ok) DeleteFileW(temp);
  return ok;
}
