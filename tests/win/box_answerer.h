// Answers a message box of this process from another thread: waits for a visible
// window with the caption, records its text, presses a button.
#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class BoxAnswerer {
 public:
  // onFound runs on the answering thread once the box is there, before it is answered;
  // the box is looked for ms milliseconds.
  BoxAnswerer(const wchar_t *caption, int button, std::function<void()> onFound = nullptr, DWORD ms = 10000)
      : caption_(caption), button_(button), ms_(ms), onFound_(onFound) {
    thread_ = std::thread([this] { Answer(); });
  }
  ~BoxAnswerer() { Join(); }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  // For a call that has returned without showing a box: stops looking at once.
  void StopLooking() {
    stop_ = true;
    Join();
  }
  // Valid after Join(): empty when no box appeared within the time-out.
  std::wstring text;
  bool found = false;

 private:
  static BOOL CALLBACK Match(HWND window, LPARAM param) {
    auto *self = reinterpret_cast<BoxAnswerer *>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    wchar_t caption[256];
    // Read as stored: GetWindowText sends the window's thread a message, and a test that
    // joins this thread while that one waits would wait for good.
    if (pid == GetCurrentProcessId() && IsWindowVisible(window) && InternalGetWindowText(window, caption, 256) &&
        self->caption_ == caption) {
      self->box_ = window;
      return FALSE;
    }
    return TRUE;
  }
  void Answer() {
    for (DWORD start = GetTickCount(); GetTickCount() - start < ms_ && !box_ && !stop_; Sleep(10))
      EnumWindows(Match, reinterpret_cast<LPARAM>(this));
    if (!box_) return;
    found = true;
    wchar_t buffer[1024] = L"";
    InternalGetWindowText(GetDlgItem(box_, 0xFFFF), buffer, 1024);
    text = buffer;
    if (onFound_) onFound_();
    PostMessageW(box_, WM_COMMAND, MAKEWPARAM(button_, BN_CLICKED), LPARAM(GetDlgItem(box_, button_)));
  }
  std::wstring caption_;
  int button_;
  DWORD ms_;
  HWND box_ = nullptr;
  std::atomic<bool> stop_{false};
  std::function<void()> onFound_;
  std::thread thread_;
};
