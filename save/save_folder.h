// The per-user save folder and the full names of the files in it.
#pragma once
#include <cstddef>

#include "save/save_path.h"

// Empty (the program's directory) or a path ending in a backslash.
extern char SaveFolder[SavePathSize];

// Documents\Tessaline\Kirelo\ on NT 6 and later, created if needed; empty otherwise.
void PrepareSaveFolder();

// SaveFolder followed by name, into out (SavePathSize bytes); false if it does not fit.
bool SavePath(const char *name, char *out);

// Replaces the save file name with exactly these bytes, atomically; false on failure.
bool ReplaceSaveFile(const char *name, const void *data, size_t size);
