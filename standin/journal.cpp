/*
 * Appends timestamped lines to a journal file that other processes may share, and keeps a
 * per-process count of each text so scripts can wait for a line. The first call to Journal or
 * JournalCount runs EnsureOpen, which sets up the critical section, the clock start and the named
 * mutex; the file itself opens at the first line written. Each line is formatted outside the lock,
 * then counted and appended under the critical section (this process's threads) and the named
 * mutex (other processes). JournalClose closes the file, and the next line reopens it. The helpers
 * at the end convert between code page 932, UTF-8 and UTF-16.
 */
#include "standin/standin.h"

#include <cstdarg>
#include <cstdio>
#include <map>

namespace {

CRITICAL_SECTION journalLock;
// Set once by EnsureOpen; JournalAtExit and JournalClose do nothing before it.
bool journalLockReady = false;
// Opened at the first line written, and again after JournalClose.
HANDLE journalFile = INVALID_HANDLE_VALUE;
// Several processes (a second copy of the program, a program a script runs) write the
// same journal: each line is appended under this lock, so none is lost or mixed.
HANDLE journalMutex;
// Keyed by the text alone, without time or process id, and kept only in this process.
std::map<std::string, int> lineCounts;  // texts journaled so far, for scripts that wait on them
LARGE_INTEGER clockStart, clockFrequency;

// The journal sits beside ARU.DLL unless ARU_JOURNAL names another file.
std::wstring JournalPath() {
  wchar_t buffer[MAX_PATH * 2];
  DWORD n = GetEnvironmentVariableW(L"ARU_JOURNAL", buffer, MAX_PATH * 2);
  if (n > 0 && n < MAX_PATH * 2) return buffer;
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&JournalPath), &self);
  n = GetModuleFileNameW(self, buffer, MAX_PATH * 2);
  std::wstring path(buffer, n);
  size_t slash = path.find_last_of(L"\\/");
  // Keeps the directory with its trailing slash; with no slash, the journal lands in the current
  // directory.
  path = (slash == std::wstring::npos) ? L"" : path.substr(0, slash + 1);
  return path + L"aru-journal.txt";
}

void EnsureOpen() {
  if (!journalLockReady) {
    InitializeCriticalSection(&journalLock);
    QueryPerformanceFrequency(&clockFrequency);
    QueryPerformanceCounter(&clockStart);
    // Named in the session's Local namespace, so processes of one session share it.
    journalMutex = CreateMutexW(nullptr, FALSE, L"Local\\ARU-standin-journal");
    journalLockReady = true;
  }
}

}  // namespace

void Journal(const char *format, ...) {
  EnsureOpen();
  char text[4096];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);

  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  // Milliseconds since this process's first journal call.
  double ms = 1000.0 * double(now.QuadPart - clockStart.QuadPart) / double(clockFrequency.QuadPart);
  char line[4200];
  // For example "12.345 4321 call ARU_Suspend", then a newline.
  int n = snprintf(line, sizeof line, "%.3f %lu %s\n", ms, GetCurrentProcessId(), text);
  if (n < 0) return;
  // snprintf returns the length it wanted; a longer line is cut to the buffer and loses its
  // newline.
  if (n >= int(sizeof line)) n = sizeof line - 1;

  EnterCriticalSection(&journalLock);
  // Counted even when the file cannot be opened, so waits on lines still work.
  ++lineCounts[text];
  if (journalFile == INVALID_HANDLE_VALUE) {
    journalFile = CreateFileW(JournalPath().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (journalFile != INVALID_HANDLE_VALUE) {
    // Other processes get 5 s; after that the line is written without the mutex. Any result but a
    // time-out counts as holding it.
    bool held = journalMutex && WaitForSingleObject(journalMutex, 5000) != WAIT_TIMEOUT;
    LARGE_INTEGER end = {};
    // Another process may have appended since the last write, so each write goes to the current
    // end; OPEN_ALWAYS keeps what the file held.
    SetFilePointerEx(journalFile, end, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(journalFile, line, DWORD(n), &written, nullptr);
    if (held) ReleaseMutex(journalMutex);
  }
  LeaveCriticalSection(&journalLock);
}

int JournalCount(const std::string &text) {
  EnsureOpen();
  EnterCriticalSection(&journalLock);
  auto found = lineCounts.find(text);
  int n = found == lineCounts.end() ? 0 : found->second;
  LeaveCriticalSection(&journalLock);
  return n;
}

void JournalDisplayMode() {
  DEVMODEA mode = {};
  mode.dmSize = sizeof mode;
  if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode))
    Journal("display %lux%lu %lu @%lu", mode.dmPelsWidth, mode.dmPelsHeight, mode.dmBitsPerPel,
            mode.dmDisplayFrequency);
  else
    Journal("display unknown");
}

void JournalAtExit(const char *text) {
  // Tries the lock for about 500 ms and gives up without writing if another thread keeps holding
  // it, so the detach never blocks on it.
  if (!journalLockReady) return;
  for (int tries = 0; tries < 500; ++tries) {
    if (TryEnterCriticalSection(&journalLock)) {
      LeaveCriticalSection(&journalLock);
      Journal("%s", text);
      JournalClose();
      return;
    }
    Sleep(1);
  }
}

void JournalClose() {
  if (!journalLockReady) return;
  EnterCriticalSection(&journalLock);
  if (journalFile != INVALID_HANDLE_VALUE) CloseHandle(journalFile);
  journalFile = INVALID_HANDLE_VALUE;
  LeaveCriticalSection(&journalLock);
}

static std::wstring WideFrom(UINT codePage, const std::string &text) {
  // An empty input returns at once; otherwise the first call measures the output and the second
  // fills it.
  if (text.empty()) return std::wstring();
  int n = MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring out(size_t(n), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), &out[0], n);
  return out;
}

static std::string NarrowFrom(UINT codePage, const std::wstring &text) {
  if (text.empty()) return std::string();
  int n = WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), &out[0], n, nullptr, nullptr);
  return out;
}

// Each conversion goes through UTF-16 in two steps.
std::string Utf8FromCp932(const std::string &text) { return NarrowFrom(CP_UTF8, WideFrom(932, text)); }
std::string Cp932FromUtf8(const std::string &text) { return NarrowFrom(932, WideFrom(CP_UTF8, text)); }
std::wstring WideFromUtf8(const std::string &text) { return WideFrom(CP_UTF8, text); }
std::string Utf8FromWide(const std::wstring &text) { return NarrowFrom(CP_UTF8, text); }
