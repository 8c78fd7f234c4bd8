// The sixteen entry points of the stand-in engine, its variables, window and picture.
#include "standin/standin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

// C linkage, so the exported names are not C++-mangled.
#define ARU_EXPORT extern "C" __declspec(dllexport)

namespace {

// Guards variables: scripts reach them through GetVariable and SetVariable on their thread, the
// host through the ARU_ calls on its own.
std::mutex varLock;
StandinVar variables[AruVariableCount];
// Filled by ARU_RegisterFunction; a null slot was never registered.
HostFunction hostFunctions[256];
// The host's window given to ARU_Initialize, and the child this engine draws in.
HWND mainWindow, engineWindow;
// The menu the host's window had at ARU_Initialize, still offered by StandinMainMenu once the
// window shows none.
HMENU firstMenu;
HMODULE selfModule;

// One run of a script: its own stop flag, so that a stopped script can never be woken
// by the start of the next one, even when its thread could not be joined.
struct ScriptRun {
  std::string path;
  volatile LONG stop = 0;
};
// The run started last and not yet stopped, or null. Only the entry points change it; the script
// thread keeps its own reference.
std::shared_ptr<ScriptRun> currentRun;
// Threads of runs not yet waited for: a run stopped from inside a command it sent is
// waited for at the next stop that is not.
std::vector<HANDLE> runThreads;

// Set by the script command snapshot: true makes ARU_GetScreenSnapshot return the painted display
// instead of the coordinate pattern.
bool snapshotOfScreen;

const wchar_t EngineClass[] = L"ARU_STANDIN";

// Messages that are only journaled: the window procedure answers them with 0 and never passes them
// on.
const char *MessageName(UINT message) {
  switch (message) {
    case WM_SETFOCUS: return "WM_SETFOCUS";
    case WM_KILLFOCUS: return "WM_KILLFOCUS";
    case WM_MOUSEWHEEL: return "WM_MOUSEWHEEL";
    default: return nullptr;
  }
}

void PaintWindow(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT area;
  GetClientRect(window, &area);
  PaintDisplay(dc, area);
  EndPaint(window, &ps);
}

LRESULT CALLBACK EngineWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (const char *name = MessageName(message)) {
    Journal("msg %s %lu %ld", name, (unsigned long)wParam, (long)lParam);
    return 0;
  }
  switch (message) {
    case WM_PAINT:
      Journal("msg WM_PAINT");
      PaintWindow(window);
      return 0;
    case WM_ERASEBKGND:
      // Nonzero says the background is dealt with: PaintDisplay covers the whole area, so nothing
      // is cleared first.
      return 1;
    case WM_DESTROY:  // after the host's own shutdown: shows what it left the display in
      Journal("msg WM_DESTROY");
      JournalDisplayMode();
      return 0;
    case WM_LBUTTONUP:
      // The signed y of the release in client coordinates; options are told apart by row, so x is
      // not kept.
      DisplayNoteClick(short(HIWORD(lParam)));
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

DWORD WINAPI ScriptThread(void *param) {
  // Takes over the heap copy of the shared pointer that ARU_StartScript made, so the ScriptRun and
  // its stop flag outlive the reset of currentRun and are freed when this thread ends.
  std::unique_ptr<std::shared_ptr<ScriptRun>> run(static_cast<std::shared_ptr<ScriptRun> *>(param));
  RunScriptFile((*run)->path, &(*run)->stop, "script");
  return 0;
}

DWORD WINAPI WatchThread(void *) {
  // Nothing ever sets this flag, so the watch script cannot be stopped.
  static volatile LONG never = 0;
  wchar_t path[MAX_PATH * 2];
  // The length excludes the terminator when the value fits; a value of 2 × MAX_PATH characters or
  // more is ignored.
  DWORD n = GetEnvironmentVariableW(L"ARU_WATCH", path, MAX_PATH * 2);
  if (n > 0 && n < MAX_PATH * 2) RunScriptFile(Utf8FromWide(path), &never, "watch");
  return 0;
}

// Waits for the stopped runs while still answering messages other threads send us, so
// a script blocked in SendMessage to this thread can finish; at most 10 s. With
// ARU_STOP_WAITS=1 it answers nothing meanwhile, as an engine may: a script thread
// blocked in SendMessage to this thread then keeps it waiting the 10 s, reported.
void JoinScriptThreads() {
  if (StandinSwitch("ARU_STOP_WAITS")) {
    // With no threads left, there is nothing to wait for, and no call is made with zero handles.
    DWORD r = runThreads.empty() ? WAIT_OBJECT_0
                                 : WaitForMultipleObjects(DWORD(runThreads.size()), runThreads.data(), TRUE, 10000);
    if (r == WAIT_TIMEOUT) Journal("FAIL ARU_StopScript: the script's threads did not end within 10 s");
    for (HANDLE thread : runThreads) CloseHandle(thread);
    runThreads.clear();
    return;
  }
  DWORD deadline = GetTickCount() + 10000;
  while (!runThreads.empty() && GetTickCount() < deadline) {
    // Wakes when any one thread ends, when another thread sends a message, or after 100 ms.
    DWORD r = MsgWaitForMultipleObjects(DWORD(runThreads.size()), runThreads.data(), FALSE, 100, QS_SENDMESSAGE);
    if (r >= WAIT_OBJECT_0 && r < WAIT_OBJECT_0 + runThreads.size()) {
      CloseHandle(runThreads[r - WAIT_OBJECT_0]);
      // The ended thread's handle is closed and dropped, and the loop goes on with the rest;
      // threads still running at the deadline stay in runThreads for the next stop.
      runThreads.erase(runThreads.begin() + (r - WAIT_OBJECT_0));
      continue;
    }
    MSG msg;
    // Peeking for sent messages dispatches them inside this call; posted messages stay queued.
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

void StopScriptThread() {
  // Only this run's flag is raised; a run started later has its own, still 0.
  if (currentRun) InterlockedExchange(&currentRun->stop, 1);
  currentRun.reset();
  // Called from a command the script itself sent: it can only finish after we return,
  // and ends at its next command.
  if (!InSendMessage()) JoinScriptThreads();
}

// The display painted into 24-bit bottom-up rows, as the screen shows it.
void PaintSnapshot(BYTE *pixels, int width, int height) {
  BITMAPINFO info = TrueColourInfo(width, height);
  void *bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // On failure, the caller's buffer is left as it was.
  if (!bitmap) {
    DeleteDC(dc);
    return;
  }
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT area = {0, 0, width, height};
  PaintDisplay(dc, area);
  // GDI may batch drawing; the flush makes the pixels land in bits before they are copied.
  GdiFlush();
  // Copies rows without padding: at 640 pixels a row is 1920 bytes, already a multiple of 4.
  memcpy(pixels, bits, size_t(width) * 3 * size_t(height));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

// Bytes of one entry in the external-variable block: a tag, then a 2-byte length and the text for
// tag 2, otherwise a 4-byte value; "abc" takes 6 bytes, an integer 5.
int EntrySize(const StandinVar &v) { return v.tag == 2 ? 3 + int(v.text.size()) : 5; }

}  // namespace

// --- shared with the script interpreter -------------------------------------------

bool GetVariable(int index, StandinVar &out) {
  if (index < 0 || index >= AruVariableCount) return false;
  std::lock_guard<std::mutex> hold(varLock);
  out = variables[index];
  return true;
}

bool SetVariable(int index, const StandinVar &value) {
  if (index < 0 || index >= AruVariableCount) return false;
  std::lock_guard<std::mutex> hold(varLock);
  variables[index] = value;
  return true;
}

HWND StandinMainWindow() { return mainWindow; }

std::vector<HWND> StandinOtherChildren() {
  std::vector<HWND> found;
  // Direct children of the host's window in z order, all but the engine's own.
  for (HWND child = mainWindow ? GetWindow(mainWindow, GW_CHILD) : nullptr; child;
       child = GetWindow(child, GW_HWNDNEXT))
    if (child != engineWindow) found.push_back(child);
  return found;
}

// A video window or the like over the engine's, when there is one, and how many of
// them show.
void JournalOtherChildren() {
  std::vector<HWND> children = StandinOtherChildren();
  if (children.empty()) return;
  Journal("children %u", unsigned(children.size()));
  Journal("shown %u", unsigned(std::count_if(children.begin(), children.end(), IsWindowVisible)));
}
HMENU StandinMainMenu() {
  HMENU attached = GetMenu(mainWindow);
  // The host may take its menu off the window; the first one is returned then.
  return attached ? attached : firstMenu;
}
HWND StandinEngineWindow() { return engineWindow; }
HostFunction StandinHostFunction(int index) {
  return (index >= 0 && index < 256) ? hostFunctions[index] : nullptr;
}

bool StandinSwitch(const char *name) {
  char value[8];
  DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  // True only when the variable is set, fits the 8-byte buffer and starts with '1': "1" and "10"
  // count, while "0", "yes" and an unset name do not.
  return n > 0 && n < sizeof value && value[0] == '1';
}

void SetSnapshotOfScreen(bool screen) { snapshotOfScreen = screen; }

// --- entry points -------------------------------------------------------------------

ARU_EXPORT HWND ARU_CALL ARU_Initialize(HWND window, HINSTANCE instance, int param1, int param2) {
  (void)instance;
  Journal("call ARU_Initialize %d %d", param1, param2);
  // Fails before anything is recorded, so the host gets no window.
  if (StandinSwitch("ARU_FAIL_INIT")) return nullptr;
  mainWindow = window;
  firstMenu = GetMenu(window);
  WNDCLASSW wc = {};
  wc.lpfnWndProc = EngineWindowProc;
  wc.hInstance = selfModule;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = EngineClass;
  RegisterClassW(&wc);
  // A visible 640 x 480 child at the top-left of the host's client area; its handle is what the
  // host gets back.
  engineWindow = CreateWindowExW(0, EngineClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 640, 480, window, nullptr,
                                 selfModule, nullptr);
  return engineWindow;
}

ARU_EXPORT void ARU_CALL ARU_Finalize(void) {
  Journal("call ARU_Finalize");
  JournalDisplayMode();
  StopScriptThread();
}

ARU_EXPORT void ARU_CALL ARU_SetCdromDrive(int drive) { Journal("call ARU_SetCdromDrive %d", drive); }

#ifndef STANDIN_WITHOUT_SEARCH_PATH  // a variant lacking one entry point, for tests
ARU_EXPORT void ARU_CALL ARU_SetSearchPath(const char *path) {
  Journal("call ARU_SetSearchPath %s", path ? Utf8FromCp932(path).c_str() : "(null)");
}
#endif

ARU_EXPORT void ARU_CALL ARU_RegisterArchive(const char *name) {
  Journal("call ARU_RegisterArchive %s", name ? Utf8FromCp932(name).c_str() : "(null)");
}

ARU_EXPORT void ARU_CALL ARU_RegisterFunction(HostFunction function, int index) {
  Journal("call ARU_RegisterFunction %d", index);
  // An out-of-range index is journaled but not stored; registering a slot again replaces it.
  if (index >= 0 && index < 256) hostFunctions[index] = function;
}

ARU_EXPORT void ARU_CALL ARU_ChangeSoundStatus(DWORD status) {
  Journal("call ARU_ChangeSoundStatus 0x%08lX", (unsigned long)status);
}

ARU_EXPORT void ARU_CALL ARU_ChangeDisplayStatus(DWORD status) {
  Journal("call ARU_ChangeDisplayStatus 0x%lX", (unsigned long)status);
  JournalOtherChildren();
}

ARU_EXPORT void ARU_CALL ARU_StartScript(const char *name) {
  Journal("call ARU_StartScript %s", name ? Utf8FromCp932(name).c_str() : "(null)");
  // Any earlier run is stopped first; a null name stops without starting anything.
  StopScriptThread();
  if (!name) return;
  currentRun = std::make_shared<ScriptRun>();
  // Kept in the host's code page and opened as given by RunScriptFile.
  currentRun->path = name;
  DisplayClear();
  // The thread gets its own heap-held reference; if the thread cannot be made, the reference is
  // freed and no script runs, though currentRun stays set.
  auto *param = new std::shared_ptr<ScriptRun>(currentRun);
  HANDLE thread = CreateThread(nullptr, 0, ScriptThread, param, 0, nullptr);
  if (thread)
    runThreads.push_back(thread);
  else
    delete param;
}

ARU_EXPORT void ARU_CALL ARU_StopScript(void) {
  Journal("call ARU_StopScript");
  JournalOtherChildren();
  StopScriptThread();
}

ARU_EXPORT void ARU_CALL ARU_Suspend(void) { Journal("call ARU_Suspend"); }
ARU_EXPORT void ARU_CALL ARU_Resume(void) { Journal("call ARU_Resume"); }

ARU_EXPORT void ARU_CALL ARU_GetDLLVersion(BYTE *record) {
  Journal("call ARU_GetDLLVersion");
  if (!record) return;
  // The record is zeroed to AruVersionRecordSize, then four DWORDs fill bytes 0 to 15, and the
  // text starts at byte 16.
  memset(record, 0, AruVersionRecordSize);
  const DWORD numbers[4] = {2, 0, 5, 1234};
  memcpy(record, numbers, sizeof numbers);
  strcpy(reinterpret_cast<char *>(record) + 16, "Stand-in engine");
}

ARU_EXPORT HLOCAL ARU_CALL ARU_GetExternalVariables(int first, int count, DWORD *size, int flag) {
  // Written as first > AruVariableCount - count rather than first + count > AruVariableCount, so
  // no sum can overflow; entries first to first + count - 1 must lie inside the array.
  if (StandinSwitch("ARU_NO_VARS") || first < 0 || count <= 0 || first > AruVariableCount - count) {
    Journal("call ARU_GetExternalVariables %d %d %d -> none", first, count, flag);
    return nullptr;
  }
  std::lock_guard<std::mutex> hold(varLock);
  int total = 0;
  for (int i = first; i < first + count; ++i) total += EntrySize(variables[i]);
  // Sized by the loop above to exactly the entries' bytes; moveable memory must be locked for a
  // pointer, and the handle goes to the caller without being freed here.
  HLOCAL block = LocalAlloc(LMEM_MOVEABLE, total);
  if (!block) return nullptr;
  BYTE *p = static_cast<BYTE *>(LocalLock(block));
  for (int i = first; i < first + count; ++i) {
    const StandinVar &v = variables[i];
    *p++ = BYTE(v.tag);
    if (v.tag == 2) {
      WORD n = WORD(v.text.size());
      memcpy(p, &n, 2);
      memcpy(p + 2, v.text.data(), n);
      p += 2 + n;
    } else {
      memcpy(p, &v.value, 4);
      p += 4;
    }
  }
  LocalUnlock(block);
  if (size) *size = DWORD(total);
  Journal("call ARU_GetExternalVariables %d %d %d -> %d", first, count, flag, total);
  return block;
}

ARU_EXPORT void ARU_CALL ARU_SetExternalVariables(int first, int count, HLOCAL block, int flag) {
  SIZE_T size = block ? LocalSize(block) : 0;
  Journal("call ARU_SetExternalVariables %d %d %lu %d", first, count, (unsigned long)size, flag);
  if (!block || first < 0 || count <= 0 || first > AruVariableCount - count) return;
  const BYTE *p = static_cast<const BYTE *>(LocalLock(block));
  if (!p) return;
  SIZE_T at = 0;
  std::lock_guard<std::mutex> hold(varLock);
  for (int i = first; i < first + count; ++i) {
    // Entries are read until the LocalSize bytes run out; variables past that keep their values.
    if (at >= size) break;
    StandinVar v;
    v.tag = p[at];
    // Tag 1 holds a 4-byte integer and tag 2 a 2-byte length and text; any other tag, or an entry
    // cut short, stops the loop with an error, after the earlier variables were stored.
    if (v.tag == 1 && at + 5 <= size) {
      memcpy(&v.value, p + at + 1, 4);
      at += 5;
    } else if (v.tag == 2 && at + 3 <= size) {
      WORD n;
      memcpy(&n, p + at + 1, 2);
      if (at + 3 + n > size) break;
      v.text.assign(reinterpret_cast<const char *>(p + at + 3), n);
      at += 3 + n;
    } else {
      Journal("error ARU_SetExternalVariables bad entry at variable %d", i);
      break;
    }
    variables[i] = v;
  }
  LocalUnlock(block);
}

// A 640 x 480 24-bit bitmap file image whose pixels encode their own coordinates:
// blue = x & 255, green = y & 255, red = (x >> 8) | ((y >> 8) << 2).
ARU_EXPORT HLOCAL ARU_CALL ARU_GetScreenSnapshot(const BYTE *key, DWORD *value, int flag) {
  (void)key;
  (void)value;
  if (StandinSwitch("ARU_NO_SNAPSHOT")) {
    Journal("call ARU_GetScreenSnapshot %d -> none", flag);
    return nullptr;
  }
  // 1920 bytes a row is a multiple of 4, so rows need no padding; the file is 54 + 921600 = 921654
  // bytes.
  const int width = 640, height = 480, rowBytes = width * 3;
  const DWORD pixelBytes = DWORD(rowBytes) * height, fileBytes = 54 + pixelBytes;
  HLOCAL block = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, fileBytes);
  if (!block) return nullptr;
  BYTE *p = static_cast<BYTE *>(LocalLock(block));
  BITMAPFILEHEADER file = {};
  // The bytes 'B' 'M' read as a little-endian WORD.
  file.bfType = 0x4D42;
  file.bfSize = fileBytes;
  file.bfOffBits = 54;
  BITMAPINFOHEADER info = {};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biSizeImage = pixelBytes;
  memcpy(p, &file, 14);
  memcpy(p + 14, &info, 40);
  if (snapshotOfScreen) {
    PaintSnapshot(p + 54, width, height);
  } else {
    for (int row = 0; row < height; ++row) {
      // The first stored row is the bottom one: at x = 300 on it (y = 479), blue is 44, green 223
      // and red 1 | (1 << 2) = 5.
      int y = height - 1 - row;  // bottom-up rows
      BYTE *line = p + 54 + row * rowBytes;
      for (int x = 0; x < width; ++x) {
        line[x * 3 + 0] = BYTE(x & 255);
        line[x * 3 + 1] = BYTE(y & 255);
        line[x * 3 + 2] = BYTE((x >> 8) | ((y >> 8) << 2));
      }
    }
  }
  LocalUnlock(block);
  Journal("call ARU_GetScreenSnapshot %d -> %lu", flag, (unsigned long)fileBytes);
  return block;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void *) {
  if (reason == DLL_PROCESS_ATTACH) {
    selfModule = instance;
    DisableThreadLibraryCalls(instance);
    Journal("attach");
    Journal("codepage %u", GetACP());
    FILETIME created, exited, kernel, user, now;
    GetSystemTimeAsFileTime(&now);
    if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) {
      // Both FILETIMEs count 100 ns units, so the difference is the process's age.
      ULONGLONG age = (ULONGLONG(now.dwHighDateTime) << 32 | now.dwLowDateTime) -
                      (ULONGLONG(created.dwHighDateTime) << 32 | created.dwLowDateTime);
      Journal("process started %.1f ms before", double(age) / 10000.0);  // 100 ns units
    }
    // A null buffer asks only for the length, which is nonzero when the variable is set.
    if (GetEnvironmentVariableW(L"ARU_WATCH", nullptr, 0) > 0) {
      HANDLE watcher = CreateThread(nullptr, 0, WatchThread, nullptr, 0, nullptr);
      // The watcher is never waited for; closing the handle leaves it running.
      if (watcher) CloseHandle(watcher);
    }
  } else if (reason == DLL_PROCESS_DETACH) {
    // Journals the detach only if the journal's lock can be had, then closes the file.
    JournalAtExit("detach");
  }
  return TRUE;
}
