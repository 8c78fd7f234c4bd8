// Conversions between the engine's code page 932 text and the system's UTF-16 text.
#pragma once
#include <windows.h>

#include <string>

// The UTF-16 form of code page 932 text.
std::wstring WideFromCp932(const char *text);

// The code page 932 form of UTF-16 text; false when some character has none.
bool Cp932FromWide(const wchar_t *text, std::string &out);
