// Slot labels in the menu, built from the slot files.
#pragma once
#include <windows.h>

#include <string>

#include "save/slot_codec.h"

extern volatile LONG SlotTableLock;
extern volatile LONG NewestManualSlot;
extern volatile LONG NextAutosavePosition;

// Rebuilds the manual slot records (autosaves 0) or the autosave records (1) from the
// slot files and sets the menu texts. The caller holds SlotTableLock. Headers are read
// again only for files whose write time or size changed since the last rebuild, and
// only the menu items whose text changes are written.
void RefreshSlotLabels(int autosaves);
// The manual slots, then the autosaves, from one listing of the folder.
void RefreshAllSlotLabels();
// The same as RefreshSlotLabels, opening every slot file as if nothing were known.
void RefreshSlotLabelsFromEveryFile(int autosaves);
// The next rebuild reads the header of this file number again; of every file for -1.
void ForgetSlotFile(int fileNumber);

// A file's write time (UTC) as local time, and as the calendar time its label shows;
// false for the calendar when the system cannot convert the time (local then keeps
// the time as stored when even that conversion failed).
bool LocalWriteTime(const FILETIME &utc, FILETIME &local, CalendarTime &calendar);

// Under SlotTableLock: the labels of the manual slots, then of the autosaves.
void BuildAllSlotLabels();

// Readers for the host functions, each under SlotTableLock. A script names manual slots
// 0-49 and autosaves by position 1000-1019.
std::string SlotLabelOf(int slot);   // empty: no label
int AutosaveFileNumberAt(int position);  // the file number at a position 0-19
