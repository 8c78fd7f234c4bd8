#include "save/slots.h"

#include "engine/values.h"

SlotRecord ManualSlots[ManualSlotCount];
SlotRecord AutosaveSlots[AutosaveSlotCount];
volatile LONG PendingSlot = -1;
volatile LONG LastLoadedSlot = -1;

// Slot files are not kept yet: no slot holds a save, so loads and saves do nothing.
void RequestSlotLoad(int, int) {}
void SaveSlot(int, int) {}

HLOCAL ARU_CALL HostLoadSlot(HLOCAL argument) {
  FreeValue(argument);
  return MakeIntValue(-1);
}

HLOCAL ARU_CALL HostSaveSlot(HLOCAL argument) {
  TakeIntValue(argument);
  return MakeIntValue(-1);
}

HLOCAL ARU_CALL HostThumbnailPath(HLOCAL argument) {
  TakeIntValue(argument);
  return nullptr;
}
