#include "engine/engine_api.h"

#include "app/program_dir.h"

EngineApiTable EngineApi;

void EnterProgramDirectory() {
  char directory[CommandLineBufferSize];
  ProgramDirectoryFromCommandLine(GetCommandLineA(), directory);
  if (directory[0]) SetCurrentDirectoryA(directory);
}

const char *LoadEngineLibrary() {
  EngineApi.library = LoadLibraryA("ARU.DLL");
  if (!EngineApi.library) return "ARU.DLL";
  const char *missing = nullptr;
#define ARU_RESOLVE(result, name, params)                                                  \
  EngineApi.name = reinterpret_cast<result(ARU_CALL *) params>(                            \
      reinterpret_cast<void *>(GetProcAddress(EngineApi.library, #name)));                 \
  if (!EngineApi.name && !missing) missing = #name;
  ARU_ENTRY_POINTS(ARU_RESOLVE)
#undef ARU_RESOLVE
  return missing;
}
