// Composition of the save folder and of file names in it (no Windows header).
#pragma once
#include <cstddef>

enum {
  SavePathSize = 260,      // MAX_PATH: every path buffer of the persistence code
  SaveNameMaxLength = 12,  // "KIRE%04d.SAV" and the like
  TempSuffixLength = 4,    // ".tmp" of an atomic replacement
  // Longest folder for which every file name and its temporary twin still fit.
  SaveFolderMaxLength = SavePathSize - 1 - SaveNameMaxLength - TempSuffixLength,
};

// True when text ends in a backslash character (not a trail byte of code page 932).
bool EndsWithBackslash(const char *text);

// Builds documents + "\Tessaline\Kirelo\" into out (SavePathSize bytes), adding the
// first backslash only when documents does not end in one. With an empty documents
// path the result starts at the drive root ("\Tessaline\Kirelo\"). When the result
// would not leave room for a file name, out is emptied and false returned: the files
// then live in the program's directory. tessaline receives the first level (for
// creating it), also SavePathSize bytes.
bool ComposeSaveFolder(const char *documents, char *out, char *tessaline);

// folder + name into out (SavePathSize bytes); false (out empty) if it does not fit.
bool ComposeSavePath(const char *folder, const char *name, char *out);
