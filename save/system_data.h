// System and sub data files "KIRESYS.SAV" and "KIRESUB.SAV".
#pragma once
#include "engine/aru_api.h"

// Copies variables 0-255 and 256-4351 out of the engine into the two files.
void WriteSystemData();
// Host function 0: hands the two files back to the engine; integer 0, 2 or 3.
HLOCAL ARU_CALL HostLoadSystemData(HLOCAL argument);
