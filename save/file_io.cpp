#include "save/file_io.h"

#include <cwchar>

#include "save/save_path.h"

ReplaceStepHook ReplaceStepFault;

namespace {

bool Faulty(const wchar_t *path, ReplaceStep step, size_t part = 0) {
  return ReplaceStepFault && ReplaceStepFault(path, step, part);
}

bool WritePart(HANDLE file, const wchar_t *path, const FilePart &part, size_t index) {
  DWORD written = 0;
  if (Faulty(path, ReplaceStep::Write, index)) {
    WriteFile(file, part.data, DWORD(part.size / 2), &written, nullptr);  // torn, as on a full disk
    return false;
  }
  return WriteFile(file, part.data, DWORD(part.size), &written, nullptr) && written == part.size;
}

// Renames temp over path. A reader that has the old file open (the engine reading a
// picture, a virus scanner) makes the rename fail for a moment: it is tried again for
// up to a second.
bool RenameOver(const wchar_t *temp, const wchar_t *path) {
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    DWORD error = GetLastError();
    if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || attempt == 50) return false;
    if (Faulty(path, ReplaceStep::RenameRetry)) return false;
    Sleep(20);
  }
}

// path + ".tmp" into temp (SavePathSize characters); false when it does not fit.
bool TempPath(const wchar_t *path, wchar_t *temp) {
  size_t n = wcslen(path);
  if (n + TempSuffixLength >= SavePathSize) return false;
  wmemcpy(temp, path, n);
  wmemcpy(temp + n, L".tmp", TempSuffixLength + 1);
  return true;
}

}  // namespace

HANDLE OpenForReading(const wchar_t *path) {
  return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, 0, nullptr);
}

bool ReplaceFileAtomically(const wchar_t *path, const FilePart *parts, size_t count) {
  wchar_t temp[SavePathSize];
  if (!TempPath(path, temp)) return false;

  if (Faulty(path, ReplaceStep::Create)) return false;
  HANDLE file = CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  for (size_t i = 0; ok && i < count; ++i) ok = WritePart(file, path, parts[i], i);
  ok = ok && !Faulty(path, ReplaceStep::Flush) && FlushFileBuffers(file);
  CloseHandle(file);
  ok = ok && !Faulty(path, ReplaceStep::Rename) && RenameOver(temp, path);
  if (!ok) DeleteFileW(temp);
  if (ok) Faulty(path, ReplaceStep::Replaced);
  return ok;
}

void RemoveUnfinishedReplacement(const wchar_t *path) {
  wchar_t temp[SavePathSize];
  if (TempPath(path, temp)) DeleteFileW(temp);
}
