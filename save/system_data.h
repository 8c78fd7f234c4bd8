// System and sub data files "KIRESYS.SAV" and "KIRESUB.SAV".
#pragma once
#include "engine/aru_api.h"

extern volatile LONG SystemDataLock;
extern DWORD LoadedSystemTrailer;  // trailer of the last loaded system file, else 0
extern DWORD LoadedSystemCrc;      // CRC of that file's scrambled bytes, else 0
// 1 once host function 0 has run in this process: before that the engine holds only
// its initial values, and writing them would wipe the player's stored progress.
extern volatile LONG SystemDataRequested;

// Copies variables 0-255 and 256-4351 out of the engine into the two files, once the
// script has asked for its system data (SystemDataRequested); otherwise does nothing.
void WriteSystemData();
// Host function 0: hands the two files back to the engine; integer 0, 2 or 3.
HLOCAL ARU_CALL HostLoadSystemData(HLOCAL argument);
