#include "save/save_folder.h"

#include <windows.h>
#include <shlobj.h>

#include "save/file_io.h"

char SaveFolder[SavePathSize];

namespace {

void DocumentsFolder(char *out) {
  out[0] = '\0';
  IMalloc *allocator = nullptr;
  if (FAILED(SHGetMalloc(&allocator)) || !allocator) return;
  LPITEMIDLIST list = nullptr;
  if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_PERSONAL, &list)) && list) {
    if (!SHGetPathFromIDListA(list, out)) out[0] = '\0';
    allocator->Free(list);
  }
  allocator->Release();
}

}  // namespace

void PrepareSaveFolder() {
  SaveFolder[0] = '\0';
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;  // 148
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  GetVersionExA(&version);
#pragma GCC diagnostic pop
  if (version.dwPlatformId != VER_PLATFORM_WIN32_NT || version.dwMajorVersion < 6) return;

  char documents[MAX_PATH + 1];
  DocumentsFolder(documents);
  char folder[SavePathSize], tessaline[SavePathSize];
  if (!ComposeSaveFolder(documents, folder, tessaline)) return;  // too long: program's directory
  CreateDirectoryA(tessaline, nullptr);
  folder[strlen(folder) - 1] = '\0';
  CreateDirectoryA(folder, nullptr);
  strcpy(SaveFolder, folder);
  strcat(SaveFolder, "\\");
}

bool SavePath(const char *name, char *out) { return ComposeSavePath(SaveFolder, name, out); }

bool ReplaceSaveFile(const char *name, const void *data, size_t size) {
  char path[SavePathSize];
  if (!SavePath(name, path)) return false;
  FilePart part = {data, size};
  return ReplaceFileAtomically(path, &part, 1);
}
