#include "engine/engine_api.h"

#include <cstdio>

#include "engine/program_dir.h"

EngineApiTable EngineApi;

void EnterProgramDirectory() {
  // The program's own file, not the command line: arguments and the system code page
  // play no part, and folder names the code page cannot spell still work.
  static wchar_t path[32768];
  DWORD n = GetModuleFileNameW(nullptr, path, sizeof path / sizeof path[0]);
  if (n == 0 || n >= sizeof path / sizeof path[0]) return;
  size_t length = ProgramDirectoryLength(path);
  if (length == 0) return;
  path[length] = L'\0';
  SetCurrentDirectoryW(path);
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

void RegisterArchives() {
  char name[16];
  for (int i = 9; i >= 0; --i) {
    snprintf(name, sizeof name, "DATA%d.ARA", i);
    EngineApi.ARU_RegisterArchive(name);
  }
  EngineApi.ARU_RegisterArchive("DATA.ARA");
}
