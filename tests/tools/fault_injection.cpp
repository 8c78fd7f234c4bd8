// Linked into kirelo_faults.exe only, the program the crash scenarios run:
//   KIRELO_FAULT=NAME:N:STEP:ACTION
// STEP (create, write0, write1, flush, rename, replaced) of the N-th replacement of the
// save file NAME fails (ACTION fail), or the process ends right there (ACTION exit), as a
// crash or a power cut would end it.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "save/file_io.h"

namespace {

struct FaultPlan {
  std::wstring name;
  int occurrence = 0;
  ReplaceStep step = ReplaceStep::Create;
  size_t part = 0;
  bool exit = false;
  int seen = 0;  // replacements of that file begun so far
};
FaultPlan plan;

bool Hook(const wchar_t *path, ReplaceStep step, size_t part) {
  size_t n = wcslen(path), m = plan.name.size();
  if (n < m || _wcsicmp(path + n - m, plan.name.c_str()) != 0 || (n > m && path[n - m - 1] != L'\\')) return false;
  if (step == ReplaceStep::Create) ++plan.seen;
  if (plan.seen != plan.occurrence || step != plan.step || part != plan.part) return false;
  if (plan.exit) TerminateProcess(GetCurrentProcess(), 3);
  return true;
}

bool ParseStep(const char *text, ReplaceStep &step, size_t &part) {
  const struct {
    const char *name;
    ReplaceStep step;
    size_t part;
  } steps[] = {{"create", ReplaceStep::Create, 0}, {"write0", ReplaceStep::Write, 0},
               {"write1", ReplaceStep::Write, 1},  {"flush", ReplaceStep::Flush, 0},
               {"rename", ReplaceStep::Rename, 0}, {"replaced", ReplaceStep::Replaced, 0}};
  for (const auto &s : steps)
    if (strcmp(text, s.name) == 0) {
      step = s.step;
      part = s.part;
      return true;
    }
  return false;
}

struct Install {
  Install() {
    char setting[128];
    DWORD n = GetEnvironmentVariableA("KIRELO_FAULT", setting, sizeof setting);
    if (n == 0 || n >= sizeof setting) return;
    char name[32], step[16], action[8];
    int occurrence = 0;
    if (sscanf(setting, "%31[^:]:%d:%15[^:]:%7s", name, &occurrence, step, action) != 4) return;
    if (!ParseStep(step, plan.step, plan.part)) return;
    plan.name = std::wstring(name, name + strlen(name));
    plan.occurrence = occurrence;
    plan.exit = strcmp(action, "exit") == 0;
    ReplaceStepFault = Hook;
  }
} install;

}  // namespace
