// Internals of the stand-in engine shared between its source files.
#pragma once
#include "engine/aru_api.h"

#include <string>
#include <vector>

// Journal: one line per call, message and script event, "<ms> <pid> <text>", UTF-8.
void Journal(const char *format, ...);
void JournalClose();
// How many journal lines so far (of this process) read exactly text.
int JournalCount(const std::string &text);
// "display WxH BITS @RATE": the display mode in force.
void JournalDisplayMode();
// The last line, at process exit: a thread killed while journaling may hold the lock,
// so it is waited for only a moment.
void JournalAtExit(const char *text);

// Text conversions. Engine strings are code page 932; scripts and journal are UTF-8.
std::string Utf8FromCp932(const std::string &text);
std::string Cp932FromUtf8(const std::string &text);
std::wstring WideFromUtf8(const std::string &text);
std::string Utf8FromWide(const std::wstring &text);

// One script variable.
struct StandinVar {
  int tag = 1;       // 1 integer, 2 string
  int value = 0;
  std::string text;  // code page 932
};
bool GetVariable(int index, StandinVar &out);
bool SetVariable(int index, const StandinVar &value);

HWND StandinMainWindow();
// The main window's menu: the one attached, else the one it had when the engine began
// (a full-screen window may have its bar detached).
HMENU StandinMainMenu();
// The main window's child windows other than the engine's own (a video window, say).
std::vector<HWND> StandinOtherChildren();
HWND StandinEngineWindow();
HostFunction StandinHostFunction(int index);
bool StandinSwitch(const char *name);  // ARU_FAIL_INIT, ARU_NO_VARS, ARU_NO_SNAPSHOT, ARU_STOP_WAITS

// The header of a 24-bit picture of width x height, bottom row first.
BITMAPINFO TrueColourInfo(int width, int height);

// Demo display (display.cpp): a scene, lines of text, a choice, thumbnails.
void PaintDisplay(HDC dc, const RECT &area);
void DisplayAddLine(const std::string &utf8);
void DisplayClear();  // text, choice and thumbnails
void DisplaySetScene(int number);
void DisplaySetChoice(const std::vector<std::string> &choices);  // empty: none
int DisplayMoveCursor(int delta);                                 // the option now chosen
int DisplayOptionAt(int y);                                       // the option at row y, or -1
void DisplayAddThumbnail(const std::vector<BYTE> &bitmapFile, const std::string &utf8Label);
void DisplayNoteClick(int y);
bool DisplayTakeClick(int *y = nullptr);  // true once per left click on the engine window
int DisplayTakeKey();                     // Enter, Space, Up or Down newly pressed, else 0
// Snapshots show the screen as painted (true) or pixels that name their places (false).
void SetSnapshotOfScreen(bool screen);

// Runs a script file to its end or until *stop becomes non-zero.
void RunScriptFile(const std::string &path, volatile LONG *stop, const char *label);
