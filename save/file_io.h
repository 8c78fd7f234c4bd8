// Whole-file reads and atomic whole-file replacement for the save folder.
#pragma once
#include <windows.h>

#include <cstddef>

struct FilePart {
  const void *data;
  size_t size;
};

// Writes the parts, in order, to path + ".tmp" in the same folder, flushes it and
// renames it over path. On any failure the temporary file is removed and the old
// file stays as it was. Returns true when path now holds exactly the new bytes.
bool ReplaceFileAtomically(const wchar_t *path, const FilePart *parts, size_t count);

// For tests: the next replacement fails after writing this many bytes (-1: never).
extern long SimulatedWriteFailureAfter;
