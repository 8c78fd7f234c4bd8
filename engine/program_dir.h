// The program's directory, from the full path of its own file (no Windows header).
#pragma once
#include <cstddef>

// The number of leading characters of modulePath that name its directory: the path cut
// at its last backslash, which is kept after a colon so that C:\ stays a root. 0 when
// the path holds no usable backslash (none, or only at its start). The path is UTF-16
// text as the system gives it, so no code page can hide or invent a backslash.
size_t ProgramDirectoryLength(const wchar_t *modulePath);
