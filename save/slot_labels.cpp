#include "save/slot_labels.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "app/host_state.h"
#include "engine/wide_text.h"
#include "save/file_io.h"
#include "save/save_folder.h"
#include "save/slots.h"
#include "save/spin_lock.h"

volatile LONG SlotTableLock;
volatile LONG NewestManualSlot = -1;
volatile LONG NextAutosavePosition = AutosaveSlotCount - 1;

namespace {

const wchar_t TemplateText[] = L"    ―――未使用―――    ";
const UINT LoadItemFirst = 40100, SaveItemFirst = 40200, AutosaveItemFirst = 40550;
const int SlotFileCount = ManualSlotCount + AutosaveSlotCount;

// What one slot file showed: its write time as stored (UTC) and its header.
struct SlotScan {
  bool opened = false;  // the file could be opened and its time read
  FILETIME utc = {};
  bool headerOk = false;
  SlotHeader header = {};
};

// The scan of each file, with the listing's times and size it belongs to. A file
// replaced as a whole (by a save, or a copy from elsewhere) has a new creation time.
struct CachedScan {
  bool valid = false;
  uint64_t created = 0, time = 0, size = 0;
  SlotScan scan;
};
CachedScan Cache[SlotFileCount];

// A file as the folder listing shows it.
struct ListedFile {
  bool present = false;
  uint64_t created = 0, time = 0, size = 0;
};

int CacheIndex(int fileNumber) { return fileNumber < 1000 ? fileNumber : ManualSlotCount + fileNumber - 1000; }

uint64_t Time64(const FILETIME &t) { return uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime; }

SlotScan ScanSlotFile(int fileNumber) {
  SlotScan scan;
  char name[16];
  snprintf(name, sizeof name, "KIRE%04d.SAV", fileNumber);
  wchar_t path[SavePathSize];
  if (!SavePath(name, path)) return scan;
  HANDLE file = OpenForReading(path);
  if (file == INVALID_HANDLE_VALUE) return scan;
  // A directory of that name is no slot file (some systems let it be opened).
  BY_HANDLE_FILE_INFORMATION info;
  bool isFile = GetFileInformationByHandle(file, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  // Only a file the loader takes is a save: one with a body, within the size limit.
  uint64_t size = isFile ? uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow : 0;
  bool loadable = size > SlotHeaderSize && size <= DataFileMaxSize;
  if (isFile && GetFileTime(file, nullptr, nullptr, &scan.utc)) {
    scan.opened = true;
    uint8_t header[SlotHeaderSize];
    DWORD got = 0;
    if (loadable && ReadFile(file, header, sizeof header, &got, nullptr) && got == sizeof header) {
      scan.headerOk = true;
      scan.header = DecodeSlotHeader(header);
    }
  }
  CloseHandle(file);
  return scan;
}

// "KIRE" + four digits + ".SAV" in any case: the file number, else -1.
int SlotNumberOfName(const wchar_t *name) {
  if (wcslen(name) != 12 || _wcsnicmp(name, L"KIRE", 4) != 0 || _wcsicmp(name + 8, L".SAV") != 0) return -1;
  int n = 0;
  for (int i = 4; i < 8; ++i) {
    if (name[i] < L'0' || name[i] > L'9') return -1;
    n = n * 10 + (name[i] - L'0');
  }
  return (n < ManualSlotCount || (n >= 1000 && n < 1000 + AutosaveSlotCount)) ? n : -1;
}

// One listing of the folder gives every slot file's times and size. False when the
// folder could not be listed (other than for having no such file).
bool ListSlotFiles(ListedFile listed[SlotFileCount]) {
  wchar_t pattern[SavePathSize];
  if (!SavePath("KIRE*.SAV", pattern)) return false;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(pattern, FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  do {
    int n = SlotNumberOfName(found.cFileName);
    if (n < 0 || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    ListedFile &f = listed[CacheIndex(n)];
    f.present = true;
    f.created = Time64(found.ftCreationTime);
    f.time = Time64(found.ftLastWriteTime);
    f.size = uint64_t(found.nFileSizeHigh) << 32 | found.nFileSizeLow;
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return true;
}

// The scan of a listed file: from the cache while its times and size are unchanged.
SlotScan CachedScanOf(int fileNumber, const ListedFile &listed) {
  CachedScan &cached = Cache[CacheIndex(fileNumber)];
  if (!listed.present) {
    cached.valid = false;
    return SlotScan();
  }
  if (!cached.valid || cached.created != listed.created || cached.time != listed.time ||
      cached.size != listed.size) {
    cached.scan = ScanSlotFile(fileNumber);
    cached.valid = cached.scan.opened;
    cached.created = listed.created;
    cached.time = listed.time;
    cached.size = listed.size;
  }
  return cached.scan;
}

void FillRecord(SlotRecord &record, const SlotScan &scan) {
  record.used = 0;
  memset(record.label, 0, sizeof record.label);
  record.writeTime.dwLowDateTime = record.writeTime.dwHighDateTime = 0xFFFFFFFF;
  if (!scan.opened) return;
  // A time with no date to show is no save either, as a file without a header.
  CalendarTime time;
  if (!LocalWriteTime(scan.utc, record.writeTime, time) || !scan.headerOk) return;
  FormatSlotLabel(scan.header.month, scan.header.week, time, record.label);
  record.used = 1;
}

}  // namespace

// A write time of 0 west of UTC, or one set far into the future from outside, cannot be
// converted: nothing uninitialised may reach a label.
bool LocalWriteTime(const FILETIME &utc, FILETIME &local, CalendarTime &calendar) {
  SYSTEMTIME t;
  if (!FileTimeToLocalFileTime(&utc, &local)) {
    local = utc;
    return false;
  }
  if (!FileTimeToSystemTime(&local, &t)) return false;
  calendar = {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute};
  return true;
}

namespace {

// What each slot item of the menu shows, as the refreshes left it: so that a refresh
// touches only the items whose text changes. It belongs to the menu whose menu data
// holds ShownTag: a menu loaded anew (another window, a reused handle) has other data,
// and its items are read once.
const int SlotItemCount = 2 * ManualSlotCount + AutosaveSlotCount;
struct ShownItem {
  bool known = false;    // the text below is what the item shows
  bool missing = false;  // the menu holds no such item
  char label[SlotLabelSize] = {};  // the label shown; empty: the template text
};
ShownItem Shown[SlotItemCount];
ULONG_PTR ShownTag;

int ShownIndex(UINT item) {
  if (item >= AutosaveItemFirst) return 2 * ManualSlotCount + int(item - AutosaveItemFirst);
  return item >= SaveItemFirst ? ManualSlotCount + int(item - SaveItemFirst) : int(item - LoadItemFirst);
}

// Takes up what the menu shows, unless it is the menu of the last refresh.
void AdoptMenu() {
  MENUINFO info = {};
  info.cbSize = sizeof info;
  info.fMask = MIM_MENUDATA;
  if (ShownTag != 0 && GetMenuInfo(MainMenu, &info) && info.dwMenuData == ShownTag) return;
  static ULONG_PTR tags;
  info.dwMenuData = ++tags;
  ShownTag = SetMenuInfo(MainMenu, &info) ? info.dwMenuData : 0;  // untagged: read every time
  for (ShownItem &shown : Shown) shown = ShownItem();
}

// What the item reads now, into shown; left unknown when it is no text of ours.
void ReadShownItem(UINT item, ShownItem &shown) {
  if (GetMenuState(MainMenu, item, MF_BYCOMMAND) == UINT(-1)) {
    shown.known = shown.missing = true;
    return;
  }
  wchar_t have[SlotLabelSize];
  int n = GetMenuStringW(MainMenu, item, have, SlotLabelSize, MF_BYCOMMAND);
  if (n < 0) return;
  std::wstring text(have, size_t(n));
  std::string label;
  if (text == TemplateText)
    label.clear();
  else if (!Cp932FromWide(text.c_str(), label) || label.empty() || label.size() >= SlotLabelSize)
    return;
  memcpy(shown.label, label.c_str(), label.size() + 1);
  shown.known = true;
}

// The label of a used record, the template text otherwise; an item the menu does not
// hold, or one that already reads so, is left alone.
void ShowSlotText(UINT item, const SlotRecord &record) {
  ShownItem &shown = Shown[ShownIndex(item)];
  if (!shown.known) ReadShownItem(item, shown);
  if (shown.missing) return;
  const char *want = record.used ? record.label : "";
  if (shown.known && strcmp(shown.label, want) == 0) return;
  std::wstring text = record.used ? WideFromCp932(record.label) : std::wstring(TemplateText);
  shown.known = ModifyMenuW(MainMenu, item, MF_BYCOMMAND | MF_STRING, item, text.c_str()) != FALSE;
  if (shown.known) memcpy(shown.label, want, strlen(want) + 1);
}

// The menu items of the manual slots (load and save) or of the autosave positions.
void ShowTableTexts(int autosaves) {
  if (!MainMenu) return;
  AdoptMenu();
  if (autosaves) {
    for (int k = 0; k < AutosaveSlotCount; ++k) ShowSlotText(AutosaveItemFirst + UINT(k), AutosaveSlots[k]);
    return;
  }
  for (int i = 0; i < ManualSlotCount; ++i) {
    ShowSlotText(LoadItemFirst + UINT(i), ManualSlots[i]);
    ShowSlotText(SaveItemFirst + UINT(i), ManualSlots[i]);
  }
}

void SortAutosaveTable() {
  uint64_t times[AutosaveSlotCount];
  for (int k = 0; k < AutosaveSlotCount; ++k) times[k] = Time64(AutosaveSlots[k].writeTime);
  int order[AutosaveSlotCount];
  SortAutosaves(times, order);
  SlotRecord sorted[AutosaveSlotCount];
  for (int k = 0; k < AutosaveSlotCount; ++k) {
    sorted[k] = AutosaveSlots[order[k]];
    sorted[k].fileNumber = 1000 + order[k];
    AutosaveOrder[k] = order[k];
  }
  for (int k = 0; k < AutosaveSlotCount; ++k) AutosaveSlots[k] = sorted[k];
  NextAutosavePosition = AutosaveSlots[AutosaveSlotCount - 1].writeTime.dwLowDateTime == 0xFFFFFFFF ? 19 : 0;
}

// listed: the folder's listing, or null to open every file as if nothing were known.
void Rebuild(int autosaves, const ListedFile *listed) {
  int count = autosaves ? AutosaveSlotCount : ManualSlotCount;
  SlotRecord *table = autosaves ? AutosaveSlots : ManualSlots;
  uint64_t newestTime = 0;
  int newest = -1;
  for (int i = 0; i < count; ++i) {
    int fileNumber = autosaves ? 1000 + i : i;
    SlotScan scan = listed ? CachedScanOf(fileNumber, listed[CacheIndex(fileNumber)]) : ScanSlotFile(fileNumber);
    if (scan.opened && Time64(scan.utc) > newestTime) {
      newestTime = Time64(scan.utc);
      newest = i;
    }
    FillRecord(table[i], scan);
  }
  if (autosaves)
    SortAutosaveTable();
  else
    NewestManualSlot = newest;
  ShowTableTexts(autosaves);
}

// A folder that cannot be listed is read file by file.
void RebuildFromListing(const int *tables, int count) {
  ListedFile listed[SlotFileCount];
  bool known = ListSlotFiles(listed);
  for (int i = 0; i < count; ++i) Rebuild(tables[i], known ? listed : nullptr);
}

}  // namespace

void RefreshSlotLabels(int autosaves) { RebuildFromListing(&autosaves, 1); }

void RefreshAllSlotLabels() {
  const int both[2] = {0, 1};
  RebuildFromListing(both, 2);
}

void RefreshSlotLabelsFromEveryFile(int autosaves) { Rebuild(autosaves, nullptr); }

void ForgetSlotFile(int fileNumber) {
  if (fileNumber == -1)
    for (CachedScan &cached : Cache) cached.valid = false;
  else if ((fileNumber >= 0 && fileNumber < ManualSlotCount) ||
      (fileNumber >= 1000 && fileNumber < 1000 + AutosaveSlotCount))
    Cache[CacheIndex(fileNumber)].valid = false;
}

void BuildAllSlotLabels() {
  AcquireSpinLock(&SlotTableLock);
  RefreshAllSlotLabels();
  ReleaseSpinLock(&SlotTableLock);
}

std::string SlotLabelOf(int slot) {
  std::string label;
  AcquireSpinLock(&SlotTableLock);
  if (slot >= 0 && slot < ManualSlotCount)
    label = ManualSlots[slot].label;
  else if (slot >= 1000 && slot < 1000 + AutosaveSlotCount)
    label = AutosaveSlots[slot - 1000].label;
  ReleaseSpinLock(&SlotTableLock);
  return label;
}

int AutosaveFileNumberAt(int position) {
  if (position < 0 || position >= AutosaveSlotCount) return -1;
  AcquireSpinLock(&SlotTableLock);
  int fileNumber = AutosaveSlots[position].fileNumber;
  ReleaseSpinLock(&SlotTableLock);
  return fileNumber;
}
