#include "save/system_data.h"

#include <vector>

#include "engine/engine_api.h"
#include "engine/values.h"
#include "save/save_folder.h"
#include "save/seed_clock.h"
#include "save/spin_lock.h"
#include "save/system_data_codec.h"

volatile LONG SystemDataLock;
DWORD LoadedSystemTrailer;
DWORD LoadedSystemCrc;
volatile LONG SystemDataRequested;

namespace {

const char SystemFileName[] = "KIRESYS.SAV";
const char SubFileName[] = "KIRESUB.SAV";

// The packed variables of a range; empty when the engine gives no block or the block
// does not start with an integer entry.
std::vector<uint8_t> EngineVariables(int first, int count) {
  std::vector<uint8_t> bytes;
  if (!TakeExternalVariables(first, count, 0, bytes) || bytes.empty() || bytes[0] != 1) bytes.clear();
  return bytes;
}

void WriteWhole(const char *name, const std::vector<uint8_t> &file) { ReplaceSaveFile(name, file.data(), file.size()); }

// 2 when the system file went to the engine, else 3.
int LoadSystemFile() {
  DWORD size = 0;
  HLOCAL block = ReadSaveFile(SystemFileName, SystemFileFloor, size);
  if (!block) return 3;
  SystemFileCheck check = DecodeSystemFile(static_cast<uint8_t *>(LocalLock(block)), size);
  LocalUnlock(block);
  LoadedSystemTrailer = check.trailer;
  LoadedSystemCrc = check.crc;
  if (check.usable) EngineApi.ARU_SetExternalVariables(0, 256, block, 0);
  LocalFree(block);
  return check.usable ? 2 : 3;
}

bool LoadSubFile() {
  DWORD size = 0;
  HLOCAL block = ReadSaveFile(SubFileName, SubFileFloor, size);
  if (!block) return false;
  bool usable = DecodeSubFile(static_cast<uint8_t *>(LocalLock(block)), size);
  LocalUnlock(block);
  if (usable) EngineApi.ARU_SetExternalVariables(256, 4096, block, 0);
  LocalFree(block);
  return usable;
}

}  // namespace

// A write under way on this thread: the engine's variable read may answer messages sent
// to it (a session's end among them), whose own write would wait for this one for good.
static thread_local bool WritingHere;

void WriteSystemData() {
  if (WritingHere) return;
  AcquireSpinLock(&SystemDataLock);
  if (!SystemDataRequested) {
    ReleaseSpinLock(&SystemDataLock);
    return;
  }
  WritingHere = true;
  std::vector<uint8_t> system = EngineVariables(0, 256);
  if (!system.empty()) {
    std::vector<uint8_t> systemFile = EncodeSystemFile(system.data(), system.size(), SeedClock(),
                                                       LoadedSystemTrailer, LoadedSystemCrc);
    std::vector<uint8_t> sub = EngineVariables(256, 4096), subFile;
    if (!sub.empty()) subFile = EncodeSubFile(sub.data(), sub.size(), SeedClock());
    // A pair of which one file could never be written is not written at all: a new
    // system file beside the old sub file would load as a whole game that never was.
    if (systemFile.size() <= DataFileMaxSize && subFile.size() <= DataFileMaxSize) {
      WriteWhole(SystemFileName, systemFile);
      if (!subFile.empty()) WriteWhole(SubFileName, subFile);
    }
  }
  WritingHere = false;
  ReleaseSpinLock(&SystemDataLock);
}

HLOCAL ARU_CALL HostLoadSystemData(HLOCAL argument) {
  FreeValue(argument);
  AcquireSpinLock(&SystemDataLock);
  SystemDataRequested = 1;
  // Reset under the lock: a write running meanwhile reads them too.
  LoadedSystemTrailer = LoadedSystemCrc = 0;
  int result = LoadSystemFile();
  if (result == 2 && LoadSubFile()) result = 0;
  ReleaseSpinLock(&SystemDataLock);
  return MakeIntValue(result);
}
