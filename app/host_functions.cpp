/*
 * Registers with the engine the host functions that scripts call by index, and implements most of
 * them. Each function is given an engine value handle, which it frees or takes, and returns a new
 * value or null. Most do not act themselves: they post a WM_COMMAND to MainWindow, so the work
 * runs later on the window's thread through HandleCommand. Name entry is the exception: it is sent
 * through SendScriptRequest and waited for. State such as the flags, the screen mode and the slot
 * numbers is read from the shared globals.
 */
#include "app/host_functions.h"

#include "app/host_state.h"
#include "app/script_requests.h"
#include "display/window_frame.h"
#include "engine/engine_api.h"
#include "engine/values.h"
#include "res/resource.h"
#include "save/settings.h"
#include "save/slot_labels.h"
#include "save/slots.h"
#include "save/system_data.h"

namespace {

// Posted, not sent: the host function returns before the command is handled.
void PostCommand(WPARAM command, LPARAM lParam) { PostMessageW(MainWindow, WM_COMMAND, command, lParam); }

// 1 when the flag equals 1, else 0.
HLOCAL FlagValue(volatile LONG &flag) { return MakeIntValue(flag == 1 ? 1 : 0); }

}  // namespace

void RegisterHostFunctions() {
  static const struct {
    HostFunction function;
    int index;
  } table[] = {
      {HostLoadSystemData, 0}, {HostLoadSlot, 1},           {HostRequestExit, 2},        {HostIgnore, 4},
      {HostGetCdromDrive, 3},  {HostIgnore, 5},             {HostGetStatusFlag, 7},      {HostDisableMenuPos0, 6},
      {HostRequestScreenMode, 8}, {HostRequestColourDepth, 9}, {HostSaveSlot, 10},       {HostThumbnailPath, 11},
      {HostGetSlotLabel, 12},  {HostRequestLoad, 13},       {HostGetSlotNumber, 14},     {HostEnterNames, 15},
  };
  for (const auto &entry : table) EngineApi.ARU_RegisterFunction(entry.function, entry.index);
}

unsigned char FindCdromDrive(const char *marker) {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    // A root such as "D:\" for GetDriveTypeA.
    char root[4] = {letter, ':', '\\', '\0'};
    if (GetDriveTypeA(root) != DRIVE_CDROM) continue;
    char path[MAX_PATH];
    wsprintfA(path, "%s%s", root, marker);
    // The marker file is only opened to prove it exists, then closed at once. When no CD-ROM drive
    // has it, the result is 255.
    HFILE file = _lopen(path, OF_READ);
    if (file != HFILE_ERROR) {
      _lclose(file);
      return (unsigned char)letter;
    }
  }
  return 255;
}

HLOCAL ARU_CALL HostRequestExit(HLOCAL argument) {
  FreeValue(argument);
  // Only the request that changes the flag from 0 posts, so repeated requests close once. lParam 1
  // makes OnClose skip the question, and OnClose resets the flag.
  if (InterlockedExchange(&ExitRequested, 1) != 1) PostCommand(CMD_EXIT, 1);
  return nullptr;
}

HLOCAL ARU_CALL HostGetCdromDrive(HLOCAL argument) {
  FreeValue(argument);
  // The signed char cast turns 255 into -1 for the script, while the letters stay 65 to 90.
  return MakeIntValue(static_cast<signed char>(FindCdromDrive("KIRELO04.ID")));
}

HLOCAL ARU_CALL HostIgnore(HLOCAL argument) {
  FreeValue(argument);
  return nullptr;
}

HLOCAL ARU_CALL HostDisableMenuPos0(HLOCAL argument) {
  // A nonzero argument disables the item and zero enables it.
  SetMenuPos0Enabled(TakeIntValue(argument) != 0 ? 0 : 1);
  return nullptr;
}

HLOCAL ARU_CALL HostGetStatusFlag(HLOCAL argument) {
  int x = TakeIntValue(argument);
  // Flags 0 and 1 are read without being cleared; any other argument reads flag 2.
  if (x == 0) return FlagValue(StatusFlag0);
  if (x == 1) return FlagValue(StatusFlag1);
  // Reported once per run: the exchange reads and clears it in one step.
  return MakeIntValue(InterlockedExchange(&StatusFlag2, 0) == 1 ? 1 : 0);
}

HLOCAL ARU_CALL HostRequestScreenMode(HLOCAL argument) {
  int x = TakeIntValue(argument);
  int mode = ScreenMode;
  // An argument of 0 asks for windowed and 1 for full screen; the toggle is posted only when the
  // mode differs. The mode returned is the current one, read before the posted toggle runs: 1 for
  // windowed, 0 otherwise.
  if ((x == 0 && mode == CMD_FULLSCREEN) || (x == 1 && mode == CMD_WINDOWED)) PostCommand(CMD_FULLSCREEN, 0);
  return MakeIntValue(mode == CMD_WINDOWED ? 1 : 0);
}

HLOCAL ARU_CALL HostRequestColourDepth(HLOCAL argument) {
  int x = TakeIntValue(argument);
  // Only 16 or 32 that differs from BytesPerPixel posts, and HandleCommand does nothing with that
  // command.
  if ((x == 16 || x == 32) && x != BytesPerPixel) PostCommand(CMD_COLOUR_DEPTH, 0);
  return nullptr;
}

HLOCAL ARU_CALL HostGetSlotLabel(HLOCAL argument) {
  std::string label = SlotLabelOf(TakeIntValue(argument));
  // An empty label reaches the script as null.
  return label.empty() ? nullptr : MakeStringValue(label.c_str());
}

HLOCAL ARU_CALL HostRequestLoad(HLOCAL argument) {
  int n = TakeIntValue(argument);
  // For example, 1000 + k posts 39500 plus autosave k's file number, which HandleCommand maps
  // back. Any other number returns to the title without a question. The result 0 is returned
  // before any load runs.
  if (n >= 0 && n < ManualSlotCount)
    PostCommand(CMD_LOAD_FIRST + n, 0);
  else if (n >= 1000 && n < 1000 + AutosaveSlotCount)
    PostCommand(39500 + AutosaveFileNumberAt(n - 1000), 0);
  else
    PostCommand(CMD_TITLE, 1);
  return MakeIntValue(0);
}

HLOCAL ARU_CALL HostGetSlotNumber(HLOCAL argument) {
  int x = TakeIntValue(argument);
  // 0 asks for the newest manual slot, 1 for the last loaded slot, and anything else gets -1.
  if (x == 0) return MakeIntValue(NewestManualSlot);
  if (x == 1) return MakeIntValue(LastLoadedSlot);
  return MakeIntValue(-1);
}

HLOCAL ARU_CALL HostEnterNames(HLOCAL argument) {
  int n = TakeIntValue(argument);
  // Sent and waited for until the dialog ends. While a stop is under way nothing is sent, and 0 is
  // still returned.
  SendScriptRequest(MainWindow, CMD_ENTER_NAMES, n);
  return MakeIntValue(0);
}
