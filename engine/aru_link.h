// The two engine entry points the executable links at load time (the movie player
// reaches the engine through these; everything else goes through EngineApi).
#pragma once
#include "engine/aru_api.h"

extern "C" {
__declspec(dllimport) void ARU_CALL ARU_RegisterFunction(HostFunction function, int index);
__declspec(dllimport) void ARU_CALL ARU_ChangeDisplayStatus(DWORD status);
}
