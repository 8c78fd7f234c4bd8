// Save slots and thumbnails: the slot tables, saving, loading and the script restart.
#pragma once
#include "engine/aru_api.h"
#include "save/slot_codec.h"

struct SlotRecord {
  int used;                    // the file exists and its header was read
  char label[SlotLabelSize];   // the menu label, code page 932; empty when not used
  FILETIME writeTime;          // local time of the last write; all bits set: no file
  int fileNumber;              // autosaves: 1000-1019, moves with the record
};

enum { ManualSlotCount = 50, AutosaveSlotCount = AutosaveCount };

extern SlotRecord ManualSlots[ManualSlotCount];
extern SlotRecord AutosaveSlots[AutosaveSlotCount];
extern int AutosaveOrder[AutosaveSlotCount];
extern volatile LONG PendingSlot;
extern volatile LONG LastLoadedSlot;
extern volatile LONG SaveLock;
// 1 from the window's end on (EndScript): no save or restart starts any more.
extern volatile LONG ScriptEnded;
// How long the window's thread waits for a save of the engine's threads before it
// gives up (10 s; tests shorten it).
extern DWORD SaveWaitMs;

// Stops the script, saves the system data, registers the archives again and starts
// "SYSTEM.ARU" anew; pendingSlot is the slot the new script will load (-1: none). A
// save of the engine's threads under way and the requests of the script's threads that
// wait for the window are over first (the window's thread answers them meanwhile).
// False, doing nothing, when the script is not running or has ended, or when this
// thread serves such a request beneath the call (stopping would wait for it).
bool RestartScript(int pendingSlot);

// Window's thread, when the session ends while the script cannot be stopped (the
// window's end must wait): the system data the end would write, written now under
// SaveLock. False when the script has ended or the lock did not come.
bool WriteSystemDataForSessionEnd();

// Restarts the script to load a slot (byPosition: an autosave named by menu position).
void RequestSlotLoad(int number, int byPosition);

// ARU_StartScript with the script marked running first: the new script's threads may
// save the instant they start, and such a save is carried out. The caller holds
// SaveLock, which such a save waits for, so none has the engine suspended while it is
// being started.
void StartScriptRunning();

// At the window's end: the script stops for good. A save under way on an engine thread
// is waited for (at most 10 s), answering what other threads send this one meanwhile;
// no save or restart starts after it.
void EndScript();

// A save of the engine's threads is ignored while the script is stopped (a restart, or
// another save with the engine suspended); the player's save from the menu waits for a
// save under way (at most 10 s, answering what other threads send meanwhile), and fails
// when it does not end.
enum SaveResult {
  SaveIgnored,  // a restart or another save is under way: nothing happened at all
  SaveFailed,   // no slot file was written; the slot's files are as they were
  SaveWritten,  // the slot file was replaced
};
// fileNumber: a slot file number, or NextAutosave for the autosave file the next one
// goes to, chosen once the save has SaveLock.
enum { NextAutosave = -1 };
SaveResult SaveSlot(int fileNumber, int fromMenu);
// Called by a save that found the script running, just before it waits for SaveLock;
// null in the program (a test's way to stand a save in the queue behind another).
extern void (*SaveQueued)();

// The thumbnail of the engine's screen into the save file name; 0, or -1 when nothing
// was written.
int WriteThumbnail(const char *name, int fromMenu);

HLOCAL ARU_CALL HostLoadSlot(HLOCAL argument);       // 1
HLOCAL ARU_CALL HostSaveSlot(HLOCAL argument);       // 10
HLOCAL ARU_CALL HostThumbnailPath(HLOCAL argument);  // 11
