// Linked into kirelo_timed.exe only, the program make bench times step by step:
//   KIRELO_MARKS=path
// At its end the program writes to path one line for each start-up step, in order:
// the milliseconds from the process's start to the step's end, then its name. The
// first line is the process's start to this file's initialisation, before WinMain.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/host_state.h"

namespace {

struct Mark {
  double ms;
  const char *step;
};
std::vector<Mark> marks;
LARGE_INTEGER frequency, clockStart;
double startAge;  // the process's age when the clock started, in ms

double Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return startAge + 1000.0 * double(now.QuadPart - clockStart.QuadPart) / double(frequency.QuadPart);
}

void Record(const char *step) { marks.push_back({Now(), step}); }

struct Install {
  Install() {
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&clockStart);
    FILETIME created, exited, kernel, user, now;
    GetSystemTimeAsFileTime(&now);
    if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
      startAge = double((ULONGLONG(now.dwHighDateTime) << 32 | now.dwLowDateTime) -
                        (ULONGLONG(created.dwHighDateTime) << 32 | created.dwLowDateTime)) / 10000.0;
    marks.reserve(32);
    Record("process start to the program's code");
    StartupStepDone = Record;
  }
  ~Install() {
    char path[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("KIRELO_MARKS", path, sizeof path);
    if (n == 0 || n >= sizeof path) return;
    FILE *out = fopen(path, "w");
    if (!out) return;
    for (const Mark &m : marks) fprintf(out, "%.3f %s\n", m.ms, m.step);
    fclose(out);
  }
} install;

}  // namespace
