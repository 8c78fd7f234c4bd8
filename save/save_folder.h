// The per-user save folder and the full names of the files in it.
#pragma once
#include <cstddef>

#include "save/save_path.h"

// Empty (the program's directory) or a path ending in a backslash, as UTF-16 text.
extern wchar_t SaveFolder[SavePathSize];

// Documents\Tessaline\Kirelo\ on NT 6 and later, created if needed; empty otherwise.
void PrepareSaveFolder();

// SaveFolder followed by the ASCII name, into out (SavePathSize characters); false if
// it does not fit.
bool SavePath(const char *name, wchar_t *out);

// Replaces the save file name with exactly these bytes, atomically; false on failure.
bool ReplaceSaveFile(const char *name, const void *data, size_t size);
