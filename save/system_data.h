// System and sub data files "KIRESYS.SAV" and "KIRESUB.SAV".
#pragma once
#include "engine/aru_api.h"

extern volatile LONG SystemDataLock;
extern DWORD LoadedSystemTrailer;  // trailer of the last loaded system file, else 0
extern DWORD LoadedSystemCrc;      // CRC of that file's scrambled bytes, else 0

// Copies variables 0-255 and 256-4351 out of the engine into the two files.
void WriteSystemData();
// Host function 0: hands the two files back to the engine; integer 0, 2 or 3.
HLOCAL ARU_CALL HostLoadSystemData(HLOCAL argument);
