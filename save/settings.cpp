#include "save/settings.h"

#include <cstring>

#include "save/file_io.h"
#include "save/save_folder.h"
#include "save/settings_codec.h"

SettingsEntry SettingsTable[] = {{"ScreenMode", 0}, {"BGM", 0}, {"Voice", 0}, {"BytesPerPixel", 0}, {nullptr, 0}};

int ScreenMode, BGM, Voice, BytesPerPixel;
DWORD SoundStatus;

const int ScreenModeGroup[] = {40030, 40031, 0};
const int MusicGroup[] = {40011, 40010, 0};
const int VoiceGroup[] = {40020, 40021, 40022, 0};

namespace {

const char SettingsFileName[] = "KIRELO.ID";
// The file as ReadAndRepairSettings found it, when it held exactly one table's bytes.
bool StoredWhole;
unsigned char Stored[SettingsFileSize];

int SettingIndex(const char *key) {
  for (int i = 0; SettingsTable[i].key; ++i)
    if (strcmp(SettingsTable[i].key, key) == 0) return i;
  return -1;
}

void StoreInTable(const char *key, int value) {
  int i = SettingIndex(key);
  if (i >= 0) SettingsTable[i].value = value;
}

// Up to size bytes of the settings file into data: how many were read (0 without a file).
size_t ReadSettingsFile(unsigned char *data, size_t size) {
  wchar_t path[SavePathSize];
  if (!SavePath(SettingsFileName, path)) return 0;
  HANDLE file = OpenForReading(path);
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD got = 0;
  if (!ReadFile(file, data, DWORD(size), &got, nullptr)) got = 0;
  CloseHandle(file);
  return got;
}

void EncodeTable(unsigned char out[SettingsFileSize]) {
  int32_t values[SettingsCount];
  for (int i = 0; i < SettingsCount; ++i) values[i] = SettingsTable[i].value;
  EncodeSettings(values, out);
}

}  // namespace

int ReadSetting(const char *key) {
  int index = SettingIndex(key);
  if (index < 0) return -1;
  unsigned char data[SettingsFileSize];
  return SettingFromBytes(data, ReadSettingsFile(data, sizeof data), index);
}

void WriteSetting(const char *key, int value) {
  StoreInTable(key, value);
  unsigned char data[SettingsFileSize];
  EncodeTable(data);
  ReplaceSaveFile(SettingsFileName, data, sizeof data);
}

void ReadAndRepairSettings() {
  // One read for the four values; one byte more, to know a longer file.
  unsigned char stored[SettingsFileSize + 1] = {};
  size_t size = ReadSettingsFile(stored, sizeof stored);
  auto storedValue = [&](const char *key) { return SettingFromBytes(stored, size, SettingIndex(key)); };
  RepairedSettings r = RepairSettings(storedValue("ScreenMode"), storedValue("BGM"), storedValue("Voice"),
                                      storedValue("BytesPerPixel"));
  ScreenMode = r.screenMode;
  BGM = r.bgm;
  Voice = r.voice;
  BytesPerPixel = r.bytesPerPixel;
  SoundStatus = r.soundStatus;
  StoreInTable("ScreenMode", ScreenMode);
  StoreInTable("BGM", BGM);
  StoreInTable("Voice", Voice);
  StoreInTable("BytesPerPixel", BytesPerPixel);
  StoredWhole = size == SettingsFileSize;
  memcpy(Stored, stored, SettingsFileSize);
}

void WriteRepairedSettings() {
  unsigned char data[SettingsFileSize];
  EncodeTable(data);
  if (!StoredWhole || memcmp(Stored, data, SettingsFileSize) != 0) {
    ReplaceSaveFile(SettingsFileName, data, sizeof data);
    return;
  }
  // The file is kept; what an unfinished write left beside it goes, as a rewrite would
  // take it.
  RemoveUnfinishedSaveFile(SettingsFileName);
}

void ApplySettings() {
  ReadAndRepairSettings();
  WriteRepairedSettings();
}
