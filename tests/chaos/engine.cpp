// A randomized ARU.DLL: from a seed, for a bounded time, it does what the engine
// interface allows. Its script threads change variables of every range to any content
// and call every host function with arguments in and out of range, at any moment: the
// instant the engine is resumed, during a restart, while a movie plays or the name
// dialog is open. A player thread posts menu commands, an answerer thread answers the
// message boxes and the name dialog either way. Its own answers vary where the
// interface leaves them open: no variable block, a block longer than the size it
// reports, a snapshot of another size, an initialisation that fails.
//
// It checks what it can see itself (the order of the host's calls into it, the types
// of host function results) and journals everything else for tests/chaos/check.py:
// every block it handed out (length, reported size, CRC), every block it was handed,
// every host call with its argument and result, every command posted and every box
// answered. Journal lines are "<sequence> <thread> <event> ...", the sequence numbers
// giving the order in which things happened.
//
// Environment: CHAOS_SEED (the run's seed), CHAOS_MS (how long the run plays before
// the player closes the game), CHAOS_JOURNAL (the journal's path), CHAOS_CLIP (a movie
// file that plays).
#include <windows.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "engine/aru_api.h"

#define ARU_EXPORT extern "C" __declspec(dllexport)

namespace {

// --- journal ------------------------------------------------------------------------

CRITICAL_SECTION journalLock;
HANDLE journalFile = INVALID_HANDLE_VALUE;
LONG sequence;

void Journal(const char *format, ...) {
  char text[3000];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  EnterCriticalSection(&journalLock);
  char line[3100];
  int n = snprintf(line, sizeof line, "%ld %lu %s\n", ++sequence, GetCurrentThreadId(), text);
  if (n > 0 && journalFile != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(journalFile, line, DWORD(std::min(n, int(sizeof line) - 1)), &written, nullptr);
  }
  LeaveCriticalSection(&journalLock);
}

// What the engine saw go wrong in the host's calls into it.
void Violation(const char *format, ...) {
  char text[1000];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Journal("violation %s", text);
}

std::string Hex(const void *data, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  const uint8_t *p = static_cast<const uint8_t *>(data);
  for (size_t i = 0; i < n; ++i) {
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out.empty() ? "-" : out;
}

uint32_t Crc32(const uint8_t *p, size_t n) {
  static uint32_t table[256];
  static bool ready = false;
  if (!ready) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    ready = true;
  }
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// --- randomness ---------------------------------------------------------------------

uint64_t runSeed;

struct Random {
  explicit Random(uint64_t stream) : engine(runSeed * 0x9E3779B97F4A7C15ull + stream) {}
  uint32_t Below(uint32_t n) { return n ? uint32_t(engine() % n) : 0; }
  int Between(int low, int high) { return low + int(Below(uint32_t(high - low + 1))); }
  bool Chance(double p) { return double(engine() % 1000000) < p * 1000000.0; }
  std::mt19937_64 engine;
};

// What this run does, drawn from its seed.
struct Config {
  int scriptThreads;
  double noVariables;   // a variable block that does not come back
  double oddBlock;      // a block longer than reported, or reported longer than it is
  double oddSnapshot;   // no snapshot, or one of another size
  double strings;       // the share of strings among the values written
  bool shortStrings;    // strings of 0 or 1 byte only: blocks shorter than integers alone
  bool initFails;
  DWORD runMs;
} config;

void Configure() {
  Random r(1);
  config.scriptThreads = r.Between(1, 3);
  config.noVariables = r.Chance(0.5) ? 0.0 : 0.03 * r.Between(1, 4);
  config.oddBlock = r.Chance(0.5) ? 0.0 : 0.1 * r.Between(1, 4);
  config.oddSnapshot = r.Chance(0.5) ? 0.0 : 0.1 * r.Between(1, 3);
  config.strings = 0.1 * r.Between(0, 10);
  config.shortStrings = r.Chance(0.4);
  if (config.shortStrings) config.strings = std::max(config.strings, 0.3);
  config.initFails = r.Chance(0.1);
  char ms[32] = "";
  GetEnvironmentVariableA("CHAOS_MS", ms, sizeof ms);
  config.runMs = DWORD(atoi(ms) > 0 ? atoi(ms) : 5000);
}

// --- variables ------------------------------------------------------------------------

struct Var {
  uint8_t tag = 1;
  int32_t value = 0;
  std::string text;
};
std::mutex varLock;
Var variables[AruVariableCount];
LONG saveSerial;

// A string of any content: bytes 0x01-0xFF, whole code page 932 characters, a lead
// byte alone at the end; 0 to 255 bytes, short ones often.
std::string AnyText(Random &r) {
  size_t length = config.shortStrings ? r.Below(2) : r.Chance(0.3) ? r.Below(3) : r.Below(256);
  std::string text;
  int style = r.Between(0, 2);
  while (text.size() < length) {
    if (style == 1 && text.size() + 2 <= length) {
      text += char(r.Chance(0.5) ? r.Between(0x81, 0x9F) : r.Between(0xE0, 0xFC));
      int trail = r.Between(0x40, 0xFC);
      text += char(trail == 0x7F ? 0x80 : trail);
    } else {
      text += char(r.Between(1, 255));
    }
  }
  if (style == 2 && !text.empty()) text.back() = char(0x82);  // a lone lead byte
  return text;
}

Var AnyValue(Random &r) {
  Var v;
  if (r.Chance(config.strings)) {
    v.tag = 2;
    v.text = AnyText(r);
  } else {
    v.value = r.Chance(0.5) ? r.Between(-3, 120) : int32_t(r.engine());
  }
  return v;
}

void ChangeVariables(Random &r) {
  static const int starts[] = {0, 256, 4352};
  static const int sizes[] = {256, 4096, 5120};
  int range = r.Between(0, 2);
  std::lock_guard<std::mutex> hold(varLock);
  // Now and then a whole range anew, so that what earlier runs left there goes.
  if (r.Chance(config.shortStrings ? 0.15 : 0.05)) {
    for (int at = starts[range]; at < starts[range] + sizes[range]; ++at) variables[at] = AnyValue(r);
    return;
  }
  int count = r.Between(1, 40);
  for (int k = 0; k < count; ++k) {
    // The first entries of each range matter to the host: it looks at them.
    int at = r.Chance(0.2) ? starts[range] + r.Between(0, 2) : starts[range] + int(r.Below(sizes[range]));
    variables[at] = AnyValue(r);
  }
}

std::vector<uint8_t> Pack(int first, int count) {
  std::vector<uint8_t> out;
  for (int i = first; i < first + count; ++i) {
    const Var &v = variables[i];
    out.push_back(v.tag);
    if (v.tag == 2) {
      uint16_t n = uint16_t(v.text.size());
      out.push_back(uint8_t(n));
      out.push_back(uint8_t(n >> 8));
      out.insert(out.end(), v.text.begin(), v.text.end());
    } else {
      for (int b = 0; b < 4; ++b) out.push_back(uint8_t(uint32_t(v.value) >> (8 * b)));
    }
  }
  return out;
}

// The bytes of the first count whole entries of p (size bytes), and how many there are.
size_t EntryBytes(const uint8_t *p, size_t size, int count, int &entries) {
  size_t at = 0;
  for (entries = 0; entries < count && at < size; ++entries) {
    size_t n;
    if (p[at] == 1)
      n = 5;
    else if (p[at] == 2 && size - at >= 3)
      n = 3 + (size_t(p[at + 1]) | size_t(p[at + 2]) << 8);
    else
      break;
    if (n > size - at) break;
    at += n;
  }
  return at;
}

int32_t BlockInt(const uint8_t *p, size_t n, size_t at) {
  uint8_t b[4] = {};
  for (size_t i = 0; i < 4; ++i)
    if (at + i < n) b[i] = p[at + i];
  return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

// --- the engine's state -------------------------------------------------------------

HostFunction hosts[256];
HWND mainWindow, engineWindow;
DWORD windowThread;
HMODULE selfModule;
volatile LONG suspended, finalized, initialized, ending;
volatile LONG lifecycle;  // inside ARU_StopScript, ARU_StartScript or ARU_Finalize
volatile LONG resumes;
HANDLE running;  // set while the engine is not suspended
char clipPath[MAX_PATH];

// One run of the script: its threads and its stop flag. Left allocated when a thread of
// it cannot be joined, so that thread never reads freed memory.
struct Generation {
  volatile LONG stop = 0;
  int number = 0;
};
Generation *current;
std::vector<HANDLE> scriptThreads;
int generations;

volatile LONG playerStop;
HANDLE playerThread, answererThread;

bool Stopped(const Generation *g) { return g->stop != 0; }

// Waits for the threads, answering the messages other threads send this one meanwhile
// (a script thread in the name dialog's SendMessage); false after timeout ms.
bool JoinPumping(std::vector<HANDLE> &threads, DWORD timeout) {
  DWORD start = GetTickCount();
  while (!threads.empty()) {
    if (GetTickCount() - start > timeout) return false;
    DWORD r = MsgWaitForMultipleObjects(DWORD(threads.size()), threads.data(), FALSE, 50, QS_SENDMESSAGE);
    if (r < WAIT_OBJECT_0 + threads.size()) {
      CloseHandle(threads[r - WAIT_OBJECT_0]);
      threads.erase(threads.begin() + (r - WAIT_OBJECT_0));
      continue;
    }
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  return true;
}

// --- host calls -------------------------------------------------------------------------

HLOCAL IntArgument(int x) {
  HLOCAL block = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, 8);
  uint8_t *p = static_cast<uint8_t *>(LocalLock(block));
  p[0] = 1;
  memcpy(p + 4, &x, 4);
  LocalUnlock(block);
  return block;
}

HLOCAL TextArgument(const std::string &text) {
  HLOCAL block = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, text.size() + 8);
  uint8_t *p = static_cast<uint8_t *>(LocalLock(block));
  p[0] = 2;
  memcpy(p + 4, text.c_str(), text.size() + 1);
  LocalUnlock(block);
  return block;
}

// What a host function may answer: none, an integer or a string.
enum Kind { None = 1, Int = 2, Str = 4 };
int ResultKinds(int index) {
  switch (index) {
    case 2: case 4: case 5: case 6: case 9: case 128: case 129: return None;
    case 11: case 12: return None | Str;
    default: return Int;
  }
}

struct Result {
  bool none = true;
  int tag = 0;
  int32_t value = 0;
  std::string text;
};

// Reads and releases a result block; journals it, and a violation when it is not of
// the kind the interface states.
Result TakeResult(int index, HLOCAL block) {
  Result result;
  std::string described = "none";
  bool wellFormed = true;
  if (block) {
    result.none = false;
    SIZE_T size = LocalSize(block);
    const uint8_t *p = static_cast<const uint8_t *>(LocalLock(block));
    if (!p || size < 8) {
      wellFormed = false;
      described = "bad size=" + std::to_string(size);
    } else {
      memcpy(&result.tag, p, 4);
      if (result.tag == 1) {
        memcpy(&result.value, p + 4, 4);
        described = "int " + std::to_string(result.value);
      } else if (result.tag == 2) {
        const uint8_t *end = static_cast<const uint8_t *>(memchr(p + 4, 0, size - 4));
        if (!end) {
          wellFormed = false;
          described = "bad unterminated";
        } else {
          result.text.assign(reinterpret_cast<const char *>(p + 4), size_t(end - (p + 4)));
          described = "str " + Hex(result.text.data(), result.text.size());
        }
      } else {
        wellFormed = false;
        described = "bad tag=" + std::to_string(result.tag);
      }
    }
    if (p) LocalUnlock(block);
    LocalFree(block);
  }
  Journal("r %d %s", index, described.c_str());
  int kinds = ResultKinds(index);
  int kind = result.none ? None : result.tag == 1 ? Int : Str;
  if (!wellFormed || !(kinds & kind)) Violation("host %d answered %s", index, described.c_str());
  return result;
}

Result CallHost(int index, HLOCAL argument, const std::string &argumentText) {
  HostFunction function = hosts[index & 0xFF];
  if (!function) {
    if (argument) LocalFree(argument);
    Violation("host %d not registered", index);
    return Result();
  }
  Journal("h %d %s", index, argumentText.c_str());
  return TakeResult(index, function(argument));
}

Result CallInt(int index, int x) { return CallHost(index, IntArgument(x), "int " + std::to_string(x)); }
Result CallNone(int index) { return CallHost(index, nullptr, "none"); }
Result CallText(int index, const std::string &text) {
  return CallHost(index, TextArgument(text), "str " + Hex(text.data(), text.size()));
}

// --- the script's threads ---------------------------------------------------------------

// Waits while the engine is suspended; false when the run stops.
bool Gate(Generation *g) {
  while (WaitForSingleObject(running, 20) == WAIT_TIMEOUT)
    if (Stopped(g)) return false;
  return !Stopped(g);
}

int AnySlot(Random &r) {
  switch (r.Between(0, 9)) {
    case 0: return r.Between(1000, 1019);
    case 1: {
      static const int edges[] = {-2, 50, 51, 999, 1020, 5000, 2147483647};
      return edges[r.Below(7)];
    }
    case 2: case 3: case 4: return -1;
    default: return r.Chance(0.3) ? (r.Chance(0.5) ? 0 : 49) : r.Between(0, 49);
  }
}

void LoadPending() {
  Result loaded = CallNone(1);
  if (!loaded.none && loaded.value == 0) CallInt(14, 1);  // which slot it was
}

std::string MovieRequest(Random &r) {
  char head[32];
  snprintf(head, sizeof head, "%04d,%04d,%04d,%04d,", r.Between(0, 700), r.Between(0, 500),
           r.Chance(0.5) ? 0 : r.Between(0, 700), r.Chance(0.5) ? 0 : r.Between(0, 500));
  switch (r.Between(0, 5)) {
    case 0: return std::string(head) + "missing.avi";
    case 1: return std::string(head).substr(0, r.Below(20));  // cannot be parsed
    case 2: return std::string(head) + std::string(300, 'n');
    default: return std::string(head) + clipPath;
  }
}

void PlayMovie(Generation *g, Random &r) {
  CallText(128, MovieRequest(r));
  switch (r.Between(0, 3)) {
    case 0:  // skipped at once
      CallNone(129);
      break;
    case 1:  // skipped after a moment
      Sleep(DWORD(r.Between(1, 300)));
      CallNone(130);
      CallNone(129);
      break;
    case 2:  // polled to its end
      for (int i = 0; i < 100 && !Stopped(g); ++i) {
        Result playing = CallNone(130);
        if (playing.none || playing.value == 0) break;
        Sleep(20);
      }
      CallNone(129);
      break;
    default:  // left playing; the next request or the end replaces it
      break;
  }
}

// A save asked for the instant the engine runs again after the next save.
void SaveRightAfterResume(Generation *g, Random &r) {
  LONG seen = resumes;
  DWORD start = GetTickCount();
  while (resumes == seen) {
    if (Stopped(g) || GetTickCount() - start > 3000) return;
    SwitchToThread();
  }
  CallInt(10, r.Chance(0.5) ? -1 : r.Between(0, 49));
}

void ScriptStep(Generation *g, Random &r) {
  int op = r.Between(0, 99);
  if (op < 30) {
    ChangeVariables(r);
  } else if (op < 45) {
    CallInt(10, AnySlot(r));
  } else if (op < 50) {
    SaveRightAfterResume(g, r);
  } else if (op < 53) {
    LoadPending();
  } else if (op < 56) {
    CallNone(0);
  } else if (op < 58) {
    CallInt(13, AnySlot(r));  // a load, or the title: the script is restarted
  } else if (op < 73) {
    static const int queries[] = {11, 12, 14, 3, 4, 5, 6, 7, 8, 9};
    int index = queries[r.Below(10)];
    int x = index == 11 || index == 12 ? AnySlot(r) : index == 9 ? (r.Chance(0.5) ? 16 : r.Between(0, 40))
                                                                 : r.Between(-1, 7);
    CallInt(index, x);
  } else if (op < 75) {
    CallInt(15, r.Chance(0.9) ? r.Between(0, 9469) : r.Between(9470, 9600));
  } else if (op < 80) {
    PlayMovie(g, r);
  } else {
    Sleep(DWORD(r.Between(0, 15)));
  }
}

DWORD WINAPI ScriptThread(void *param) {
  Generation *g = static_cast<Generation *>(param);
  static volatile LONG threadNumber;
  Random r(1000 + uint64_t(InterlockedIncrement(&threadNumber)));
  Journal("script begin %d", g->number);
  // As a game's script does, usually: the system data, then the slot a load left.
  if (Gate(g) && r.Chance(0.85)) {
    CallNone(0);
    LoadPending();
  }
  while (Gate(g)) {
    if (ending && r.Chance(0.05)) {
      CallNone(2);  // the end: the script asks to close
      Sleep(50);
      continue;
    }
    ScriptStep(g, r);
  }
  Journal("script end %d", g->number);
  return 0;
}

// --- the player -------------------------------------------------------------------------

LONG markers;

// A wheel message the host forwards to the engine's window after every command posted
// before it: what happened between a command and its marker, the command did.
int PostMarker(bool journaled = true) {
  int marker = int(InterlockedIncrement(&markers));
  if (journaled) Journal("p marker %d", marker);
  PostMessageW(mainWindow, WM_MOUSEWHEEL, WPARAM(marker) << 16, 0);
  return marker;
}

volatile LONG markerSeen;

void PostCommand(WPARAM command, LPARAM lParam, bool marked) {
  if (!marked) {
    Journal("p %lu %ld", (unsigned long)command, (long)lParam);
    PostMessageW(mainWindow, WM_COMMAND, command, lParam);
    return;
  }
  // The command comes between two markers posted together, so nothing the player posts
  // comes between them: the loop that runs the first runs the command next, so what
  // happened before the first the command found, what came between the first and the
  // second the command did.
  int start = int(markers) + 1, marker = start + 1;
  Journal("p %lu %ld marker=%d start=%d", (unsigned long)command, (long)lParam, marker, start);
  PostMarker(false);
  PostMessageW(mainWindow, WM_COMMAND, command, lParam);
  PostMarker(false);
  for (DWORD posted = GetTickCount(); markerSeen < marker && GetTickCount() - posted < 20000 && !playerStop;) Sleep(5);
}

DWORD WINAPI PlayerThread(void *) {
  Random r(2);
  DWORD start = GetTickCount();
  DWORD lastClose = 0;
  while (!playerStop) {
    Sleep(DWORD(r.Between(5, 120)));
    if (playerStop) break;
    if (GetTickCount() - start > config.runMs) {
      if (!ending) Journal("ending");
      ending = 1;
      if (GetTickCount() - lastClose > 2000) {  // again, should a box or a restart swallow it
        lastClose = GetTickCount();
        Journal("p close 0");
        PostMessageW(mainWindow, WM_CLOSE, 0, 0);
      }
      continue;
    }
    int op = r.Between(0, 99);
    if (op < 25) {
      PostCommand(40200 + (r.Chance(0.9) ? r.Between(0, 49) : r.Between(0, 1) * 49), 0, true);
    } else if (op < 37) {
      PostCommand(40100 + r.Between(0, 49), 0, true);
    } else if (op < 43) {
      PostCommand(40500 + r.Between(0, 19), 0, true);
    } else if (op < 49) {
      PostCommand(40550 + r.Between(0, 19), 0, true);
    } else if (op < 54) {
      PostCommand(40300, r.Chance(0.5) ? 0 : 1, true);
    } else if (op < 58) {
      PostCommand(40031, 0, false);
    } else if (op < 70) {
      static const WPARAM sound[] = {40010, 40011, 40020, 40021, 40022};
      PostCommand(sound[r.Below(5)], 0, false);
    } else if (op < 74) {
      PostCommand(40400, 0, false);
    } else if (op < 77) {
      Journal("p close 0");
      PostMessageW(mainWindow, WM_CLOSE, 0, 0);
    } else if (op < 80) {
      PostMarker();
    }
  }
  return 0;
}

// --- the answerer -------------------------------------------------------------------------

struct Box {
  HWND window;
  std::wstring caption, text;
};

BOOL CALLBACK CollectBoxes(HWND window, LPARAM param) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  wchar_t className[16] = L"";
  GetClassNameW(window, className, 16);
  // Only what a player can press: a box disabled beneath another is left alone.
  if (pid == GetCurrentProcessId() && IsWindowVisible(window) && IsWindowEnabled(window) &&
      wcscmp(className, L"#32770") == 0) {
    // Read as stored: no message to the window's thread, which may be busy.
    wchar_t caption[128] = L"", text[512] = L"";
    InternalGetWindowText(window, caption, 128);
    if (HWND item = GetDlgItem(window, 0xFFFF)) InternalGetWindowText(item, text, 512);
    reinterpret_cast<std::vector<Box> *>(param)->push_back({window, caption, text});
  }
  return TRUE;
}

std::string Utf8(const std::wstring &text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), &out[0], n, nullptr, nullptr);
  for (char &c : out)
    if (c == '\n' || c == '\r') c = '|';
  return out;
}

std::wstring NameText(Random &r) {
  static const wchar_t *names[] = {L"", L"佐藤", L"约翰·史密斯", L"张伟", L"José", L"ＡＢＣ",
                                   L"abcdefghijklmnopqrstuvwxyz0123456789", L"\U0001F600", L"一二三四五六七八九十一二三四五六七八"};
  return names[r.Below(9)];
}

void Press(HWND box, int button) {
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
}

// Whether a box has its caption and text: a message box can show before its dialog
// procedure has set them, and then reads as Wine's own template, captioned "Error" in
// the system's language, with no text; a press would answer a question unread. So a
// box is answered once it has read the same, with a text, twice in a row.
bool Settled(const Box &box, const std::vector<Box> &before) {
  if (box.caption != L"「Kirelo Nasuhe」名前入力" && box.text.empty()) return false;
  return std::any_of(before.begin(), before.end(), [&box](const Box &b) {
    return b.window == box.window && b.caption == box.caption && b.text == box.text;
  });
}

// Chooses and journals the answer, presses it, and returns the button.
int Answer(Random &r, const Box &box) {
  static const std::wstring dialog = L"「Kirelo Nasuhe」名前入力";
  int button;
  if (box.caption == dialog) {
    std::wstring typed[3];
    for (int k = 0; k < 3; ++k) {
      typed[k] = NameText(r);
      if (r.Chance(0.7)) SetDlgItemTextW(box.window, 50101 + k, typed[k].c_str());
    }
    button = r.Chance(0.7) ? 50200 : 50201;
    Journal("b name %s window=%08lx", button == 50200 ? "ok" : "cancel", (unsigned long)(UINT_PTR)box.window);
  } else {
    bool question = box.caption == L"確認" || box.caption == L"終了確認";
    bool yes = !question || (box.caption == L"終了確認" ? ending != 0 || r.Chance(0.05) : r.Chance(0.6));
    button = yes ? IDOK : IDCANCEL;
    Journal("b %s %s -> %s window=%08lx", Utf8(box.caption).c_str(), Utf8(box.text).c_str(), yes ? "ok" : "cancel",
            (unsigned long)(UINT_PTR)box.window);
  }
  Press(box.window, button);
  return button;
}

DWORD WINAPI AnswererThread(void *) {
  Random r(3);
  // Pressed already, with the button and when: wait for them to go. A box pressed in the
  // instant it was disabled (a dialog opened above it) ignores the press: the same button
  // is pressed again every 500 ms (not journaled again) until the box is gone.
  struct Pressed {
    HWND window;
    int button;
    DWORD at;
  };
  std::vector<Pressed> answered;
  std::vector<Box> boxes;
  while (!playerStop) {
    Sleep(DWORD(r.Between(2, 30)));
    std::vector<Box> before;
    before.swap(boxes);
    EnumWindows(CollectBoxes, reinterpret_cast<LPARAM>(&boxes));
    answered.erase(std::remove_if(answered.begin(), answered.end(), [](const Pressed &p) { return !IsWindow(p.window); }),
                   answered.end());
    for (const Box &box : boxes) {
      auto pressed = std::find_if(answered.begin(), answered.end(), [&box](const Pressed &p) { return p.window == box.window; });
      if (pressed == answered.end()) {
        if (!Settled(box, before)) continue;
        answered.push_back({box.window, Answer(r, box), GetTickCount()});
      } else if (GetTickCount() - pressed->at > 500) {
        Press(box.window, pressed->button);
        pressed->at = GetTickCount();
      }
    }
  }
  return 0;
}

// --- the engine's window ------------------------------------------------------------------

LRESULT CALLBACK EngineWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MOUSEWHEEL) {
    int marker = int(HIWORD(wParam));
    Journal("marker %d", marker);
    if (marker > markerSeen) InterlockedExchange(&markerSeen, marker);
    return 0;
  }
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(window, &ps);
    EndPaint(window, &ps);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void CheckNotFinalized(const char *entry) {
  if (finalized) Violation("%s after ARU_Finalize", entry);
}

void StopScriptThreads() {
  if (!current) return;
  InterlockedExchange(&current->stop, 1);
  if (!JoinPumping(scriptThreads, 30000)) {
    Violation("script threads of run %d did not end within 30 s (a host call never returned)", current->number);
    scriptThreads.clear();  // left running; their generation stays allocated
  } else {
    delete current;
  }
  current = nullptr;
}

}  // namespace

// --- entry points ---------------------------------------------------------------------------

ARU_EXPORT HWND ARU_CALL ARU_Initialize(HWND window, HINSTANCE, int a, int b) {
  Journal("e Initialize %d %d", a, b);
  CheckNotFinalized("ARU_Initialize");
  // The player answers whatever comes up, the initialisation's failure too.
  answererThread = CreateThread(nullptr, 0, AnswererThread, nullptr, 0, nullptr);
  if (config.initFails) {
    Journal("init fail");
    return nullptr;
  }
  mainWindow = window;
  windowThread = GetCurrentThreadId();
  WNDCLASSW wc = {};
  wc.lpfnWndProc = EngineWindowProc;
  wc.hInstance = selfModule;
  wc.lpszClassName = L"ARU_CHAOS";
  RegisterClassW(&wc);
  engineWindow = CreateWindowExW(0, L"ARU_CHAOS", L"", WS_CHILD | WS_VISIBLE, 0, 0, 640, 480, window, nullptr,
                                 selfModule, nullptr);
  initialized = 1;
  playerThread = CreateThread(nullptr, 0, PlayerThread, nullptr, 0, nullptr);
  Journal("init ok threads=%d novars=%.2f oddblock=%.2f oddsnap=%.2f strings=%.1f%s ms=%lu", config.scriptThreads,
          config.noVariables, config.oddBlock, config.oddSnapshot, config.strings,
          config.shortStrings ? " short" : "", (unsigned long)config.runMs);
  return engineWindow;
}

ARU_EXPORT void ARU_CALL ARU_Finalize(void) {
  Journal("e Finalize");
  InterlockedExchange(&lifecycle, 1);
  CheckNotFinalized("ARU_Finalize");
  if (suspended) Violation("ARU_Finalize while suspended");
  StopScriptThreads();
  InterlockedExchange(&playerStop, 1);
  std::vector<HANDLE> helpers;
  for (HANDLE h : {playerThread, answererThread})
    if (h) helpers.push_back(h);
  JoinPumping(helpers, 10000);
  finalized = 1;
  InterlockedExchange(&lifecycle, 0);
  Journal("d Finalize");
}

ARU_EXPORT void ARU_CALL ARU_SetCdromDrive(int drive) {
  CheckNotFinalized("ARU_SetCdromDrive");
  Journal("e SetCdromDrive %d", drive);
}

ARU_EXPORT void ARU_CALL ARU_SetSearchPath(const char *) { Violation("ARU_SetSearchPath called"); }

ARU_EXPORT void ARU_CALL ARU_RegisterArchive(const char *name) {
  CheckNotFinalized("ARU_RegisterArchive");
  Journal("e RegisterArchive %s", name ? name : "(null)");
}

ARU_EXPORT void ARU_CALL ARU_RegisterFunction(HostFunction function, int index) {
  CheckNotFinalized("ARU_RegisterFunction");
  Journal("e RegisterFunction %d", index);
  if (index >= 0 && index < 256) hosts[index] = function;
}

ARU_EXPORT void ARU_CALL ARU_ChangeSoundStatus(DWORD status) {
  CheckNotFinalized("ARU_ChangeSoundStatus");
  Journal("e ChangeSoundStatus 0x%lX", (unsigned long)status);
}

ARU_EXPORT void ARU_CALL ARU_ChangeDisplayStatus(DWORD status) {
  CheckNotFinalized("ARU_ChangeDisplayStatus");
  Journal("e ChangeDisplayStatus 0x%lX", (unsigned long)status);
}

ARU_EXPORT void ARU_CALL ARU_StartScript(const char *name) {
  Journal("e StartScript %s", name ? name : "(null)");
  InterlockedExchange(&lifecycle, 1);
  CheckNotFinalized("ARU_StartScript");
  if (suspended) Violation("ARU_StartScript while suspended");
  StopScriptThreads();
  current = new Generation;
  current->number = ++generations;
  for (int i = 0; i < config.scriptThreads; ++i) {
    HANDLE thread = CreateThread(nullptr, 0, ScriptThread, current, 0, nullptr);
    if (thread) scriptThreads.push_back(thread);
  }
  InterlockedExchange(&lifecycle, 0);
  Journal("d StartScript");
}

ARU_EXPORT void ARU_CALL ARU_StopScript(void) {
  Journal("e StopScript");
  InterlockedExchange(&lifecycle, 1);
  CheckNotFinalized("ARU_StopScript");
  if (suspended) Violation("ARU_StopScript while suspended");
  StopScriptThreads();
  InterlockedExchange(&lifecycle, 0);
  Journal("d StopScript");
}

ARU_EXPORT void ARU_CALL ARU_Suspend(void) {
  Journal("e Suspend");
  CheckNotFinalized("ARU_Suspend");
  if (InterlockedExchange(&suspended, 1) == 1) Violation("ARU_Suspend while suspended");
  if (lifecycle) Violation("ARU_Suspend while the script is stopped or started");
  ResetEvent(running);
}

ARU_EXPORT void ARU_CALL ARU_Resume(void) {
  Journal("e Resume");
  CheckNotFinalized("ARU_Resume");
  // A save the host refuses resumes an engine it never suspended: the interface allows it.
  if (InterlockedExchange(&suspended, 0) == 0) Journal("note ARU_Resume without ARU_Suspend");
  InterlockedIncrement(&resumes);
  SetEvent(running);
  Journal("d Resume");
}

ARU_EXPORT void ARU_CALL ARU_GetDLLVersion(BYTE *record) {
  CheckNotFinalized("ARU_GetDLLVersion");
  Journal("e GetDLLVersion");
  if (!record) return;
  const DWORD numbers[4] = {9, 8, 7, 6};
  memcpy(record, numbers, sizeof numbers);
  memset(record + 16, 'v', AruVersionTextSize);  // text to the record's end, no terminator
}

ARU_EXPORT HLOCAL ARU_CALL ARU_GetExternalVariables(int first, int count, DWORD *size, int flag) {
  CheckNotFinalized("ARU_GetExternalVariables");
  static Random r(4);
  static std::mutex randomLock;
  bool slot = first == 4352 && count == 5120;
  if (slot && !suspended) Violation("slot variables taken outside a suspension");
  if (first < 0 || count <= 0 || first > AruVariableCount - count) {
    Journal("v %d %d %d none", first, count, flag);
    return nullptr;
  }
  int variant;
  {
    std::lock_guard<std::mutex> hold(randomLock);
    if (count > 1 && r.Chance(config.noVariables)) {
      Journal("v %d %d %d none", first, count, flag);
      return nullptr;
    }
    variant = r.Chance(config.oddBlock) ? r.Between(1, 2) : 0;
  }
  std::vector<uint8_t> bytes;
  {
    std::lock_guard<std::mutex> hold(varLock);
    // Every slot block differs from every other: the checker tells saves apart by it.
    if (slot) variables[AruVariableCount - 1] = Var{1, int32_t(InterlockedIncrement(&saveSerial)), ""};
    bytes = Pack(first, count);
  }
  size_t blockSize = bytes.size(), reported = bytes.size();
  if (variant == 1) blockSize += 1 + bytes.size() % 37;  // stale bytes after the entries
  if (variant == 2) reported += 1 + bytes.size() % 41;   // reported longer than the block
  HLOCAL block = LocalAlloc(LMEM_MOVEABLE, blockSize);
  if (!block) return nullptr;
  uint8_t *p = static_cast<uint8_t *>(LocalLock(block));
  SIZE_T real = LocalSize(block);
  memset(p, 0xEE, real);
  memcpy(p, bytes.data(), bytes.size());
  size_t effective = std::min<size_t>(reported, real);
  int entries = 0;
  size_t entryBytes = EntryBytes(p, effective, count, entries);
  Journal("v %d %d %d len=%lu rep=%lu eff=%lu crc=%08x ecrc=%08x entries=%d b0=%d m=%ld w=%ld", first, count, flag,
          (unsigned long)real, (unsigned long)reported, (unsigned long)effective, Crc32(p, effective),
          Crc32(p, entryBytes), entries, effective ? p[0] : -1, (long)BlockInt(p, effective, 1),
          (long)BlockInt(p, effective, 6));
  LocalUnlock(block);
  if (size) *size = DWORD(reported);
  return block;
}

ARU_EXPORT void ARU_CALL ARU_SetExternalVariables(int first, int count, HLOCAL block, int flag) {
  CheckNotFinalized("ARU_SetExternalVariables");
  SIZE_T size = block ? LocalSize(block) : 0;
  const uint8_t *p = block ? static_cast<const uint8_t *>(LocalLock(block)) : nullptr;
  if (!p || first < 0 || count <= 0 || first > AruVariableCount - count) {
    Journal("s %d %d %d size=%lu none", first, count, flag, (unsigned long)size);
    if (p) LocalUnlock(block);
    return;
  }
  int entries = 0;
  size_t entryBytes = EntryBytes(p, size, count, entries);
  {
    std::lock_guard<std::mutex> hold(varLock);
    size_t at = 0;
    for (int i = 0; i < entries; ++i) {
      Var v;
      v.tag = p[at];
      if (v.tag == 1) {
        memcpy(&v.value, p + at + 1, 4);
        at += 5;
      } else {
        size_t n = size_t(p[at + 1]) | size_t(p[at + 2]) << 8;
        v.text.assign(reinterpret_cast<const char *>(p + at + 3), n);
        at += 3 + n;
      }
      variables[first + i] = v;
    }
  }
  Journal("s %d %d %d size=%lu ecrc=%08x entries=%d", first, count, flag, (unsigned long)size,
          Crc32(p, entryBytes), entries);
  LocalUnlock(block);
}

// A 640 x 480 24-bit picture whose pixel (x, y) is blue x, green y, red the tint of
// this snapshot; or none, or one cut short, or one with bytes to spare.
ARU_EXPORT HLOCAL ARU_CALL ARU_GetScreenSnapshot(const BYTE *key, DWORD *, int flag) {
  CheckNotFinalized("ARU_GetScreenSnapshot");
  static Random r(5);
  static std::mutex randomLock;
  static const BYTE expectedKey[16] = {0x96, 0x77, 0xD6, 0xBD, 0xCB, 0xEB, 0xBD, 0xAB};
  if (!key || memcmp(key, expectedKey, 16) != 0) Violation("snapshot asked with another key");
  const DWORD pixels = 640 * 3 * 480, whole = 54 + pixels;
  int variant, tint;
  DWORD size;
  {
    std::lock_guard<std::mutex> hold(randomLock);
    variant = r.Chance(config.oddSnapshot) ? r.Between(1, 3) : 0;
    tint = r.Between(0, 255);
    size = variant == 2 ? DWORD(r.Between(0, int(whole) - 1)) : variant == 3 ? whole + 1000 : whole;
  }
  if (variant == 1) {
    Journal("snap %d none", flag);
    return nullptr;
  }
  HLOCAL block = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, size ? size : 1);
  if (!block) return nullptr;
  std::vector<uint8_t> image(std::max<DWORD>(size, whole));
  BITMAPFILEHEADER file = {};
  file.bfType = 0x4D42;
  file.bfSize = whole;
  file.bfOffBits = 54;
  BITMAPINFOHEADER info = {};
  info.biSize = 40;
  info.biWidth = 640;
  info.biHeight = 480;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biSizeImage = pixels;
  memcpy(image.data(), &file, 14);
  memcpy(image.data() + 14, &info, 40);
  for (int row = 0; row < 480; ++row)
    for (int x = 0; x < 640; ++x) {
      uint8_t *px = image.data() + 54 + row * 1920 + x * 3;
      px[0] = uint8_t(x);
      px[1] = uint8_t(479 - row);
      px[2] = uint8_t(tint);
    }
  memcpy(LocalLock(block), image.data(), size);
  LocalUnlock(block);
  Journal("snap %d size=%lu tint=%d", flag, (unsigned long)size, tint);
  return block;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void *) {
  if (reason == DLL_PROCESS_ATTACH) {
    selfModule = instance;
    DisableThreadLibraryCalls(instance);
    InitializeCriticalSection(&journalLock);
    running = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    char text[64] = "";
    GetEnvironmentVariableA("CHAOS_SEED", text, sizeof text);
    runSeed = strtoull(text, nullptr, 0);
    GetEnvironmentVariableA("CHAOS_CLIP", clipPath, sizeof clipPath);
    wchar_t path[MAX_PATH * 2] = L"";
    GetEnvironmentVariableW(L"CHAOS_JOURNAL", path, MAX_PATH * 2);
    journalFile = CreateFileW(path[0] ? path : L"chaos-journal.txt", GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    Configure();
    Journal("attach seed=%s", text);
  } else if (reason == DLL_PROCESS_DETACH) {
    // The last line: the process ended through its own exit, not a crash. A thread the
    // exit ended while it journaled may hold the lock: it is waited for a moment only.
    for (int i = 0; i < 100; ++i) {
      if (TryEnterCriticalSection(&journalLock)) {
        LeaveCriticalSection(&journalLock);
        Journal("detach");
        break;
      }
      Sleep(10);
    }
  }
  return TRUE;
}
