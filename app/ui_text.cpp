/*
 * Shows message boxes whose text is code page 932 so that only the newest box can be pressed.
 * MessageBoxCp932 disables the thread's other open dialogs through an OtherBoxesDisabled, and
 * hooks window creation on this thread so the new box runs GuardedBoxProc. The hook is removed
 * when the box returns, and the dialogs are enabled again as the guard leaves scope.
 */
#include "app/ui_text.h"

#include <cwchar>

namespace {

// A message box takes no press while it is disabled, as the name dialog takes none: the
// box is the system's dialog, so its window procedure is replaced, as it is created, by
// one that drops commands while it is disabled.
const wchar_t BoxProcProperty[] = L"KireloBoxProc";

LRESULT CALLBACK GuardedBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  // The original procedure was stored as a property when the box was created; it is read before
  // WM_NCDESTROY removes it, so even that last message still reaches it.
  const WNDPROC original = reinterpret_cast<WNDPROC>(GetPropW(box, BoxProcProperty));
  if (message == WM_COMMAND && !IsWindowEnabled(box)) return 0;
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    RemovePropW(box, BoxProcProperty);
  }
  return CallWindowProcW(original, box, message, wParam, lParam);
}

LRESULT CALLBACK GuardBoxWhenCreated(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) {
    HWND window = reinterpret_cast<HWND>(wParam);
    wchar_t name[16] = L"";
    GetClassNameW(window, name, 16);
    // Only dialog-class windows not yet wrapped are subclassed, and only once the old procedure is
    // stored, so GuardedBoxProc always has one to call.
    if (wcscmp(name, L"#32770") == 0 && !GetPropW(window, BoxProcProperty) &&
        SetPropW(window, BoxProcProperty, reinterpret_cast<HANDLE>(GetWindowLongPtrW(window, GWLP_WNDPROC))))
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GuardedBoxProc));
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

int MessageBoxCp932(HWND owner, const char *text, const char *caption, UINT style) {
  OtherBoxesDisabled others;
  HHOOK guard = SetWindowsHookExW(WH_CBT, GuardBoxWhenCreated, nullptr, GetCurrentThreadId());
  const int answer = MessageBoxW(owner, WideFromCp932(text).c_str(), WideFromCp932(caption).c_str(), style);
  if (guard) UnhookWindowsHookEx(guard);
  return answer;
}

OtherBoxesDisabled::OtherBoxesDisabled() { EnumThreadWindows(GetCurrentThreadId(), Disable, LPARAM(this)); }

OtherBoxesDisabled::~OtherBoxesDisabled() {
  // Windows destroyed meanwhile are skipped; this runs only after the new box has closed.
  for (int i = 0; i < count_; ++i)
    if (IsWindow(disabled_[i])) EnableWindow(disabled_[i], TRUE);
}

BOOL CALLBACK OtherBoxesDisabled::Disable(HWND window, LPARAM param) {
  auto *self = reinterpret_cast<OtherBoxesDisabled *>(param);
  wchar_t name[16] = L"";
  GetClassNameW(window, name, 16);
  // At most 16 are recorded and further ones stay enabled; hidden or already disabled dialogs are
  // left alone, so they are never enabled here afterwards.
  if (self->count_ < 16 && wcscmp(name, L"#32770") == 0 && IsWindowVisible(window) && IsWindowEnabled(window)) {
    EnableWindow(window, FALSE);
    self->disabled_[self->count_++] = window;
  }
  return TRUE;
}
