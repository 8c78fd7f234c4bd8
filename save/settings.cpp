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

int SettingIndex(const char *key) {
  for (int i = 0; SettingsTable[i].key; ++i)
    if (strcmp(SettingsTable[i].key, key) == 0) return i;
  return -1;
}

void StoreInTable(const char *key, int value) {
  int i = SettingIndex(key);
  if (i >= 0) SettingsTable[i].value = value;
}

}  // namespace

int ReadSetting(const char *key) {
  int index = SettingIndex(key);
  wchar_t path[SavePathSize];
  if (index < 0 || !SavePath(SettingsFileName, path)) return -1;
  HANDLE file = OpenForReading(path);
  if (file == INVALID_HANDLE_VALUE) return -1;
  unsigned char data[SettingsFileSize];
  DWORD got = 0;
  if (!ReadFile(file, data, sizeof data, &got, nullptr)) got = 0;
  CloseHandle(file);
  return SettingFromBytes(data, got, index);
}

void WriteSetting(const char *key, int value) {
  StoreInTable(key, value);
  int32_t values[SettingsCount];
  for (int i = 0; i < SettingsCount; ++i) values[i] = SettingsTable[i].value;
  unsigned char data[SettingsFileSize];
  EncodeSettings(values, data);
  ReplaceSaveFile(SettingsFileName, data, sizeof data);
}

void ApplySettings() {
  RepairedSettings r = RepairSettings(ReadSetting("ScreenMode"), ReadSetting("BGM"), ReadSetting("Voice"),
                                      ReadSetting("BytesPerPixel"));
  ScreenMode = r.screenMode;
  BGM = r.bgm;
  Voice = r.voice;
  BytesPerPixel = r.bytesPerPixel;
  SoundStatus = r.soundStatus;
  StoreInTable("ScreenMode", ScreenMode);
  StoreInTable("BGM", BGM);
  StoreInTable("Voice", Voice);
  WriteSetting("BytesPerPixel", BytesPerPixel);
}
