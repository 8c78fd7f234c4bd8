// Slot labels in the menu, built from the slot files.
#pragma once
#include <windows.h>

extern volatile LONG SlotTableLock;
extern int NewestManualSlot;
extern int NextAutosavePosition;

// Under SlotTableLock: the labels of the manual slots, then of the autosaves.
void BuildAllSlotLabels();
