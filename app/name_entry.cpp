#include "app/name_entry.h"

#include <string>

#include "app/host_state.h"
#include "app/script_requests.h"
#include "app/ui_text.h"
#include "engine/cp932.h"
#include "engine/simplified_map.h"
#include "engine/values.h"
#include "engine/wide_text.h"
#include "res/resource.h"

char Surname[NameBufferSize], GivenName[NameBufferSize], Nickname[NameBufferSize];

namespace {

char *const Buffers[3] = {Surname, GivenName, Nickname};
const int EditBoxes[3] = {IDC_SURNAME, IDC_GIVEN_NAME, IDC_NICKNAME};
const int Width = 640, Height = 480;

// Centred on a 640 x 480 box at the main window's top-left corner.
void CentreOnGame(HWND dialog) {
  RECT main = {}, own = {};
  GetWindowRect(MainWindow, &main);
  GetWindowRect(dialog, &own);
  int w = own.right - own.left, h = own.bottom - own.top;
  MoveWindow(dialog, main.left + (Width - w) / 2, main.top + (Height - h) / 2, w, h, TRUE);
}

// The box's text in code page 932, cut at the last whole character that fits 31 bytes.
// A simplified Chinese character code page 932 lacks becomes the form it has (张 -> 張);
// the next dialog shows the buffer, so the player sees what the engine got.
void ReadBox(HWND dialog, int box, char *buffer) {
  wchar_t typed[256] = L"";
  int length = GetDlgItemTextW(dialog, box, typed, 256);
  std::u16string forms = WithCp932Forms(std::u16string(typed, typed + (length > 0 ? length : 0)));
  std::wstring wide(forms.begin(), forms.end());
  // What has no form becomes '?', never a look-alike.
  int n = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, nullptr, 0, "?", nullptr);
  std::string text(n > 0 ? size_t(n) : 1, '\0');
  if (n > 0) WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, &text[0], n, "?", nullptr);
  Cp932CopyTruncated(buffer, NameBufferSize, text.c_str());
}

}  // namespace

INT_PTR CALLBACK NameEntryProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      CentreOnGame(dialog);
      for (int k = 0; k < 3; ++k) SetDlgItemTextW(dialog, EditBoxes[k], WideFromCp932(Buffers[k]).c_str());
      return TRUE;  // the system puts the focus on the first tab stop, OK
    case WM_COMMAND:
      // Disabled, a dialog of ours is open above this one, inside its loop: ended now,
      // this one's loop would drop the message it fetches next when it runs again (a
      // player's save, say). No click reaches it; a command posted to it is ignored.
      if (!IsWindowEnabled(dialog)) return TRUE;
      if (wParam == IDC_NAME_OK) {
        for (int k = 0; k < 3; ++k) ReadBox(dialog, EditBoxes[k], Buffers[k]);
        EndDialog(dialog, 1);
      } else if (wParam == IDC_NAME_CANCEL) {
        EndDialog(dialog, 1);
      }
      // Anything else, Esc and the caption's close button among them, leaves it open.
      return TRUE;
  }
  return FALSE;
}

void RunNameEntry(HWND, int firstVariable) {  // modal to MainWindow, as every command
  // A request the script's stop or the window's end answers: nothing is asked (the
  // dialog's loop would run the player's commands within the stop).
  if (WindowEnding || ScriptBeingStopped()) return;
  for (int k = 0; k < 3; ++k)
    if (const char *text = GetExternalString(firstVariable + k, 0)) Cp932CopyTruncated(Buffers[k], NameBufferSize, text);
  {
    OtherBoxesDisabled others;
    DialogBoxParamW(Instance, L"KIRELO_DIALOG", MainWindow, NameEntryProc, 0);
  }
  for (int k = 0; k < 3; ++k) SetExternalString(firstVariable + k, Buffers[k], 0);
}
