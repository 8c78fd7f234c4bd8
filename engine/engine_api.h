// The engine library's handle and entry points, resolved once at start-up.
#pragma once
#include "engine/aru_api.h"

struct EngineApiTable {
  HMODULE library;
#define ARU_MEMBER(result, name, params) result(ARU_CALL *name) params;
  ARU_ENTRY_POINTS(ARU_MEMBER)
#undef ARU_MEMBER
};

extern EngineApiTable EngineApi;

// Registers "DATA9.ARA" .. "DATA0.ARA", then "DATA.ARA", with the engine.
void RegisterArchives();

// Makes the directory of the executable's own file the current directory.
void EnterProgramDirectory();

// Loads "ARU.DLL" and resolves the sixteen entry points. Returns null when all were
// found, otherwise the name of the first one missing ("ARU.DLL" when the library
// itself could not be loaded); EngineApi is filled as far as it goes.
const char *LoadEngineLibrary();
