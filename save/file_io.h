// Whole-file reads and atomic whole-file replacement for the save folder.
#pragma once
#include <windows.h>

#include <cstddef>

// Opens a save file for reading, sharing it so that a replacement on another thread
// (a save while a script loads, say) can still rename its new file over it.
HANDLE OpenForReading(const wchar_t *path);

struct FilePart {
  const void *data;
  size_t size;
};

// Writes the parts, in order, to path + ".tmp" in the same folder, flushes it and
// renames it over path. On any failure the temporary file is removed and the old
// file stays as it was. Returns true when path now holds exactly the new bytes.
bool ReplaceFileAtomically(const wchar_t *path, const FilePart *parts, size_t count);

// Removes the temporary file a replacement of path left when it never finished (the
// process ended between its creation and its rename), as the next replacement would.
void RemoveUnfinishedReplacement(const wchar_t *path);

// The steps of a replacement, for tests that make one of them fail or end the process
// there. The hook is called before each step (part: the index of a write), before each
// new try of a rename the old file's readers refused (RenameRetry), and once more when
// the new file is in place (Replaced); when it answers true before a step, the step
// fails as a full disk or a refused rename would: a write then stores half its part.
enum class ReplaceStep { Create, Write, Flush, Rename, RenameRetry, Replaced };
typedef bool (*ReplaceStepHook)(const wchar_t *path, ReplaceStep step, size_t part);
extern ReplaceStepHook ReplaceStepFault;  // null in the program
