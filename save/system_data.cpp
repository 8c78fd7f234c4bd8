#include "save/system_data.h"

#include "engine/values.h"

// The files are not written yet: nothing to save, nothing to load.
void WriteSystemData() {}

HLOCAL ARU_CALL HostLoadSystemData(HLOCAL argument) {
  FreeValue(argument);
  return MakeIntValue(3);
}
