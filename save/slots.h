// Save slots and thumbnails: the slot tables and the save and load operations.
#pragma once
#include "engine/aru_api.h"

struct SlotRecord {
  int used;
  char label[256];
  FILETIME writeTime;
  int fileNumber;
};

enum { ManualSlotCount = 50, AutosaveSlotCount = 20 };

extern SlotRecord ManualSlots[ManualSlotCount];
extern SlotRecord AutosaveSlots[AutosaveSlotCount];
extern volatile LONG PendingSlot;
extern volatile LONG LastLoadedSlot;

// Restarts the script to load a slot (byPosition: an autosave named by menu position).
void RequestSlotLoad(int number, int byPosition);
void SaveSlot(int fileNumber, int fromMenu);

HLOCAL ARU_CALL HostLoadSlot(HLOCAL argument);
HLOCAL ARU_CALL HostSaveSlot(HLOCAL argument);
HLOCAL ARU_CALL HostThumbnailPath(HLOCAL argument);
