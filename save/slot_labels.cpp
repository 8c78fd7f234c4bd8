#include "save/slot_labels.h"

#include "save/spin_lock.h"
#include "save/slots.h"

volatile LONG SlotTableLock;
int NewestManualSlot = -1;
int NextAutosavePosition;

// No slot files are read yet: every record stays unused, autosaves in file order.
void BuildAllSlotLabels() {
  AcquireSpinLock(&SlotTableLock);
  for (int k = 0; k < AutosaveSlotCount; ++k) AutosaveSlots[k].fileNumber = 1000 + k;
  NewestManualSlot = -1;
  ReleaseSpinLock(&SlotTableLock);
}
