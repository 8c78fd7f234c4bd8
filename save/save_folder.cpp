/*
 * Locates and creates the per-user save folder, then turns ASCII save names into full paths
 * beneath it for atomic replacement, deletion and whole-file reads. PrepareSaveFolder fills
 * SaveFolder, which every other function here prefixes to the name; left empty, it leaves the bare
 * name.
 */
#include "save/save_folder.h"

#include <windows.h>
#include <shlobj.h>

#include <cwchar>

#include "save/file_io.h"

wchar_t SaveFolder[SavePathSize];

namespace {

// The user's documents folder as UTF-16 text, so that no code page can spoil a name.
void DocumentsFolder(wchar_t *out) {
  out[0] = L'\0';
  IMalloc *allocator = nullptr;
  if (FAILED(SHGetMalloc(&allocator)) || !allocator) return;
  LPITEMIDLIST list = nullptr;
  if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_PERSONAL, &list)) && list) {
    if (!SHGetPathFromIDListW(list, out)) out[0] = L'\0';
    allocator->Free(list);
  }
  allocator->Release();
}

}  // namespace

void PrepareSaveFolder() {
  SaveFolder[0] = L'\0';
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;  // 148
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  GetVersionExA(&version);
#pragma GCC diagnostic pop
  if (version.dwPlatformId != VER_PLATFORM_WIN32_NT || version.dwMajorVersion < 6) return;

  wchar_t documents[MAX_PATH + 1];
  DocumentsFolder(documents);
  wchar_t folder[SavePathSize], tessaline[SavePathSize];
  if (!ComposeSaveFolder(documents, folder, tessaline)) return;  // too long: program's directory
  // CreateDirectoryW makes one level only, so the parent comes first; the failure for an existing
  // folder is ignored.
  CreateDirectoryW(tessaline, nullptr);
  // Drops the trailing backslash that ComposeSaveFolder always appends, for CreateDirectoryW; it
  // is put back below.
  folder[wcslen(folder) - 1] = L'\0';
  CreateDirectoryW(folder, nullptr);
  wcscpy(SaveFolder, folder);
  wcscat(SaveFolder, L"\\");
}

bool SavePath(const char *name, wchar_t *out) { return ComposeSavePath(SaveFolder, name, out); }

bool ReplaceSaveFile(const char *name, const void *data, size_t size) {
  FilePart part = {data, size};
  return ReplaceSaveFile(name, &part, 1);
}

bool ReplaceSaveFile(const char *name, const FilePart *parts, size_t count) {
  size_t total = 0;
  for (size_t i = 0; i < count; ++i) {
    // Compared by subtraction so the sum cannot overflow, total staying at most DataFileMaxSize:
    // parts of 20 and 13 MiB stop at the second, since 13 > 32 - 20.
    if (parts[i].size > DataFileMaxSize - total) return false;  // ReadSaveFile would refuse it
    total += parts[i].size;
  }
  wchar_t path[SavePathSize];
  return SavePath(name, path) && ReplaceFileAtomically(path, parts, count);
}

void RemoveUnfinishedSaveFile(const char *name) {
  wchar_t path[SavePathSize];
  if (SavePath(name, path)) RemoveUnfinishedReplacement(path);
}

bool DeleteSaveFile(const char *name) {
  wchar_t path[SavePathSize];
  return SavePath(name, path) && DeleteFileW(path);
}

HLOCAL ReadSaveFile(const char *name, DWORD minSize, DWORD &size) {
  wchar_t path[SavePathSize];
  if (!SavePath(name, path)) return nullptr;
  HANDLE file = OpenForReading(path);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  DWORD high = 0;
  // size is set before any check, so the caller sees the file size even when null comes back; a
  // nonzero high means 4 GiB or more.
  size = GetFileSize(file, &high);
  HLOCAL block = nullptr;
  if (high == 0 && size != INVALID_FILE_SIZE && size >= minSize && size <= DataFileMaxSize)
    block = LocalAlloc(LMEM_MOVEABLE, size);
  if (block) {
    DWORD got = 0;
    void *p = LocalLock(block);
    bool whole = p && ReadFile(file, p, size, &got, nullptr) && got == size;
    LocalUnlock(block);
    // LocalFree returns null on success, which becomes the result; a block that is returned is
    // unlocked, and the caller locks it to read.
    if (!whole) block = LocalFree(block);
  }
  CloseHandle(file);
  return block;
}
