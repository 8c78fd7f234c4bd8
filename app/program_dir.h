// The program's directory, derived from the process command line (no Windows header).
#pragma once
#include <cstddef>

enum { CommandLineBufferSize = 1024 };

// Writes the directory to make current into out (CommandLineBufferSize bytes): the
// command line cut at its last backslash (kept after a colon, so C:\ stays a root),
// without a leading double quote. Empty when there is no usable backslash, or when the
// command line does not fit the buffer. Backslashes are found by characters of code
// page 932, never inside a double-byte character.
void ProgramDirectoryFromCommandLine(const char *commandLine, char *out);
