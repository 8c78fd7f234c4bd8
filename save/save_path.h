// Composition of the save folder and of file names in it (no Windows header). Paths
// are UTF-16 text (wchar_t on Windows), so a folder whose name the system code page
// cannot spell still works; the file names themselves are plain ASCII.
#pragma once
#include <cstddef>

enum {
  SavePathSize = 260,      // MAX_PATH: characters of every path buffer of the persistence code
  SaveNameMaxLength = 12,  // "KIRE%04d.SAV" and the like
  TempSuffixLength = 4,    // ".tmp" of an atomic replacement
  // Longest folder for which every file name and its temporary twin still fit.
  SaveFolderMaxLength = SavePathSize - 1 - SaveNameMaxLength - TempSuffixLength,
};

// The largest save file that is written or read: a larger one is refused on both
// sides, so nothing is reported written that could not be read back.
enum : unsigned { DataFileMaxSize = 32u << 20 };

// True when text ends in a backslash.
bool EndsWithBackslash(const wchar_t *text);

// Builds documents + "\Tessaline\Kirelo\" into out (SavePathSize characters), adding
// the first backslash only when documents does not end in one. With an empty documents
// path the result starts at the drive root ("\Tessaline\Kirelo\"). When the result
// would not leave room for a file name, out is emptied and false returned: the files
// then live in the program's directory. tessaline receives the first level (for
// creating it), also SavePathSize characters.
bool ComposeSaveFolder(const wchar_t *documents, wchar_t *out, wchar_t *tessaline);

// folder + the ASCII name into out (SavePathSize characters); false (out empty) if it
// does not fit.
bool ComposeSavePath(const wchar_t *folder, const char *name, wchar_t *out);
