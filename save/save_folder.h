// The per-user save folder and the full names of the files in it.
#pragma once
#include <windows.h>

#include <cstddef>

#include "save/save_path.h"

// Empty (the program's directory) or a path ending in a backslash, as UTF-16 text.
extern wchar_t SaveFolder[SavePathSize];

// Documents\Tessaline\Kirelo\ on NT 6 and later, created if needed; empty otherwise.
void PrepareSaveFolder();

// SaveFolder followed by the ASCII name, into out (SavePathSize characters); false if
// it does not fit.
bool SavePath(const char *name, wchar_t *out);

// Replaces the save file name with exactly these bytes, atomically; false on failure,
// and for more than DataFileMaxSize bytes in all (the old file stays).
bool ReplaceSaveFile(const char *name, const void *data, size_t size);
// The same for bytes in parts, written one after the other.
bool ReplaceSaveFile(const char *name, const struct FilePart *parts, size_t count);

// Removes what an unfinished replacement of the save file name left beside it.
void RemoveUnfinishedSaveFile(const char *name);

// Removes the save file name; false when it could not be removed.
bool DeleteSaveFile(const char *name);

// Reads a whole save file into a new movable block, for sizes from minSize to
// DataFileMaxSize; null when the file is missing, of another size or cannot be read.
HLOCAL ReadSaveFile(const char *name, DWORD minSize, DWORD &size);
