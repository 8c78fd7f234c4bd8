#include "save/slots.h"

#include <cstdio>
#include <string>
#include <vector>

#include "app/host_state.h"
#include "app/script_requests.h"
#include "engine/engine_api.h"
#include "engine/values.h"
#include "engine/wide_text.h"
#include "movie/movie.h"
#include "save/file_io.h"
#include "save/save_folder.h"
#include "save/seed_clock.h"
#include "save/slot_labels.h"
#include "save/spin_lock.h"
#include "save/system_data.h"

SlotRecord ManualSlots[ManualSlotCount];
SlotRecord AutosaveSlots[AutosaveSlotCount];
int AutosaveOrder[AutosaveSlotCount];
volatile LONG PendingSlot = -1;
volatile LONG LastLoadedSlot = -1;
volatile LONG SaveLock;
volatile LONG ScriptEnded;
DWORD SaveWaitMs = 10000;
void (*SaveQueued)();

namespace {

const int SlotFirstVariable = 4352, SlotVariableCount = 5120;

bool IsSlotNumber(int n) { return (n >= 0 && n < ManualSlotCount) || (n >= 1000 && n < 1000 + AutosaveSlotCount); }

// "KIRE%04d.SAV" or "KIRE%04d.BMP", cut to 12 characters as every save file name.
void SlotFileName(int fileNumber, const char *extension, char out[SaveNameMaxLength + 1]) {
  char name[32];
  snprintf(name, sizeof name, "KIRE%04d.%s", fileNumber, extension);
  snprintf(out, SaveNameMaxLength + 1, "%s", name);
}

// The engine's slot variables into the slot file; false when nothing was written.
bool WriteSlotFile(int fileNumber, int fromMenu) {
  std::vector<uint8_t> packed;
  if (!TakeExternalVariables(SlotFirstVariable, SlotVariableCount, fromMenu, packed) || packed.empty()) return false;
  std::vector<uint8_t> file = EncodeSlotFile(packed.data(), packed.size(), SeedClock());
  char name[SaveNameMaxLength + 1];
  SlotFileName(fileNumber, "SAV", name);
  // One write for the header, one for the body.
  const FilePart parts[2] = {{file.data(), SlotHeaderSize}, {file.data() + SlotHeaderSize, file.size() - SlotHeaderSize}};
  return ReplaceSaveFile(name, parts, 2);
}

// The slot's picture; one that cannot be made must not stay beside the new save.
void WriteSlotPicture(int fileNumber, int fromMenu) {
  char name[SaveNameMaxLength + 1];
  SlotFileName(fileNumber, "BMP", name);
  if (WriteThumbnail(name, fromMenu) != 0) DeleteSaveFile(name);
}

// A path the engine can open as code page 932 text: the full path, else its short
// form; empty when neither can be spelt.
std::string EnginePath(const wchar_t *path) {
  std::string narrow;
  if (Cp932FromWide(path, narrow)) return narrow;
  wchar_t shortPath[SavePathSize];
  DWORD n = GetShortPathNameW(path, shortPath, SavePathSize);
  if (n == 0 || n >= SavePathSize || !Cp932FromWide(shortPath, narrow)) return std::string();
  return narrow;
}

// This thread holds SaveLock: a command it runs from within a call that holds it (the
// engine's messages answered meanwhile) must not wait for it.
thread_local bool SaveLockHeldHere;

bool TrySaveLock() {
  if (InterlockedExchange(&SaveLock, 1) == 1) return false;
  SaveLockHeldHere = true;
  return true;
}

void ReleaseSaveLock() {
  SaveLockHeldHere = false;
  ReleaseSpinLock(&SaveLock);
}

// SaveLock within ms milliseconds, answering meanwhile what the engine's threads send
// this one (the window's thread waits here for a save of theirs). False at once when
// this thread holds it already.
bool WaitForSaveLock(DWORD ms) {
  if (SaveLockHeldHere) return false;
  for (DWORD start = GetTickCount(); !TrySaveLock();) {
    if (GetTickCount() - start > ms) return false;
    WaitAnsweringSentMessages(1);
  }
  return true;
}

// SaveLock for a save of the engine's threads that found the script running. Another
// save that holds it with the script stopped (the engine suspended), or a restart,
// would leave this one ignored when its turn came: it is ignored at once. A save that
// holds it while it makes the labels new has the script running again: a script's save
// waits for it, since the script goes on as if it were made.
bool TakeSaveLockForScript() {
  while (!TrySaveLock()) {
    if (!ScriptRunning) return false;
    Sleep(1);
  }
  return true;
}

// The restart itself, with SaveLock taken and the script claimed: no request of the old
// script's threads waits for the window when it stops, and a movie it left stops with it.
void Restart(int pendingSlot) {
  BeginScriptStop();
  WriteSystemData();
  StopMovieWithScript();
  EngineApi.ARU_StopScript();
  RegisterArchives();
  // Pending before the start: the new script may ask for it at once.
  PendingSlot = pendingSlot;
  EndScriptStop();
  StartScriptRunning();
}

// SaveLock for a restart (window's thread), once a save of the engine's threads that
// holds it is over. False, nothing done, when the script has ended, when the lock does
// not come within 10 s, or when this thread serves a host function's request beneath
// this call (the name dialog's loop runs the restart): stopping the script would wait
// for the thread that waits for that request.
bool TakeSaveLockForRestart() {
  if (ScriptEnded || ServingScriptRequest()) return false;
  if (!WaitForSaveLock(SaveWaitMs)) return false;
  if (ScriptEnded) {
    ReleaseSaveLock();
    return false;
  }
  return true;
}

}  // namespace

bool RestartScript(int pendingSlot) {
  WindowThreadBusy busy;
  if (!TakeSaveLockForRestart()) return false;
  bool claimed = ClaimScript();
  if (claimed) Restart(pendingSlot);
  ReleaseSaveLock();
  return claimed;
}

bool WriteSystemDataForSessionEnd() {
  if (ScriptEnded) return false;
  if (SaveLockHeldHere) {  // a restart beneath, waiting for its requests
    WriteSystemData();
    return true;
  }
  if (!WaitForSaveLock(SaveWaitMs)) return false;
  WriteSystemData();
  ReleaseSaveLock();
  return true;
}

void RequestSlotLoad(int number, int byPosition) {
  WindowThreadBusy busy;
  if (!ScriptStarted || !TakeSaveLockForRestart()) return;
  int pending = -1;
  AcquireSpinLock(&SlotTableLock);
  if (number >= 0 && number < ManualSlotCount) {
    if (ManualSlots[number].used) pending = number;
  } else if (number >= 1000 && number < 1000 + AutosaveSlotCount) {
    if (byPosition) {
      if (AutosaveSlots[number - 1000].used) pending = 1000 + AutosaveOrder[number - 1000];
    } else {
      for (const SlotRecord &record : AutosaveSlots)
        if (record.fileNumber == number && record.used) pending = number;
    }
  }
  ReleaseSpinLock(&SlotTableLock);
  if (pending >= 0 && ClaimScript()) Restart(pending);
  ReleaseSaveLock();
}

SaveResult SaveSlot(int fileNumber, int fromMenu) {
  // The player's save waits for a save of the script's that has the engine suspended
  // (the script not running meanwhile), and fails when that never ends.
  if (fromMenu ? ScriptEnded || !ScriptStarted : !ScriptRunning) return SaveIgnored;
  // Run from within a restart or a save of this same thread (the engine's messages
  // answered there, or the engine asking from within ARU_StartScript or ARU_Resume on
  // the thread that called it): that one is under way, and holds the lock this one would
  // wait for.
  if (SaveLockHeldHere) return SaveIgnored;
  // Loaded now, while the engine runs: a thread the suspension froze inside the loader
  // would hold the loader's lock, and the load would wait for it for good.
  PrepareSeedClock();
  if (SaveQueued) SaveQueued();
  if (fromMenu ? !WaitForSaveLock(SaveWaitMs) : !TakeSaveLockForScript()) return fromMenu ? SaveFailed : SaveIgnored;
  // After the window's end no save starts, even once a save it gave up waiting for is over.
  if (ScriptEnded || !ClaimScript()) {  // a save that held the lock before us has the script stopped
    ReleaseSaveLock();
    return SaveIgnored;
  }
  // The next autosave's file, known only now: a save waiting for the lock behind another
  // autosave goes to the file after it, not over it.
  if (fileNumber == NextAutosave) fileNumber = AutosaveFileNumberAt(int(NextAutosavePosition));
  if (!ScriptStarted || !IsSlotNumber(fileNumber)) {  // refused: the engine was never suspended
    ReleaseSaveLock();
    EngineApi.ARU_Resume();
    ScriptRunning = 1;
    return SaveFailed;
  }
  EngineApi.ARU_Suspend();
  bool written = WriteSlotFile(fileNumber, fromMenu);
  if (written) WriteSlotPicture(fileNumber, fromMenu);
  // The engine runs again from within ARU_Resume, and a save it asks for from then on
  // is carried out: it waits for SaveLock, which stays taken while the labels are made
  // new from the files. So a script's save returns only once they are, and its next
  // question finds the new label. No restart comes between: it takes SaveLock too.
  ScriptRunning = 1;
  EngineApi.ARU_Resume();
  AcquireSpinLock(&SlotTableLock);
  ForgetSlotFile(fileNumber);
  RefreshAllSlotLabels();
  ReleaseSpinLock(&SlotTableLock);
  ReleaseSaveLock();
  return written ? SaveWritten : SaveFailed;
}

void StartScriptRunning() {
  ScriptRunning = 1;
  EngineApi.ARU_StartScript(StartScriptName);
}

void EndScript() {
  // Set first: the threads that save see them at once, and a save that waits for the
  // lock gives up; a save that takes it later (one this end gave up waiting for may free
  // it) is ignored.
  InterlockedExchange(&ScriptEnded, 1);
  ScriptRunning = 0;
  if (!WaitForSaveLock(SaveWaitMs)) return;  // a save that never ends: go on rather than hang
  ScriptRunning = 0;  // a save that ended meanwhile set it back; SaveLock stays taken for good
  SaveLockHeldHere = false;  // nothing waits for it from now on: ScriptEnded is read first
}

int WriteThumbnail(const char *name, int fromMenu) {
  static const BYTE key[16] = {0x96, 0x77, 0xD6, 0xBD, 0xCB, 0xEB, 0xBD, 0xAB};
  DWORD ignored = 0;
  HLOCAL snapshot = EngineApi.ARU_GetScreenSnapshot(key, &ignored, fromMenu);
  if (!snapshot) return -1;
  std::vector<uint8_t> thumbnail(ThumbnailFileSize);
  SIZE_T size = LocalSize(snapshot);
  const uint8_t *p = static_cast<const uint8_t *>(LocalLock(snapshot));
  bool made = p && MakeThumbnail(p, size, thumbnail.data());
  LocalUnlock(snapshot);
  LocalFree(snapshot);
  const FilePart parts[2] = {{thumbnail.data(), 54}, {thumbnail.data() + 54, thumbnail.size() - 54}};
  return made && ReplaceSaveFile(name, parts, 2) ? 0 : -1;
}

HLOCAL ARU_CALL HostLoadSlot(HLOCAL argument) {
  FreeValue(argument);
  // Consumed whatever comes of it: a file that cannot be loaded leaves nothing pending.
  LONG slot = InterlockedExchange(&PendingSlot, -1);
  if (slot == -1) return MakeIntValue(-1);
  char name[SaveNameMaxLength + 1];
  SlotFileName(int(slot), "SAV", name);
  DWORD size = 0;
  HLOCAL file = ReadSaveFile(name, SlotHeaderSize + 1, size);
  if (!file) return MakeIntValue(-1);
  HLOCAL body = LocalAlloc(LMEM_MOVEABLE, size - SlotHeaderSize);
  uint8_t *p = static_cast<uint8_t *>(LocalLock(file));
  void *to = body ? LocalLock(body) : nullptr;
  if (p && to) {
    DecodeSlotFile(p, size);
    memcpy(to, p + SlotHeaderSize, size - SlotHeaderSize);
  }
  if (to) LocalUnlock(body);
  LocalUnlock(file);
  LocalFree(file);
  if (!p || !to) {
    if (body) LocalFree(body);
    return MakeIntValue(-1);
  }
  EngineApi.ARU_SetExternalVariables(SlotFirstVariable, SlotVariableCount, body, 0);
  LocalFree(body);
  LastLoadedSlot = slot;
  return MakeIntValue(0);
}

HLOCAL ARU_CALL HostSaveSlot(HLOCAL argument) {
  int n = TakeIntValue(argument);
  if ((n < 0 || n >= ManualSlotCount) && n != NextAutosave) return MakeIntValue(-1);
  return MakeIntValue(SaveSlot(n, 0) == SaveWritten ? 0 : -1);
}

HLOCAL ARU_CALL HostThumbnailPath(HLOCAL argument) {
  int n = TakeIntValue(argument);
  int fileNumber = n;
  if (n >= 0 && n < ManualSlotCount) {
    if (SlotLabelOf(n).empty()) return nullptr;
  } else if (n >= 1000 && n < 1000 + AutosaveSlotCount) {
    fileNumber = AutosaveFileNumberAt(n - 1000);
  }
  char name[SaveNameMaxLength + 1];
  SlotFileName(fileNumber, "BMP", name);
  wchar_t path[SavePathSize];
  if (!SavePath(name, path)) return nullptr;
  HANDLE file = OpenForReading(path);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  CloseHandle(file);
  std::string enginePath = EnginePath(path);
  return enginePath.empty() ? nullptr : MakeStringValue(enginePath.c_str());
}
