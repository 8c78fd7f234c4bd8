#include "app/program_dir.h"

#include "engine/cp932.h"

void ProgramDirectoryFromCommandLine(const char *commandLine, char *out) {
  out[0] = '\0';
  if (!commandLine) return;
  size_t n = 0;
  while (commandLine[n]) {
    // A command line that does not fit would be cut somewhere arbitrary: no result.
    if (++n >= CommandLineBufferSize) return;
  }

  // The last single-byte backslash, walking forward by characters.
  size_t last = n;
  for (size_t i = 0; i < n;) {
    unsigned char c = (unsigned char)commandLine[i];
    if (c == '\\') last = i;
    i += (IsCp932LeadByte(c) && i + 1 < n) ? 2 : 1;
  }
  if (last == n || last == 0) return;

  size_t end = (commandLine[last - 1] == ':') ? last + 1 : last;
  size_t start = (commandLine[0] == '"') ? 1 : 0;
  size_t k = 0;
  for (size_t i = start; i < end; ++i) out[k++] = commandLine[i];
  out[k] = '\0';
}
