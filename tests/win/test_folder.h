// A fresh folder of the test's own under %TEMP%, made the save folder.
#pragma once
#include <windows.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "save/save_folder.h"

// Gives a test its own empty folder under the temp path and points the global SaveFolder at it
// until destruction, when the folder is emptied, removed and SaveFolder cleared, so two live
// objects would share one SaveFolder.
class TestSaveFolder {
 public:
  // subfolder: an extra level under the test's folder, for names a code page lacks.
  explicit TestSaveFolder(const char *name, const wchar_t *subfolder = nullptr) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // Each byte of the name is widened on its own, so only ASCII names come out unchanged; the
    // process id keeps parallel test processes apart, e.g. "kirelo-load-1234\".
    root_ = std::wstring(temp) + L"kirelo-" + std::wstring(name, name + strlen(name)) + L"-" +
            std::to_wstring(GetCurrentProcessId()) + L"\\";
    path_ = subfolder ? root_ + subfolder + L"\\" : root_;
    // Clear empties a folder already left at this path before the test starts.
    Clear();
    // The root goes first because CreateDirectoryW makes one level only; a folder that already
    // exists is left as is.
    CreateDirectoryW(root_.c_str(), nullptr);
    CreateDirectoryW(path_.c_str(), nullptr);
    wcscpy(SaveFolder, path_.c_str());
  }
  ~TestSaveFolder() {
    Clear();
    // RemoveDirectoryW removes only empty folders, so files are cleared first and the subfolder
    // goes before the root.
    RemoveDirectoryW(path_.c_str());
    RemoveDirectoryW(root_.c_str());
    SaveFolder[0] = L'\0';
  }
  std::wstring File(const char *name) const { return path_ + std::wstring(name, name + strlen(name)); }
  std::vector<unsigned char> Read(const char *name) const {
    std::vector<unsigned char> data;
    HANDLE f = CreateFileW(File(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return data;
    // A missing file gives an empty vector; the result is trimmed to the bytes ReadFile actually
    // delivered.
    data.resize(GetFileSize(f, nullptr));
    DWORD got = 0;
    if (!data.empty()) ReadFile(f, data.data(), DWORD(data.size()), &got, nullptr);
    data.resize(got);
    CloseHandle(f);
    return data;
  }
  void Write(const char *name, const std::vector<unsigned char> &data) const {
    // CREATE_ALWAYS truncates an existing file, so empty data leaves an empty file.
    HANDLE f = CreateFileW(File(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    if (!data.empty()) WriteFile(f, data.data(), DWORD(data.size()), &put, nullptr);
    CloseHandle(f);
  }
  bool Exists(const char *name) const { return GetFileAttributesW(File(name).c_str()) != INVALID_FILE_ATTRIBUTES; }
  void Remove(const char *name) const { DeleteFileW(File(name).c_str()); }
  const std::wstring &Path() const { return path_; }

 private:
  void Clear() {
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((path_ + L"*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
      // Only plain files are deleted; nested folders stay and would make the later
      // RemoveDirectoryW calls fail.
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((path_ + found.cFileName).c_str());
    } while (FindNextFileW(h, &found));
    FindClose(h);
  }
  std::wstring root_, path_;
};
