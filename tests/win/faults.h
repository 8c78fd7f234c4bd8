// Makes one step of the replacements of one save file fail, for as long as it lives.
#pragma once
#include <windows.h>

#include <cwchar>
#include <string>

#include "save/file_io.h"

class ReplaceFault {
 public:
  ReplaceFault(const char *name, ReplaceStep step, size_t part = 0) {
    name_ = std::wstring(name, name + strlen(name));
    step_ = step;
    part_ = part;
    hits_ = 0;
    ReplaceStepFault = Hook;
  }
  ~ReplaceFault() {
    ReplaceStepFault = nullptr;
    hits_ = 0;
  }
  static int Hits() { return hits_; }  // how many steps were made to fail

 private:
  static bool Hook(const wchar_t *path, ReplaceStep step, size_t part) {
    size_t n = wcslen(path), m = name_.size();
    bool match = n >= m && name_ == path + n - m && step == step_ && part == part_;
    if (match) ++hits_;
    return match;
  }
  static inline std::wstring name_;
  static inline ReplaceStep step_;
  static inline size_t part_;
  static inline int hits_;
};

// Every step of a replacement of one part, each with its part index.
struct StepCase {
  const char *what;
  ReplaceStep step;
  size_t part;
};
const StepCase OnePartSteps[] = {{"create", ReplaceStep::Create, 0},
                                 {"write", ReplaceStep::Write, 0},
                                 {"flush", ReplaceStep::Flush, 0},
                                 {"rename", ReplaceStep::Rename, 0}};
