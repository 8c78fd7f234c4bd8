/*
 * Turns WM_COMMAND ids into actions on the main window's thread. Fixed ids go to small handlers,
 * ranges of save and load ids become slot numbers, and every other id goes to the movie code. The
 * handlers change settings held in process-wide globals, mirror them in the menu's check marks and
 * the settings file, and pass sound changes to the engine through SoundStatus. The screen mode
 * switch and the player's save run inside WindowThreadBusy, so a close that arrives while they
 * answer sent messages waits for them.
 */
#include "app/commands.h"

#include <cstring>

#include "app/host_state.h"
#include "app/name_entry.h"
#include "app/script_requests.h"
#include "app/ui_text.h"
#include "display/display.h"
#include "display/window_frame.h"
#include "engine/engine_api.h"
#include "movie/movie.h"
#include "save/settings.h"
#include "save/slots.h"

namespace {

// Ignored until the script runs. Turning music on sets the low bit and 0x10000000; turning it off
// clears only the low bit.
void OnMusic(int command) {
  if (!ScriptRunning) return;
  BGM = command;
  SetCheckMarks(MusicGroup, BGM);
  WriteSetting("BGM", BGM);
  if (command == CMD_BGM_ON)
    SoundStatus |= 0x10000001;
  else
    SoundStatus &= ~DWORD(1);
  EngineApi.ARU_ChangeSoundStatus(SoundStatus);
}

// The engine hears of the voice change with the next sound-status call.
void OnVoice(int command) {
  // Only the value 4 in SoundStatus follows the voice setting; CMD_VOICE_1 and CMD_VOICE_2 both
  // clear it.
  if (!ScriptRunning) return;
  Voice = command;
  SetCheckMarks(VoiceGroup, Voice);
  WriteSetting("Voice", Voice);
  if (command == CMD_VOICE_ON)
    SoundStatus |= 4;
  else
    SoundStatus &= ~DWORD(4);
}

LRESULT OnScreenMode(HWND window) {
  // A change of display mode answers sent messages while Windows tells the other
  // windows of it: a window's end from there waits until the switch is over.
  WindowThreadBusy busy;
  // The new mode is stored before the switch is tried. If the switch fails, KeepWindowMode(true)
  // puts windowed back in memory, in the marks and in the file.
  int next = (ScreenMode == CMD_FULLSCREEN) ? CMD_WINDOWED : CMD_FULLSCREEN;
  ScreenMode = next;
  SetCheckMarks(ScreenModeGroup, ScreenMode);
  WriteSetting("ScreenMode", ScreenMode);
  if (!SwitchScreenMode(next, window)) KeepWindowMode(true);
  return 0;
}

void OnReturnToTitle(HWND window, LPARAM lParam) {
  // A nonzero lParam skips the question; HostRequestLoad posts CMD_TITLE with 1.
  if (lParam == 0 &&
      MessageBoxCp932(window, "タイトルへ戻りますか？", "確認", MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return;
  RestartScript(-1);
}

void OnAbout(HWND window) {
  BYTE record[AruVersionRecordSize] = {};
  EngineApi.ARU_GetDLLVersion(record);
  record[AruVersionRecordSize - 1] = 0;  // the engine's text ends inside the record
  DWORD v[4];
  // The first 16 bytes of the record are four DWORD version parts, and the engine's text follows
  // at byte 16.
  memcpy(v, record, sizeof v);
  char text[1100];
  wsprintfA(text, "%s\nVersion %d.%d.%d.%d\n\nARU.DLL\nVersion %d.%d.%d.%d\n%s", WindowTitle, 1, 1, 0, 719,
            int(v[0]), int(v[1]), int(v[2]), int(v[3]), reinterpret_cast<const char *>(record + 16));
  MessageBoxCp932(window, text, "バージョン情報", MB_ICONINFORMATION);
}

// A save the player asked for that wrote nothing is told, once the engine runs again.
void OnSave(HWND window, int slot) {
  SaveResult result;
  {
    WindowThreadBusy busy;
    result = SaveSlot(slot, 1);
  }
  // The result is read after the busy scope has closed, so the error box is not counted as part of
  // the save.
  if (result == SaveFailed) MessageBoxCp932(window, "セーブデータを保存できませんでした", "エラー", MB_ICONHAND);
}

// Both bounds are compared as WPARAM, the unsigned type of the id.
bool InRange(WPARAM command, int first, int last) { return command >= WPARAM(first) && command <= WPARAM(last); }

}  // namespace

void KeepWindowMode(bool store) {
  ScreenMode = CMD_WINDOWED;
  SetCheckMarks(ScreenModeGroup, ScreenMode);
  if (store) WriteSetting("ScreenMode", ScreenMode);
}

namespace {

// The group ends at its first zero entry; only an entry equal to current gets a check.
void MarkGroup(const int *group, int current) {
  for (; *group; ++group)
    CheckMenuItem(MainMenu, UINT(*group), MF_BYCOMMAND | (*group == current ? MF_CHECKED : MF_UNCHECKED));
}

}  // namespace

void SetCheckMarks(const int *group, int current) {
  MarkGroup(group, current);
  if (MenuBarShown) {
    // Setting the menu again redraws the bar so that the new marks show.
    SetMenu(MainWindow, MainMenu);
    ApplyMenuEnabling();
  }
}

void SetStartCheckMarks() {
  MarkGroup(ScreenModeGroup, ScreenMode);
  MarkGroup(MusicGroup, BGM);
  MarkGroup(VoiceGroup, Voice);
  ApplyMenuEnabling();
}

LRESULT HandleCommand(HWND window, WPARAM wParam, LPARAM lParam) {
  switch (wParam) {
    case CMD_EXIT:
      // The close carries lParam on. HostRequestExit posts 1, so OnClose destroys without asking,
      // while the menu's 0 asks first.
      SendMessageW(window, WM_CLOSE, CMD_EXIT, lParam);
      return 0;
    case CMD_BGM_ON:
    case CMD_BGM_OFF:
      OnMusic(int(wParam));
      return 0;
    case CMD_VOICE_ON:
    case CMD_VOICE_1:
    case CMD_VOICE_2:
      OnVoice(int(wParam));
      return 0;
    case CMD_FULLSCREEN:
      return OnScreenMode(window);
    case CMD_TITLE:
      OnReturnToTitle(window, lParam);
      return 0;
    case CMD_ABOUT:
      OnAbout(window);
      return 0;
    case CMD_ENTER_NAMES:
      RunNameEntry(window, int(lParam));
      return 0;
    // These ids are answered with 0 and do nothing, including the colour-depth request
    // HostRequestColourDepth posts.
    case CMD_COLOUR_DEPTH:
    case CMD_UNUSED_1:
    case CMD_UNUSED_2:
      return 0;
  }
  if (InRange(wParam, CMD_SAVE_FIRST, CMD_SAVE_LAST)) {
    // The slot is the offset from the first id: CMD_SAVE_FIRST + 3 saves slot 3.
    OnSave(window, int(wParam) - CMD_SAVE_FIRST);
  } else if (InRange(wParam, CMD_LOAD_FIRST, CMD_LOAD_LAST)) {
    RequestSlotLoad(int(wParam) - CMD_LOAD_FIRST, 0);
  } else if (InRange(wParam, CMD_LOAD_AUTO_FILE_FIRST, CMD_LOAD_AUTO_FILE_LAST)) {
    // HostRequestLoad posts 39500 plus an autosave file number, so subtracting 39500 gives back
    // that file number, loaded with mode 0. The next range subtracts 39550 and uses mode 1.
    RequestSlotLoad(int(wParam) - 39500, 0);
  } else if (InRange(wParam, CMD_LOAD_AUTO_POS_FIRST, CMD_LOAD_AUTO_POS_LAST)) {
    RequestSlotLoad(int(wParam) - 39550, 1);
  } else {
    // The movie handler's result is returned for any id not matched above.
    return OnMovieCommand(window, wParam, lParam);
  }
  return 0;
}
