// A fresh folder of the test's own under %TEMP%, made the save folder.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "save/save_folder.h"

class TestSaveFolder {
 public:
  explicit TestSaveFolder(const char *name) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    path_ = std::string(temp) + "kirelo-" + name + "-" + std::to_string(GetCurrentProcessId()) + "\\";
    Clear();
    CreateDirectoryA(path_.c_str(), nullptr);
    strcpy(SaveFolder, path_.c_str());
  }
  ~TestSaveFolder() {
    Clear();
    RemoveDirectoryA(path_.c_str());
    SaveFolder[0] = '\0';
  }
  std::string File(const char *name) const { return path_ + name; }
  std::vector<unsigned char> Read(const char *name) const {
    std::vector<unsigned char> data;
    HANDLE f = CreateFileA(File(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return data;
    data.resize(GetFileSize(f, nullptr));
    DWORD got = 0;
    if (!data.empty()) ReadFile(f, data.data(), DWORD(data.size()), &got, nullptr);
    data.resize(got);
    CloseHandle(f);
    return data;
  }
  void Write(const char *name, const std::vector<unsigned char> &data) const {
    HANDLE f = CreateFileA(File(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    if (!data.empty()) WriteFile(f, data.data(), DWORD(data.size()), &put, nullptr);
    CloseHandle(f);
  }
  bool Exists(const char *name) const { return GetFileAttributesA(File(name).c_str()) != INVALID_FILE_ATTRIBUTES; }
  const std::string &Path() const { return path_; }

 private:
  void Clear() {
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((path_ + "*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((path_ + found.cFileName).c_str());
    } while (FindNextFileA(h, &found));
    FindClose(h);
  }
  std::string path_;
};
