// The player's preferences: SettingsTable, the current values and "KIRELO.ID".
#pragma once
#include <windows.h>

struct SettingsEntry {
  const char *key;
  int value;
};
extern SettingsEntry SettingsTable[];  // "ScreenMode", "BGM", "Voice", "BytesPerPixel", {null}

extern int ScreenMode, BGM, Voice, BytesPerPixel;
extern DWORD SoundStatus;

// Check-mark groups, zero-terminated.
extern const int ScreenModeGroup[], MusicGroup[], VoiceGroup[];

// The value stored in the file for key, or -1 (unknown key, no file, file too short).
int ReadSetting(const char *key);
// Sets key's value in the table and rewrites the whole file.
void WriteSetting(const char *key, int value);
// Reads, repairs and rewrites the settings; computes SoundStatus. The file is rewritten
// only when its bytes change.
void ApplySettings();
// ApplySettings in its two halves, for the window's creation, which writes the file
// only once the script has started: nothing before needs it.
void ReadAndRepairSettings();
void WriteRepairedSettings();
