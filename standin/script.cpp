// The stand-in engine's script interpreter: one command per line, see README.md.
#include "standin/standin.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// Milliseconds after which a wait gives up when the script names no time-out.
const DWORD DefaultTimeout = 10000;

// Counted by RunScriptFile only for the label "script", also when its file cannot be opened; wait
// ended reads it, so it counts across runs and threads.
volatile LONG endedScriptRuns;  // runs of the engine script that have ended, stopped or not

struct Script {
  // The run's stop flag: ScriptRun::stop for the engine script, a flag nothing sets for the watch
  // script.
  volatile LONG *stop;
  const char *label;
  std::vector<std::vector<std::string>> lines;  // words of each line
  size_t next = 0;                              // index of the next line to run
  int line = 0;                                 // number of the line running (1-based)
  // Indexed by line and grown on the first loop; the counts last the whole run.
  std::vector<int> loops;                       // times each `loop` line has jumped
  int failures = 0;
};

// Splits a line into words; "quoted text" is one word (\" \\ \n escapes).
std::vector<std::string> Words(const std::string &line) {
  // For example, text "a \"b\"" # x gives two words, text and a "b". A # starts a comment only
  // where a word would start, and an unclosed quote runs to the line's end.
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= line.size() || line[i] == '#') break;
    std::string word;
    if (line[i] == '"') {
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
          ++i;
          word += line[i] == 'n' ? '\n' : line[i];
        } else {
          word += line[i];
        }
      }
      // Steps over the closing quote; anything right after it starts a new word, so "ab"cd gives
      // ab and cd.
      ++i;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
    }
    words.push_back(word);
  }
  return words;
}

// Numbers may be negative or written in hexadecimal up to 32 bits (wParam values).
long Number(const std::string &word) { return long(strtoll(word.c_str(), nullptr, 0)); }

bool Stopped(const Script &s);

void Fail(Script &s, const std::string &what) {
  if (Stopped(s)) return;  // cut short by ARU_StopScript: nothing was wrong
  ++s.failures;
  Journal("FAIL %s line %d: %s", s.label, s.line, what.c_str());
}

bool Stopped(const Script &s) { return *s.stop != 0; }

// Waits up to timeout ms for done() to hold; false on time-out or stop.
template <typename Done>
bool WaitFor(const Script &s, DWORD timeout, Done done) {
  DWORD start = GetTickCount();
  for (;;) {
    if (done()) return true;
    // done is tried before the time is checked, so even a time-out of 0 tries once; the unsigned
    // difference stays right when the tick count wraps.
    if (Stopped(s) || GetTickCount() - start >= timeout) return false;
    Sleep(10);
  }
}

// --- values --------------------------------------------------------------------------

// Reads "none" | "int V" | "str S" | "var J" (what variable J holds now) from
// words[at...]; returns words used, 0 if malformed.
int ParseValue(const std::vector<std::string> &w, size_t at, StandinVar &v, bool &none) {
  // On none, v is left as it was; callers check none first.
  none = false;
  if (at >= w.size()) return 0;
  if (w[at] == "none") {
    none = true;
    return 1;
  }
  if (at + 1 >= w.size()) return 0;
  // A copy of the variable as it is now; an out-of-range index makes the value malformed.
  if (w[at] == "var") return GetVariable(int(Number(w[at + 1])), v) ? 2 : 0;
  if (w[at] == "int") {
    v.tag = 1;
    v.value = int(Number(w[at + 1]));
    return 2;
  }
  if (w[at] == "str") {
    v.tag = 2;
    // Variables hold text in code page 932, while scripts are written in UTF-8.
    v.text = Cp932FromUtf8(w[at + 1]);
    return 2;
  }
  return 0;
}

std::string Describe(const StandinVar &v, bool none) {
  if (none) return "none";
  if (v.tag == 1) return "int " + std::to_string(v.value);
  if (v.tag == 2) return "str \"" + Utf8FromCp932(v.text) + "\"";
  return "tag " + std::to_string(v.tag);
}

// The argument block for a host function: a 4-byte tag, then the value or the text with its
// terminator. "ab" gives 10 bytes: the tag, 'a', 'b', 0 and zeros. None passes a null handle, and
// the block is not freed here.
HLOCAL MakeBlock(const StandinVar &v, bool none) {
  if (none) return nullptr;
  SIZE_T size = v.tag == 2 ? v.text.size() + 8 : 8;
  HLOCAL block = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, size);
  BYTE *p = static_cast<BYTE *>(LocalLock(block));
  memcpy(p, &v.tag, 4);
  if (v.tag == 2)
    memcpy(p + 4, v.text.c_str(), v.text.size() + 1);
  else
    memcpy(p + 4, &v.value, 4);
  LocalUnlock(block);
  return block;
}

// Reads a result block that now belongs to the engine, and releases it.
void ReadBlock(HLOCAL block, StandinVar &v, bool &none) {
  none = block == nullptr;
  if (none) return;
  SIZE_T size = LocalSize(block);
  const BYTE *p = static_cast<const BYTE *>(LocalLock(block));
  if (size >= 4) memcpy(&v.tag, p, 4);
  if (v.tag == 2) {
    size_t n = 0;
    while (4 + n < size && p[4 + n]) ++n;
    v.text.assign(reinterpret_cast<const char *>(p + 4), n);
  } else if (size >= 8) {
    memcpy(&v.value, p + 4, 4);
  }
  LocalUnlock(block);
  // Freed here, as the result block belongs to the reader.
  LocalFree(block);
}

bool SameValue(const StandinVar &a, bool aNone, const StandinVar &b, bool bNone) {
  // None matches only none; otherwise the tags must agree, then the text or the value.
  if (aNone || bNone) return aNone == bNone;
  return a.tag == b.tag && (a.tag == 2 ? a.text == b.text : a.value == b.value);
}

// --- windows ---------------------------------------------------------------------------

struct FindBox {
  std::wstring caption;
  HWND found;
};

// Only visible windows of this process are looked at; the first whose whole caption equals the one
// sought ends the enumeration.
BOOL CALLBACK FindBoxProc(HWND window, LPARAM param) {
  FindBox *f = reinterpret_cast<FindBox *>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
  wchar_t text[256];
  GetWindowTextW(window, text, 256);
  if (f->caption == text) {
    f->found = window;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK CountMenu(HWND window, LPARAM param) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  wchar_t name[16] = L"";
  GetClassNameW(window, name, 16);
  // #32768 is the system class of popup menus.
  if (pid == GetCurrentProcessId() && IsWindowVisible(window) && wcscmp(name, L"#32768") == 0)
    ++*reinterpret_cast<int *>(param);
  return TRUE;
}

// Popup menus of this process on screen.
int OpenMenus() {
  int n = 0;
  EnumWindows(CountMenu, reinterpret_cast<LPARAM>(&n));
  return n;
}

HWND FindWindowByCaption(const std::string &utf8Caption) {
  FindBox f = {WideFromUtf8(utf8Caption), nullptr};
  EnumWindows(FindBoxProc, reinterpret_cast<LPARAM>(&f));
  return f.found;
}

// A window's text on one journal line: line breaks written as \n.
std::string WindowText(HWND window) {
  wchar_t text[1024];
  int n = GetWindowTextW(window, text, 1024);
  std::string out;
  // Carriage returns are dropped and newlines written as \n, so a multi-line text stays on one
  // journal line; a failed read gives "".
  for (char c : Utf8FromWide(std::wstring(text, size_t(n > 0 ? n : 0)))) {
    if (c == '\n')
      out += "\\n";
    else if (c != '\r')
      out += c;
  }
  return out;
}

UINT MessageNumber(const std::string &name) {
  static const struct {
    const char *name;
    UINT number;
  } names[] = {{"WM_CLOSE", WM_CLOSE},       {"WM_SETFOCUS", WM_SETFOCUS},
               {"WM_KILLFOCUS", WM_KILLFOCUS}, {"WM_MOUSEWHEEL", WM_MOUSEWHEEL},
               {"WM_ENTERMENULOOP", WM_ENTERMENULOOP}, {"WM_EXITMENULOOP", WM_EXITMENULOOP},
               {"WM_SIZE", WM_SIZE},         {"WM_DISPLAYCHANGE", WM_DISPLAYCHANGE},
               {"WM_SYSCOMMAND", WM_SYSCOMMAND}, {"WM_COMMAND", WM_COMMAND},
               {"WM_MOUSEMOVE", WM_MOUSEMOVE}, {"WM_SYSKEYDOWN", WM_SYSKEYDOWN},
               {"WM_QUERYENDSESSION", WM_QUERYENDSESSION}, {"WM_ENDSESSION", WM_ENDSESSION}};
  // A registered message has no fixed number and is looked up at run time; names outside the table
  // are read as numbers.
  if (name == "MSWHEEL_ROLLMSG") return RegisterWindowMessageW(L"MSWHEEL_ROLLMSG");
  for (const auto &n : names)
    if (name == n.name) return n.number;
  return UINT(Number(name));
}

int ButtonId(const std::string &word) {
  if (word == "ok") return IDOK;
  if (word == "cancel") return IDCANCEL;
  if (word == "yes") return IDYES;
  if (word == "no") return IDNO;
  // Any other word is read as a numeric control id.
  return int(Number(word));
}

// --- commands ----------------------------------------------------------------------------

void DoCall(Script &s, const std::vector<std::string> &w) {
  // The index word is always present, since call needs at least three words.
  int index = int(Number(w[1]));
  StandinVar arg, expected, result;
  bool argNone, expectedNone, resultNone;
  int used = ParseValue(w, 2, arg, argNone);
  if (!used) return Fail(s, "call N none|int V|str S [expect ...]");
  size_t at = 2 + used;
  // The expected value is optional; without it the result is only journaled.
  bool expecting = at < w.size() && w[at] == "expect";
  if (expecting && !ParseValue(w, at + 1, expected, expectedNone)) return Fail(s, "bad expect");
  HostFunction function = StandinHostFunction(index);
  if (!function) return Fail(s, "host function " + std::to_string(index) + " not registered");
  // The argument block goes to the host with the call; ReadBlock reads and frees the result.
  HLOCAL out = function(MakeBlock(arg, argNone));
  ReadBlock(out, result, resultNone);
  // Journaled before the comparison, so a failing value also shows in the journal.
  Journal("host %d %s -> %s", index, Describe(arg, argNone).c_str(), Describe(result, resultNone).c_str());
  if (expecting && !SameValue(result, resultNone, expected, expectedNone))
    Fail(s, "host " + std::to_string(index) + " gave " + Describe(result, resultNone) + ", expected " +
                Describe(expected, expectedNone));
}

void DoVar(Script &s, const std::vector<std::string> &w, bool check) {
  StandinVar v, current;
  bool none;
  int index = int(Number(w[1]));
  // none is refused, so a variable always holds a value.
  if (!ParseValue(w, 2, v, none) || none) return Fail(s, "setvar|checkvar I int V|str S");
  if (!check) {
    if (!SetVariable(index, v)) Fail(s, "no variable " + w[1]);
    return;
  }
  if (!GetVariable(index, current)) return Fail(s, "no variable " + w[1]);
  if (!SameValue(current, false, v, false))
    Fail(s, "variable " + w[1] + " is " + Describe(current, false) + ", expected " + Describe(v, false));
}

void DoAnswer(Script &s, const std::vector<std::string> &w) {
  if (w.size() < 3) return Fail(s, "answer CAPTION BUTTON [TIMEOUT]");
  // The optional fourth word is the time-out for each of the two waits below.
  DWORD timeout = w.size() > 3 ? DWORD(Number(w[3])) : DefaultTimeout;
  HWND box = nullptr;
  if (!WaitFor(s, timeout, [&] { return (box = FindWindowByCaption(w[1])) != nullptr; }))
    return Fail(s, "no window \"" + w[1] + "\"");
  HWND textControl = GetDlgItem(box, 0xFFFF);
  // The text of control 0xFFFF, when the box has one, is journaled with the caption.
  Journal("box %s: %s", w[1].c_str(), textControl ? WindowText(textControl).c_str() : "");
  int id = ButtonId(w[2]);
  // Posted as a click on the button, so this thread does not wait on the box's thread; the box
  // must then close on its own within the time-out.
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, id)));
  if (!WaitFor(s, timeout, [&] { return !IsWindow(box); })) Fail(s, "window \"" + w[1] + "\" stays");
}

void DoMenu(Script &s, const std::vector<std::string> &w) {
  HMENU menu = StandinMainMenu();
  if (!menu) return Fail(s, "main window has no menu");
  UINT id = UINT(Number(w[1]));
  wchar_t text[256] = L"";
  int n = GetMenuStringW(menu, id, text, 256, MF_BYCOMMAND);
  UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
  // A missing entry is journaled, not failed.
  if (n <= 0 && state == UINT(-1)) {
    Journal("menu %u missing", id);
    return;
  }
  Journal("menu %u \"%s\" checked=%d grayed=%d", id, Utf8FromWide(text).c_str(), (state & MF_CHECKED) ? 1 : 0,
          (state & MF_GRAYED) ? 1 : 0);
}

// menupos P [P2]: an entry of the menu bar or of one of its popups, by position.
void DoMenuPos(Script &s, const std::vector<std::string> &w) {
  HMENU menu = StandinMainMenu();
  if (!menu) return Fail(s, "main window has no menu");
  int pos = int(Number(w[1]));
  if (w.size() > 2) {
    // With a second position, the first one picks a popup of the bar; a null popup leaves the text
    // empty and grayed 0.
    menu = GetSubMenu(menu, pos);
    pos = int(Number(w[2]));
  }
  wchar_t text[256] = L"";
  GetMenuStringW(menu, UINT(pos), text, 256, MF_BYPOSITION);
  UINT state = GetMenuState(menu, UINT(pos), MF_BYPOSITION);
  // A state of -1 (no such entry) reads as not grayed.
  Journal("menupos %s%s%s \"%s\" grayed=%d", w[1].c_str(), w.size() > 2 ? " " : "", w.size() > 2 ? w[2].c_str() : "",
          Utf8FromWide(text).c_str(), (state != UINT(-1) && (state & MF_GRAYED)) ? 1 : 0);
}

void DoWait(Script &s, const std::vector<std::string> &w) {
  if (w.size() < 3) return Fail(s, "wait window|gone CAPTION | wait var I int V | wait ended N [TIMEOUT]");
  if (w[1] == "window" || w[1] == "gone") {
    bool gone = w[1] == "gone";
    DWORD timeout = w.size() > 3 ? DWORD(Number(w[3])) : DefaultTimeout;
    // window waits for the caption to appear, and gone waits for it to vanish.
    if (!WaitFor(s, timeout, [&] { return (FindWindowByCaption(w[2]) == nullptr) == gone; }))
      Fail(s, "timed out waiting for " + w[1] + " \"" + w[2] + "\"");
    return;
  }
  if (w[1] == "file") {  // wait file "PATH" [MS]: a file exists (a test's signal from outside)
    std::wstring path = WideFromUtf8(w[2]);
    DWORD timeout = w.size() > 3 ? DWORD(Number(w[3])) : DefaultTimeout;
    if (!WaitFor(s, timeout, [&] { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }))
      Fail(s, "timed out waiting for the file \"" + w[2] + "\"");
    return;
  }
  if (w[1] == "menus") {  // wait menus N [MS]: N popup menus of ours are open
    int want = int(Number(w[2]));
    DWORD timeout = w.size() > 3 ? DWORD(Number(w[3])) : DefaultTimeout;
    if (!WaitFor(s, timeout, [&] { return OpenMenus() == want; }))
      Fail(s, "timed out waiting for " + w[2] + " open menus");
    return;
  }
  if (w[1] == "line") {  // wait line "TEXT" [COUNT] [MS]
    // JournalCount counts from this process's first journal line, so lines journaled before the
    // wait count too: COUNT 2 is met by two such lines in all.
    int count = w.size() > 3 ? int(Number(w[3])) : 1;
    DWORD timeout = w.size() > 4 ? DWORD(Number(w[4])) : DefaultTimeout;
    if (!WaitFor(s, timeout, [&] { return JournalCount(w[2]) >= count; }))
      Fail(s, "timed out waiting for the line \"" + w[2] + "\"");
    return;
  }
  if (w[1] == "pixel" && w.size() >= 5) {  // wait pixel X Y RRGGBB [MS]
    POINT p = {LONG(Number(w[2])), LONG(Number(w[3]))};
    // X and Y are client coordinates of the main window.
    ClientToScreen(StandinMainWindow(), &p);
    COLORREF want = COLORREF(strtoul(w[4].c_str(), nullptr, 16)), seen = 0;
    // strtoul gives 0x00RRGGBB, while a COLORREF keeps red in the low byte; swapping red and blue
    // makes "FF8000" red 255, green 128, blue 0.
    want = RGB(GetBValue(want), GetGValue(want), GetRValue(want));  // written RRGGBB
    DWORD timeout = w.size() > 5 ? DWORD(Number(w[5])) : DefaultTimeout;
    if (!WaitFor(s, timeout, [&] {
          HDC screen = GetDC(nullptr);
          seen = GetPixel(screen, int(p.x), int(p.y));
          ReleaseDC(nullptr, screen);
          return seen == want;
        }))
      Fail(s, "pixel " + w[2] + " " + w[3] + " never became " + w[4]);
    return;
  }
  if (w[1] == "host") {  // wait host N VALUE is VALUE [MS]: calls it until it answers so
    StandinVar arg, want, got;
    bool argNone, wantNone, gotNone;
    int used = ParseValue(w, 3, arg, argNone);
    size_t at = 3 + size_t(used);
    if (!used || at >= w.size() || w[at] != "is" || !ParseValue(w, at + 1, want, wantNone))
      return Fail(s, "wait host N VALUE is VALUE [MS]");
    int index = int(Number(w[2]));
    HostFunction function = StandinHostFunction(index);
    if (!function) return Fail(s, "host function " + w[2] + " not registered");
    // The value after "is" takes one word for none and two otherwise; the time-out, if any,
    // follows it.
    size_t last = at + 1 + (wantNone ? 1 : 2);
    DWORD timeout = w.size() > last ? DWORD(Number(w[last])) : DefaultTimeout;
    bool done = WaitFor(s, timeout, [&] {
      // The host function is called every 10 ms with a fresh block until it answers the wanted
      // value; the last answer is journaled.
      ReadBlock(function(MakeBlock(arg, argNone)), got, gotNone);
      return SameValue(got, gotNone, want, wantNone);
    });
    Journal("host %d %s -> %s", index, Describe(arg, argNone).c_str(), Describe(got, gotNone).c_str());
    if (!done) Fail(s, "host " + w[2] + " never gave " + Describe(want, wantNone));
    return;
  }
  if (w[1] == "ended") {
    LONG want = LONG(Number(w[2]));
    DWORD timeout = w.size() > 3 ? DWORD(Number(w[3])) : DefaultTimeout;
    // For example, wait ended 2 holds once two runs of the engine script have ended in this
    // process.
    if (!WaitFor(s, timeout, [&] { return endedScriptRuns >= want; }))
      Fail(s, "timed out waiting for " + w[2] + " ended script runs");
    return;
  }
  if (w[1] == "var" && w.size() >= 5) {
    StandinVar want, have;
    bool none;
    ParseValue(w, 3, want, none);
    // The sixth word is the time-out; another value, or an out-of-range index, keeps the wait
    // going.
    DWORD timeout = w.size() > 5 ? DWORD(Number(w[5])) : DefaultTimeout;
    int index = int(Number(w[2]));
    if (!WaitFor(s, timeout, [&] { return GetVariable(index, have) && SameValue(have, false, want, false); }))
      Fail(s, "timed out waiting for variable " + w[2]);
    return;
  }
  Fail(s, "unknown wait");
}

void DoRun(Script &s, const std::vector<std::string> &w) {
  // The program path is quoted so that spaces in it survive; later words are appended as they are.
  std::wstring command = L"\"" + WideFromUtf8(w[1]) + L"\"";
  for (size_t i = 2; i < w.size(); ++i) command += L" " + WideFromUtf8(w[i]);
  // Cleared in this process's environment, which the child inherits; it stays cleared afterwards.
  SetEnvironmentVariableW(L"ARU_WATCH", nullptr);  // the child must not run our watcher
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return Fail(s, "cannot run " + w[1]);
  // At most 60 s; a child still running then reports STILL_ACTIVE as its exit code, and its
  // handles are closed without ending it.
  WaitForSingleObject(pi.hProcess, 60000);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  Journal("run %s exit %ld", w[1].c_str(), long(code));
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

void DoWindow() {
  HWND main = StandinMainWindow();
  RECT r = {}, c = {};
  GetWindowRect(main, &r);
  GetClientRect(main, &c);
  Journal("window iconic=%d visible=%d foreground=%d topmost=%d menu=%d rect=%ld,%ld,%ld,%ld client=%ldx%ld "
          "style=0x%08lX",
          IsIconic(main) ? 1 : 0, IsWindowVisible(main) ? 1 : 0, GetForegroundWindow() == main ? 1 : 0,
          (GetWindowLongW(main, GWL_EXSTYLE) & WS_EX_TOPMOST) ? 1 : 0, GetMenu(main) ? 1 : 0, r.left, r.top, r.right,
          r.bottom, c.right, c.bottom, (unsigned long)GetWindowLongW(main, GWL_STYLE));
}

// Commands on a window of ours found by its caption: type, readtext, key, rect, postto,
// focus.
void DoWindowCommand(Script &s, const std::vector<std::string> &w, HWND box) {
  const std::string &c = w[0];
  if (c == "type") {
    // The wide string lives until the end of the whole statement, so its pointer holds for the
    // send.
    SendMessageW(GetDlgItem(box, int(Number(w[2]))), WM_SETTEXT, 0, LPARAM(WideFromUtf8(w[3]).c_str()));
  } else if (c == "readtext") {
    Journal("readtext %s \"%s\"", w[2].c_str(), WindowText(GetDlgItem(box, int(Number(w[2])))).c_str());
  } else if (c == "key") {  // posted as a keyboard would, for the dialog manager to see
    HWND control = GetDlgItem(box, int(Number(w[2])));
    WPARAM key = WPARAM(Number(w[3]));
    PostMessageW(control, WM_KEYDOWN, key, 1);
    // 0xC0000001 sets the previous-state and transition bits a key-up carries, with a repeat count
    // of 1.
    PostMessageW(control, WM_KEYUP, key, LPARAM(0xC0000001));
  } else if (c == "rect") {
    RECT r;
    GetWindowRect(box, &r);
    Journal("rect %s %ld,%ld,%ld,%ld", w[1].c_str(), r.left, r.top, r.right, r.bottom);
  } else if (c == "focus") {  // moves the dialog's focus to control ID
    // lParam TRUE says that wParam is the control's handle, not a direction.
    SendMessageW(box, WM_NEXTDLGCTL, WPARAM(GetDlgItem(box, int(Number(w[2])))), TRUE);
  } else if (c == "postto") {
    if (w.size() < 5) return Fail(s, "postto CAPTION MSG W L");
    PostMessageW(box, MessageNumber(w[2]), WPARAM(Number(w[3])), LPARAM(Number(w[4])));
  }
}

// The text with ${I} replaced by variable I (its text, or its number).
std::string WithVariables(const std::string &text) {
  // "a${3}b" with variable 3 holding 7 gives "a7b". An out-of-range index drops the placeholder,
  // and "${" with no "}" after it is copied as text.
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    size_t end = text.find('}', i);
    if (text.compare(i, 2, "${") != 0 || end == std::string::npos) {
      out += text[i];
      continue;
    }
    StandinVar v;
    if (GetVariable(int(Number(text.substr(i + 2, end - i - 2))), v))
      out += v.tag == 2 ? Utf8FromCp932(v.text) : std::to_string(v.value);
    i = end;
  }
  return out;
}

// choose I "A" "B" ...: shows the options; Up and Down move the cursor, Enter or a click
// on an option chooses. Variable I receives the option's index.
void DoChoose(Script &s, const std::vector<std::string> &w) {
  // The options are all the words after the variable index.
  std::vector<std::string> choices(w.begin() + 2, w.end());
  if (choices.empty()) return Fail(s, "choose I OPTION...");
  DisplaySetChoice(choices);
  int chosen = -1, cursor = 0, y = -1;
  // No time-out: only a choice or a stop ends the wait.
  WaitFor(s, INFINITE, [&] {
    switch (DisplayTakeKey()) {
      case VK_UP: cursor = DisplayMoveCursor(-1); break;
      case VK_DOWN: cursor = DisplayMoveCursor(1); break;
      case VK_RETURN: case VK_SPACE: chosen = cursor; break;
    }
    // A click outside every option gives -1, and the wait goes on.
    if (DisplayTakeClick(&y)) chosen = DisplayOptionAt(y);
    return chosen >= 0;
  });
  // The options leave the display whether one was chosen or the run stopped.
  DisplaySetChoice({});
  if (chosen < 0) return;  // stopped
  StandinVar v;
  v.value = chosen;
  SetVariable(int(Number(w[1])), v);
  Journal("chose %d %s", chosen, choices[size_t(chosen)].c_str());
}

// thumbs N...: each slot's picture (host function 11) and label (12), side by side.
void DoThumbnails(Script &s, const std::vector<std::string> &w) {
  // A none answer from function 11 marks a slot with no picture, and a none from 12 one with no
  // label.
  HostFunction path = StandinHostFunction(11), label = StandinHostFunction(12);
  if (!path || !label) return Fail(s, "host functions 11 and 12 not registered");
  for (size_t i = 1; i < w.size(); ++i) {
    StandinVar slot, found, text;
    slot.value = int(Number(w[i]));
    bool none, noLabel;
    ReadBlock(path(MakeBlock(slot, false)), found, none);
    ReadBlock(label(MakeBlock(slot, false)), text, noLabel);
    std::vector<BYTE> file;
    if (!none) {
      // A missing or unreadable file leaves file empty, and the grid shows its placeholder.
      std::ifstream in(found.text, std::ios::binary);  // a code page 932 path, as the host gives it
      file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string shown = (noLabel ? std::string("（空き）") : Utf8FromCp932(text.text));
    DisplayAddThumbnail(file, w[i] + ": " + shown);
    Journal("thumb %s %s %s", w[i].c_str(), file.empty() ? "none" : "picture", shown.c_str());
  }
}

// screenshot FILE: the whole screen as a 24-bit bitmap file.
BOOL CALLBACK PaintNow(HWND window, LPARAM) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  // RDW_UPDATENOW paints pending updates before returning, so the copy below sees current
  // contents.
  if (pid == GetCurrentProcessId() && IsWindowVisible(window))
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  return TRUE;
}

void DoScreenshot(Script &s, const std::string &path) {
  EnumWindows(PaintNow, 0);  // every window of ours, open menus too, painted as it is now
  int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  BITMAPINFO info = TrueColourInfo(width, height);
  HDC screen = GetDC(nullptr), dc = CreateCompatibleDC(screen);
  void *bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  BitBlt(dc, 0, 0, width, height, screen, 0, 0, SRCCOPY);
  GdiFlush();
  // Rows are padded to 4 bytes, as in the DIB section: a width of 1366 gives 4098 bytes, rounded
  // to 4100.
  DWORD rowBytes = DWORD((width * 3 + 3) & ~3), pixelBytes = rowBytes * DWORD(height);
  BITMAPFILEHEADER file = {};
  file.bfType = 0x4D42;
  file.bfOffBits = 54;
  file.bfSize = 54 + pixelBytes;
  std::ofstream out(WideFromUtf8(path).c_str(), std::ios::binary);
  out.write(reinterpret_cast<const char *>(&file), 14);
  out.write(reinterpret_cast<const char *>(&info.bmiHeader), 40);
  out.write(static_cast<const char *>(bits), pixelBytes);
  if (!out) Fail(s, "cannot write " + path);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  Journal("screenshot %s", path.c_str());
}

void Goto(Script &s, const std::string &name) {
  // Finds the first line of exactly the two words label NAME and runs on after it; with none, the
  // run goes on after the goto.
  for (size_t i = 0; i < s.lines.size(); ++i)
    if (s.lines[i].size() == 2 && s.lines[i][0] == "label" && s.lines[i][1] == name) {
      s.next = i + 1;
      return;
    }
  Fail(s, "no label " + name);
}

// ifvar I VALUE goto NAME
void DoIfVar(Script &s, const std::vector<std::string> &w) {
  StandinVar want, have;
  bool none;
  int used = ParseValue(w, 2, want, none);
  // After the value, exactly goto and the label must follow: six words for int or str.
  if (!used || none || w.size() != size_t(2 + used + 2) || w[2 + used] != "goto")
    return Fail(s, "ifvar I int V|str S goto LABEL");
  if (GetVariable(int(Number(w[1])), have) && SameValue(have, false, want, false)) Goto(s, w.back());
}

// Words each command needs at least, the command included.
size_t MinimumWords(const std::string &command) {
  static const struct {
    const char *name;
    size_t words;
  } commands[] = {{"label", 1},   {"goto", 2},   {"ifvar", 6},   {"log", 1},     {"text", 2},     {"clear", 1},
                  {"click", 1},   {"sleep", 2},  {"call", 3},    {"setvar", 4},  {"checkvar", 4}, {"addvar", 3}, {"ifatleast", 5}, {"loop", 3}, {"post", 2},
                  {"send", 2},    {"postmsg", 4}, {"sendmsg", 4}, {"answer", 1}, {"type", 4},     {"menu", 2},
                  {"menupos", 2}, {"wait", 1},   {"run", 2},     {"window", 1},  {"quit", 1},     {"exit", 2},
                  {"display", 1}, {"cursor", 3}, {"metrics", 1},
                  {"pixel", 3},   {"children", 1}, {"toplevels", 1}, {"readtext", 3}, {"key", 4},  {"rect", 2},
                  {"postto", 5},  {"focus", 3}, {"scene", 2},  {"choose", 3}, {"thumbs", 1},
                  {"snapshot", 2}, {"screenshot", 2}, {"clickengine", 1}, {"keyboard", 2}};
  for (const auto &c : commands)
    if (command == c.name) return c.words;
  return 0;
}

BOOL CALLBACK JournalTopLevel(HWND window, LPARAM) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  // Every top-level window of this process, hidden ones too, is journaled by class name.
  char name[128] = "";
  if (process == GetCurrentProcessId() && GetClassNameA(window, name, sizeof name))
    Journal("toplevel visible=%d %s", IsWindowVisible(window) ? 1 : 0, name);
  return TRUE;
}

void Execute(Script &s, const std::vector<std::string> &w) {
  const std::string &c = w[0];
  HWND main = StandinMainWindow();
  size_t minimum = MinimumWords(c);
  // Unknown commands and short lines fail before anything is done.
  if (minimum == 0) return Fail(s, "unknown command " + c);
  if (w.size() < minimum) return Fail(s, "too few words for " + c);
  if (c == "label") {
  } else if (c == "goto") {
    Goto(s, w[1]);
  } else if (c == "ifvar") {
    DoIfVar(s, w);
  } else if (c == "log") {
    std::string text;
    for (size_t i = 1; i < w.size(); ++i) text += (i > 1 ? " " : "") + w[i];
    Journal("log %s", text.c_str());
  } else if (c == "text") {
    std::string line = WithVariables(w[1]);
    DisplayAddLine(line);
    Journal("text %s", line.c_str());
  } else if (c == "clear") {
    DisplayClear();
  } else if (c == "click") {
    // Waits with no time-out for a click on the picture or for Return.
    WaitFor(s, INFINITE, [] { return DisplayTakeClick() || DisplayTakeKey() == VK_RETURN; });
  } else if (c == "scene") {
    DisplaySetScene(int(Number(w[1])));
    Journal("scene %s", w[1].c_str());
  } else if (c == "choose") {
    DoChoose(s, w);
  } else if (c == "thumbs") {
    DoThumbnails(s, w);
  } else if (c == "snapshot") {
    SetSnapshotOfScreen(w[1] == "screen");
  } else if (c == "screenshot") {
    DoScreenshot(s, w[1]);
  } else if (c == "keyboard") {  // keyboard VK...: keys pressed and released, as typed
    for (size_t i = 1; i < w.size(); ++i) {
      INPUT input[2] = {};
      input[0].type = input[1].type = INPUT_KEYBOARD;
      input[0].ki.wVk = input[1].ki.wVk = WORD(Number(w[i]));
      input[1].ki.dwFlags = KEYEVENTF_KEYUP;
      // Each key is pressed and released as one input, sent to whatever window has the keyboard
      // focus.
      SendInput(2, input, sizeof input[0]);
    }
  } else if (c == "clickengine") {  // as a player's click on the picture, at row Y
    // Posted to the engine's window, whose thread notes it as a player's click; x is 10, and y
    // defaults to 10.
    PostMessageW(StandinEngineWindow(), WM_LBUTTONUP, 0, MAKELPARAM(10, w.size() > 1 ? Number(w[1]) : 10));
  } else if (c == "sleep") {
    // Below the 10 ms steps of a wait, a plain sleep gives the time asked.
    DWORD ms = DWORD(Number(w[1]));
    if (ms < 10)
      Sleep(ms);
    else
      WaitFor(s, ms, [] { return false; });
  } else if (c == "call") {
    DoCall(s, w);
  } else if ((c == "setvar" || c == "checkvar")) {
    DoVar(s, w, c == "checkvar");
  } else if (c == "loop") {  // loop N NAME: back to NAME, N times in this run
    if (s.loops.size() < s.lines.size()) s.loops.resize(s.lines.size());
    // s.next has already moved past this line, so s.next - 1 is the loop's own index; loop 2 top
    // jumps twice, then runs on.
    int &done = s.loops[s.next - 1];
    if (done < int(Number(w[1]))) {
      ++done;
      Goto(s, w[2]);
    }
  } else if (c == "ifatleast") {  // ifatleast I N goto NAME
    StandinVar v;
    if (w[3] != "goto") return Fail(s, "ifatleast I N goto LABEL");
    // Only an integer variable can meet the test; anything else runs on.
    if (GetVariable(int(Number(w[1])), v) && v.tag == 1 && v.value >= int(Number(w[2]))) Goto(s, w[4]);
  } else if (c == "addvar") {  // addvar I N: an integer variable grows by N
    StandinVar v;
    if (!GetVariable(int(Number(w[1])), v) || v.tag != 1) return Fail(s, "variable " + w[1] + " holds no integer");
    v.value += int(Number(w[2]));
    SetVariable(int(Number(w[1])), v);
  } else if ((c == "post" || c == "send")) {
    WPARAM command = WPARAM(Number(w[1]));
    LPARAM lParam = w.size() > 2 ? LPARAM(Number(w[2])) : 0;
    Journal("%s %lu %ld", c.c_str(), (unsigned long)command, (long)lParam);
    // send waits until the main window's thread has handled the command; post does not.
    if (c == "post")
      PostMessageW(main, WM_COMMAND, command, lParam);
    else
      SendMessageW(main, WM_COMMAND, command, lParam);
  } else if ((c == "postmsg" || c == "sendmsg")) {
    UINT message = MessageNumber(w[1]);
    if (c == "postmsg")
      PostMessageW(main, message, WPARAM(Number(w[2])), LPARAM(Number(w[3])));
    else
      SendMessageW(main, message, WPARAM(Number(w[2])), LPARAM(Number(w[3])));
  } else if (c == "answer") {
    DoAnswer(s, w);
  } else if (c == "type" || c == "readtext" || c == "key" || c == "rect" || c == "postto" || c == "focus") {
    HWND box = nullptr;
    // Waits up to the default time-out for the window to appear.
    if (!WaitFor(s, DefaultTimeout, [&] { return (box = FindWindowByCaption(w[1])) != nullptr; }))
      return Fail(s, "no window \"" + w[1] + "\"");
    DoWindowCommand(s, w, box);
  } else if (c == "menu") {
    DoMenu(s, w);
  } else if (c == "menupos") {
    DoMenuPos(s, w);
  } else if (c == "wait") {
    DoWait(s, w);
  } else if (c == "run") {
    DoRun(s, w);
  } else if (c == "window") {
    DoWindow();
  } else if (c == "display") {
    JournalDisplayMode();
  } else if (c == "pixel") {
    POINT p = {LONG(Number(w[1])), LONG(Number(w[2]))};
    ClientToScreen(main, &p);
    HDC screen = GetDC(nullptr);
    COLORREF colour = GetPixel(screen, int(p.x), int(p.y));
    ReleaseDC(nullptr, screen);
    Journal("pixel %s %s %02X%02X%02X", w[1].c_str(), w[2].c_str(), GetRValue(colour), GetGValue(colour),
            GetBValue(colour));
  } else if (c == "children") {
    for (HWND child : StandinOtherChildren()) {
      RECT r;
      GetWindowRect(child, &r);
      // Screen coordinates are mapped into the main window's client area.
      MapWindowPoints(nullptr, main, reinterpret_cast<POINT *>(&r), 2);
      Journal("child visible=%d rect=%ld,%ld,%ld,%ld style=0x%08lX", IsWindowVisible(child) ? 1 : 0, r.left, r.top,
              r.right, r.bottom, (unsigned long)GetWindowLongW(child, GWL_STYLE));
    }
    Journal("children end");
  } else if (c == "toplevels") {
    EnumWindows(JournalTopLevel, 0);
    Journal("toplevels end");
  } else if (c == "metrics") {
    Journal("metrics cxedge=%d cxborder=%d cymenusize=%d cysize=%d cyedge=%d cyborder=%d cxfullscreen=%d "
            "cyfullscreen=%d cymenu=%d cycaption=%d",
            GetSystemMetrics(SM_CXEDGE), GetSystemMetrics(SM_CXBORDER), GetSystemMetrics(SM_CYMENUSIZE),
            GetSystemMetrics(SM_CYSIZE), GetSystemMetrics(SM_CYEDGE), GetSystemMetrics(SM_CYBORDER),
            GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN), GetSystemMetrics(SM_CYMENU),
            GetSystemMetrics(SM_CYCAPTION));
  } else if (c == "cursor") {
    // The move reaches the system a little later: wait until the position reads back.
    POINT want = {LONG(Number(w[1])), LONG(Number(w[2]))}, at = {};
    SetCursorPos(int(want.x), int(want.y));
    if (!WaitFor(s, 2000, [&] { return GetCursorPos(&at) && at.x == want.x && at.y == want.y; }))
      Fail(s, "the pointer did not move");

  } else if (c == "quit") {
    // With host function 2 registered, it is called with no argument and its answer is freed;
    // otherwise the main window is asked to close.
    if (HostFunction exit = StandinHostFunction(2)) {
      StandinVar result;
      bool none;
      ReadBlock(exit(nullptr), result, none);
    } else
      PostMessageW(main, WM_CLOSE, 0, 1);
  } else if (c == "exit") {
    Journal("exit %ld", Number(w[1]));
    // The journal file is closed first, as ExitProcess never returns.
    JournalClose();
    ExitProcess(UINT(Number(w[1])));
  }
}

}  // namespace

// The whole file is split into words first, so goto and loop can reach any line; the stop flag is
// checked before each line and inside every wait.
void RunScriptFile(const std::string &path, volatile LONG *stop, const char *label) {
  Script s;
  s.stop = stop;
  s.label = label;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    Journal("FAIL %s: cannot open %s", label, path.c_str());
    // A file that cannot be opened still counts as an ended run.
    if (strcmp(label, "script") == 0) InterlockedIncrement(&endedScriptRuns);
    return;
  }
  Journal("%s begin %s", label, path.c_str());
  std::string line;
  while (std::getline(file, line)) s.lines.push_back(Words(line));
  while (!Stopped(s) && s.next < s.lines.size()) {
    // s.next advances before Execute, so a goto can overwrite it; s.line keeps the number for
    // failure messages.
    s.line = int(s.next) + 1;
    const std::vector<std::string> &words = s.lines[s.next++];
    // Blank and comment-only lines are skipped but keep their numbers.
    if (!words.empty()) Execute(s, words);
  }
  Journal("%s end failures=%d%s", label, s.failures, Stopped(s) ? " stopped" : "");
  if (strcmp(label, "script") == 0) InterlockedIncrement(&endedScriptRuns);
}
