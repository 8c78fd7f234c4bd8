#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/commands.h"
#include "app/host_state.h"
#include "engine/values.h"
#include "engine/wide_text.h"
#include "app/host_functions.h"
#include "save/file_io.h"
#include "save/scramble.h"
#include "save/slot_codec.h"
#include "save/slot_labels.h"
#include "save/slots.h"
#include "save/spin_lock.h"
#include "save/system_data.h"
#include "tests/common/coordinate_snapshot.h"
#include "tests/win/box_answerer.h"
#include "tests/win/fake_engine.h"
#include "tests/win/faults.h"
#include "tests/win/test_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Packed slot variables: integers first (4352 = month, 4353 = week), then a string.
Bytes Packed(std::vector<int32_t> integers, const std::string &text = "名前") {
  Bytes out;
  for (int32_t v : integers) {
    uint8_t entry[5] = {1};
    WriteLe32(entry + 1, uint32_t(v));
    out.insert(out.end(), entry, entry + 5);
  }
  out.insert(out.end(), {2, uint8_t(text.size()), 0});
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

// A slot file read back with the keystream alone.
struct DecodedSlot {
  uint32_t seed;
  Bytes header;  // bytes 4-15, plain
  Bytes body;
};
DecodedSlot Decode(const Bytes &file) {
  Bytes plain = file;
  uint32_t seed = ReadLe32(file.data());
  ScrambleStream s;
  ScrambleSeed(s, seed);
  if (seed != 0)
    for (size_t i = 4; i < plain.size(); ++i) plain[i] ^= uint8_t(ScrambleNext(s));
  return {seed, Bytes(plain.begin() + 4, plain.begin() + 16), Bytes(plain.begin() + 16, plain.end())};
}

Bytes Header(int32_t month, int32_t week) {
  Bytes h(12, 0);
  WriteLe32(&h[4], uint32_t(month));
  WriteLe32(&h[8], uint32_t(week));
  return h;
}

std::string Call(HostFunction function, int argument) {
  HLOCAL result = function(MakeIntValue(argument));
  if (!result) return "none";
  const BYTE *p = static_cast<const BYTE *>(LocalLock(result));
  int tag, value;
  memcpy(&tag, p, 4);
  memcpy(&value, p + 4, 4);
  std::string out = tag == 2 ? "str " + std::string(reinterpret_cast<const char *>(p + 4)) : "int " + std::to_string(value);
  LocalUnlock(result);
  LocalFree(result);
  return out;
}

std::wstring MenuText(UINT item) {
  wchar_t text[300] = L"";
  GetMenuStringW(MainMenu, item, text, 300, MF_BYCOMMAND);
  return text;
}

const wchar_t Template[] = L"    ―――未使用―――    ";

FILETIME FileTimeOf(int year, int month, int day, int hour, int minute) {
  SYSTEMTIME st = {};
  st.wYear = WORD(year), st.wMonth = WORD(month), st.wDay = WORD(day), st.wHour = WORD(hour), st.wMinute = WORD(minute);
  FILETIME ft;
  SystemTimeToFileTime(&st, &ft);
  return ft;
}

std::string SlotName(int fileNumber, const char *extension = "SAV") {
  char name[32];
  wsprintfA(name, "KIRE%04d.%s", fileNumber, extension);
  return name;
}

class Slots : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::Install();
    strcpy(StartScriptName, "SYSTEM.ARU");
    ScriptRunning = ScriptStarted = 1;
    SaveLock = 0;
    ScriptEnded = 0;
    PendingSlot = LastLoadedSlot = -1;
    SystemDataRequested = 0;
    ForgetSlotFile(-1);
    BuildAllSlotLabels();
  }

  // A slot file as a save writes it, with the given write time (UTC).
  void Store(int fileNumber, int32_t month, int32_t week, FILETIME time, uint32_t clock = 99) {
    Bytes packed = Packed({month, week, 1});
    folder.Write(SlotName(fileNumber).c_str(), EncodeSlotFile(packed.data(), packed.size(), clock));
    SetTime(fileNumber, time);
  }
  void SetTime(int fileNumber, FILETIME time) {
    HANDLE f = CreateFileW(folder.File(SlotName(fileNumber).c_str()).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    SetFileTime(f, nullptr, nullptr, &time);
    CloseHandle(f);
  }
  void Rebuild() {
    fake::calls.clear();
    BuildAllSlotLabels();
  }

  TestSaveFolder folder{"slots"};
  fake::MainWindowStandIn main;
};

}  // namespace

TEST_F(Slots, SaveFromTheMenu) {
  Bytes packed = Packed({103, 2, 42});
  fake::variablesBlock = packed;
  fake::snapshot = CoordinateSnapshot();
  EXPECT_EQ(HandleCommand(main.window, 40207, 0), 0);

  EXPECT_EQ(fake::calls, (std::vector<std::string>{"ARU_Suspend", "ARU_GetExternalVariables 4352 5120 1",
                                                   "ARU_GetScreenSnapshot 1", "ARU_Resume"}));
  Bytes file = folder.Read("KIRE0007.SAV");
  ASSERT_EQ(file.size(), 16 + packed.size());
  DecodedSlot slot = Decode(file);
  EXPECT_NE(slot.seed, 0u);
  EXPECT_EQ(slot.header, Header(103, 2));
  EXPECT_EQ(slot.body, packed);
  EXPECT_EQ(folder.Read("KIRE0007.BMP"), ExpectedThumbnail(fake::snapshot));
  EXPECT_FALSE(folder.Exists("KIRE0007.SAV.tmp"));
  EXPECT_EQ(ScriptRunning, 1);
  EXPECT_EQ(SaveLock, 0);

  // The label: month 103 shows 3 with the mark, then the local time of the write.
  WIN32_FILE_ATTRIBUTE_DATA data;
  GetFileAttributesExW(folder.File("KIRE0007.SAV").c_str(), GetFileExInfoStandard, &data);
  FILETIME local;
  SYSTEMTIME t;
  FileTimeToLocalFileTime(&data.ftLastWriteTime, &local);
  FileTimeToSystemTime(&local, &t);
  wchar_t label[64];
  swprintf(label, 64, L" 3月 2週* %04d/%02d/%02d %02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(MenuText(40100 + UINT(i)), i == 7 ? label : Template) << i;
    EXPECT_EQ(MenuText(40200 + UINT(i)), i == 7 ? label : Template) << i;
  }
  EXPECT_EQ(WideFromCp932(SlotLabelOf(7).c_str()), label);
  EXPECT_EQ(NewestManualSlot, 7);
}

TEST_F(Slots, SavesThatWriteNothing) {
  Bytes oldSave = {1, 2, 3}, oldPicture = {4, 5};
  const std::vector<std::string> wrote = {"ARU_Suspend", "ARU_GetExternalVariables 4352 5120 0", "ARU_Resume"};
  const struct {
    const char *what;
    int argument;
    LONG scriptRunning;
    bool noBlock;
    bool fault;  // a step of replacing KIRE0003.SAV fails
    ReplaceStep step;
    size_t part;
    std::vector<std::string> calls;
    LONG runningAfter;
  } cases[] = {
      {"slot 50", 50, 1, false, false, ReplaceStep::Create, 0, {}, 1},
      {"slot 1005", 1005, 1, false, false, ReplaceStep::Create, 0, {}, 1},
      {"a restart under way", 3, 0, false, false, ReplaceStep::Create, 0, {}, 0},
      {"no variable block", 3, 1, true, false, ReplaceStep::Create, 0, wrote, 1},
      {"create fails", 3, 1, false, true, ReplaceStep::Create, 0, wrote, 1},
      {"the header's write fails", 3, 1, false, true, ReplaceStep::Write, 0, wrote, 1},
      {"the body's write fails", 3, 1, false, true, ReplaceStep::Write, 1, wrote, 1},
      {"flush fails", 3, 1, false, true, ReplaceStep::Flush, 0, wrote, 1},
      {"rename fails", 3, 1, false, true, ReplaceStep::Rename, 0, wrote, 1},
  };
  for (const auto &c : cases) {
    fake::Install();
    fake::variablesBlock = Packed({4, 1});
    fake::variablesNull = c.noBlock;
    fake::snapshot = CoordinateSnapshot();
    folder.Write("KIRE0003.SAV", oldSave);
    folder.Write("KIRE0003.BMP", oldPicture);
    ScriptRunning = c.scriptRunning;
    {
      std::unique_ptr<ReplaceFault> fault(c.fault ? new ReplaceFault("KIRE0003.SAV", c.step, c.part) : nullptr);
      EXPECT_EQ(Call(HostSaveSlot, c.argument), "int -1") << c.what;
      EXPECT_EQ(ReplaceFault::Hits(), c.fault ? 1 : 0) << c.what;
    }
    EXPECT_EQ(fake::calls, c.calls) << c.what;
    EXPECT_EQ(ScriptRunning, c.runningAfter) << c.what;
    EXPECT_EQ(folder.Read("KIRE0003.SAV"), oldSave) << c.what;
    EXPECT_EQ(folder.Read("KIRE0003.BMP"), oldPicture) << c.what;
    EXPECT_FALSE(folder.Exists("KIRE0003.SAV.tmp")) << c.what;
    for (const char *name : {"KIRE0050.SAV", "KIRE1005.SAV", "KIRE0050.BMP", "KIRE1005.BMP"})
      EXPECT_FALSE(folder.Exists(name)) << c.what;
  }
}

// A save asked for while another runs (the engine suspended for it) never runs beside
// it: it finds the script not running and is ignored.
TEST_F(Slots, SavesOnTwoThreadsTakeTurns) {
  fake::variablesBlock = Packed({4, 1});
  std::string second;
  std::thread other;
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  fake::onSuspend = [&] {
    other = std::thread([&] {
      second = Call(HostSaveSlot, 4);
      SetEvent(done);
    });
    WaitForSingleObject(done, 2000);  // its outcome, or its wait for this save
  };
  EXPECT_EQ(Call(HostSaveSlot, 3), "int 0");
  ASSERT_TRUE(other.joinable()) << "the engine was never suspended";
  other.join();
  CloseHandle(done);
  std::vector<std::string> turns;
  for (const std::string &c : fake::calls)
    if (c == "ARU_Suspend" || c == "ARU_Resume") turns.push_back(c);
  for (size_t i = 0; i < turns.size(); ++i) EXPECT_EQ(turns[i], i % 2 ? "ARU_Resume" : "ARU_Suspend") << i;
  EXPECT_EQ(second, "int -1");
  EXPECT_EQ(ScriptRunning, 1);
  EXPECT_EQ(SaveLock, 0);
}

// A reader (a script loading the slot, the engine reading its picture) has the old
// file open while the same slot is saved: the rename waits for it, up to a second.
namespace {
HANDLE reading;
bool CloseTheReader(const wchar_t *, ReplaceStep step, size_t) {
  if (step == ReplaceStep::RenameRetry && reading) {
    CloseHandle(reading);
    reading = nullptr;
  }
  return false;
}
}  // namespace

TEST_F(Slots, ASaveReplacesAFileBeingRead) {
  Store(3, 1, 1, FileTimeOf(2020, 1, 1, 0, 0));
  fake::variablesBlock = Packed({8, 2});
  // A reader that lets go while the rename is tried again.
  reading = OpenForReading(folder.File("KIRE0003.SAV").c_str());
  ASSERT_NE(reading, INVALID_HANDLE_VALUE);
  ReplaceStepFault = CloseTheReader;
  EXPECT_EQ(Call(HostSaveSlot, 3), "int 0");
  ReplaceStepFault = nullptr;
  EXPECT_EQ(reading, nullptr) << "the rename was refused while the file was open";
  EXPECT_EQ(Decode(folder.Read("KIRE0003.SAV")).header, Header(8, 2));
  // One that never lets go: the save fails cleanly after a second.
  Bytes now = folder.Read("KIRE0003.SAV");
  HANDLE holding = OpenForReading(folder.File("KIRE0003.SAV").c_str());
  fake::variablesBlock = Packed({9, 9});
  EXPECT_EQ(Call(HostSaveSlot, 3), "int -1");
  CloseHandle(holding);
  EXPECT_EQ(folder.Read("KIRE0003.SAV"), now);
  EXPECT_FALSE(folder.Exists("KIRE0003.SAV.tmp"));
}

// A block longer than the size the engine reports: the slot file holds the reported
// bytes, never the stale ones past them.
TEST_F(Slots, OnlyTheReportedBytesAreSaved) {
  Bytes packed = Packed({6, 2, 9});
  fake::variablesBlock = packed;
  fake::variablesBlock.insert(fake::variablesBlock.end(), 40, 0xEE);
  fake::reportedSize = DWORD(packed.size());
  EXPECT_EQ(Call(HostSaveSlot, 5), "int 0");
  Bytes file = folder.Read("KIRE0005.SAV");
  EXPECT_EQ(file.size(), 16 + packed.size());
  EXPECT_EQ(Decode(file).body, packed);
}

TEST_F(Slots, MenuSaveThatWritesNothingTellsThePlayerAfterTheEngineRuns) {
  folder.Write("KIRE0003.SAV", {9, 9});
  fake::variablesNull = true;
  std::vector<std::string> callsAtBox;
  LONG runningAtBox = -1, saveLockAtBox = -1, tableLockAtBox = -1;
  BoxAnswerer answer(L"エラー", IDOK, [&] {
    callsAtBox = fake::calls;  // the window's thread waits in the box meanwhile
    runningAtBox = ScriptRunning;
    saveLockAtBox = SaveLock;
    tableLockAtBox = SlotTableLock;
  });
  HandleCommand(main.window, 40203, 0);
  answer.Join();
  EXPECT_EQ(answer.text, L"セーブデータを保存できませんでした");
  EXPECT_EQ(callsAtBox, (std::vector<std::string>{"ARU_Suspend", "ARU_GetExternalVariables 4352 5120 1", "ARU_Resume"}));
  EXPECT_EQ(runningAtBox, 1);
  EXPECT_EQ(saveLockAtBox, 0);
  EXPECT_EQ(tableLockAtBox, 0);
  EXPECT_EQ(folder.Read("KIRE0003.SAV"), (Bytes{9, 9}));

  // A save that worked asks nothing.
  fake::variablesNull = false;
  fake::variablesBlock = Packed({4, 1});
  BoxAnswerer none(L"エラー", IDOK);
  HandleCommand(main.window, 40203, 0);
  none.StopLooking();
  EXPECT_FALSE(none.found);
}

TEST_F(Slots, ASaveWithoutAPictureLeavesNoOldOne) {
  fake::variablesBlock = Packed({4, 1});
  fake::snapshot = CoordinateSnapshot();
  EXPECT_EQ(Call(HostSaveSlot, 4), "int 0");
  EXPECT_TRUE(folder.Exists("KIRE0004.BMP"));
  for (Bytes snapshot : {Bytes(), Bytes(1000, 7)}) {  // no snapshot; one too short
    folder.Write("KIRE0004.BMP", {1});
    fake::snapshot = snapshot;
    fake::variablesBlock = Packed({5, 2});
    EXPECT_EQ(Call(HostSaveSlot, 4), "int 0") << snapshot.size();
    EXPECT_EQ(Decode(folder.Read("KIRE0004.SAV")).header, Header(5, 2));
    EXPECT_FALSE(folder.Exists("KIRE0004.BMP")) << snapshot.size();
    EXPECT_EQ(Call(HostThumbnailPath, 4), "none");
  }
}

TEST_F(Slots, ThumbnailPaths) {
  fake::variablesBlock = Packed({4, 1});
  fake::snapshot = CoordinateSnapshot();
  Call(HostSaveSlot, 2);
  Call(HostSaveSlot, -1);  // autosave file 1000, at position 0
  folder.Write("KIRE5000.BMP", {1});
  folder.Write("KIRE0009.BMP", {1});  // a picture without a save: no label
  std::string path;
  Cp932FromWide(folder.Path().c_str(), path);
  const struct {
    int slot;
    std::string result;
  } cases[] = {
      {2, "str " + path + "KIRE0002.BMP"}, {1000, "str " + path + "KIRE1000.BMP"}, {5000, "str " + path + "KIRE5000.BMP"},
      {9, "none"},  {3, "none"},  {1001, "none"}, {-1, "none"},
  };
  for (const auto &c : cases) EXPECT_EQ(Call(HostThumbnailPath, c.slot), c.result) << c.slot;
}

// The first and the last slot of both ranges, through host functions 12 and 11: manual
// slots 0 and 49, autosave positions 0 (the oldest, file 1019 here) and 19 (the newest,
// file 1000); the numbers just outside give nothing.
TEST_F(Slots, FirstAndLastSlotOfBothRangesThroughTheHostFunctions) {
  Store(0, 1, 1, FileTimeOf(2021, 1, 1, 0, 0));
  Store(49, 2, 2, FileTimeOf(2021, 1, 2, 0, 0));
  for (int k = 0; k < 20; ++k) Store(1000 + k, 3, k, FileTimeOf(2021, 3, 1, 20 - k, 0));
  for (int n : {0, 49, 1000, 1019}) folder.Write(SlotName(n, "BMP").c_str(), {1});
  Rebuild();
  std::string path;
  Cp932FromWide(folder.Path().c_str(), path);
  const struct {
    int slot;
    std::string label, picture;
  } cases[] = {
      {0, "str  1月 1週  2021/01/01 09:00", "str " + path + "KIRE0000.BMP"},
      {49, "str  2月 2週  2021/01/02 09:00", "str " + path + "KIRE0049.BMP"},
      {1000, "str  3月19週  2021/03/01 10:00", "str " + path + "KIRE1019.BMP"},
      {1019, "str  3月 0週  2021/03/02 05:00", "str " + path + "KIRE1000.BMP"},
      {50, "none", "none"},
      {1020, "none", "none"},
      {-1, "none", "none"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(Call(HostGetSlotLabel, c.slot), c.label) << c.slot;
    EXPECT_EQ(Call(HostThumbnailPath, c.slot), c.picture) << c.slot;
  }
  // A manual slot's picture without its save is no slot's picture.
  for (int n : {0, 49}) folder.Remove(SlotName(n).c_str());
  Rebuild();
  for (int n : {0, 49}) {
    EXPECT_EQ(Call(HostGetSlotLabel, n), "none") << n;
    EXPECT_EQ(Call(HostThumbnailPath, n), "none") << n;
  }
}

TEST(SlotsOutsideTheCodePage, ThumbnailPathTheEngineCanOpen) {
  fake::Install();
  fake::MainWindowStandIn main;
  TestSaveFolder folder("slots-jose", L"Jos\u00E9");  // é has no code page 932 form
  ScriptRunning = ScriptStarted = 1;
  ForgetSlotFile(-1);
  BuildAllSlotLabels();
  fake::variablesBlock = Packed({4, 1});
  fake::snapshot = CoordinateSnapshot();
  ASSERT_EQ(Call(HostSaveSlot, 1), "int 0");
  std::string result = Call(HostThumbnailPath, 1);
  ASSERT_EQ(result.rfind("str ", 0), 0u) << result;
  std::wstring asWide = WideFromCp932(result.c_str() + 4);
  WIN32_FILE_ATTRIBUTE_DATA a, b;
  ASSERT_TRUE(GetFileAttributesExW(asWide.c_str(), GetFileExInfoStandard, &a)) << result;
  ASSERT_TRUE(GetFileAttributesExW(folder.File("KIRE0001.BMP").c_str(), GetFileExInfoStandard, &b));
  EXPECT_EQ(a.nFileSizeLow, 48054u);
  EXPECT_EQ(memcmp(&a.ftLastWriteTime, &b.ftLastWriteTime, sizeof a.ftLastWriteTime), 0);
}

TEST_F(Slots, LoadThePendingSlot) {
  Bytes packed = Packed({7, 3, 99});
  Bytes scrambled = EncodeSlotFile(packed.data(), packed.size(), 1234);
  Bytes plain = EncodeSlotFile(packed.data(), packed.size(), 0xC9CFE818u);  // draws seed 0: stored plain
  ASSERT_EQ(ReadLe32(plain.data()), 0u);
  const struct {
    const char *what;
    bool exists;
    Bytes file;
    const char *result;
  } cases[] = {
      {"scrambled", true, scrambled, "int 0"},
      {"seed 0", true, plain, "int 0"},
      {"missing", false, {}, "int -1"},
      {"10 bytes", true, Bytes(scrambled.begin(), scrambled.begin() + 10), "int -1"},
      {"header only", true, Bytes(scrambled.begin(), scrambled.begin() + 16), "int -1"},
  };
  for (const auto &c : cases) {
    fake::Install();
    folder.Remove("KIRE0006.SAV");
    if (c.exists) folder.Write("KIRE0006.SAV", c.file);
    LastLoadedSlot = -1;
    PendingSlot = 6;
    EXPECT_EQ(Call(HostLoadSlot, 0), c.result) << c.what;
    EXPECT_EQ(PendingSlot, -1) << c.what;
    bool loaded = std::string(c.result) == "int 0";
    EXPECT_EQ(LastLoadedSlot, loaded ? 6 : -1) << c.what;
    EXPECT_EQ(fake::calls, loaded ? std::vector<std::string>{"ARU_SetExternalVariables 4352 5120 0"}
                                  : std::vector<std::string>{})
        << c.what;
    if (loaded) {
      EXPECT_EQ(fake::setBlocks.at(0), packed) << c.what;
    }
  }
  EXPECT_EQ(Call(HostLoadSlot, 0), "int -1");  // nothing pending
}

TEST_F(Slots, LoadRequests) {
  Store(3, 4, 1, FileTimeOf(2026, 1, 1, 10, 0));
  Store(1004, 4, 1, FileTimeOf(2026, 1, 2, 10, 0));
  Store(1002, 4, 1, FileTimeOf(2026, 1, 3, 10, 0));
  Rebuild();
  std::vector<std::string> restart = {"ARU_StopScript"};
  for (int i = 9; i >= 0; --i) restart.push_back("ARU_RegisterArchive DATA" + std::to_string(i) + ".ARA");
  restart.push_back("ARU_RegisterArchive DATA.ARA");
  restart.push_back("ARU_StartScript SYSTEM.ARU");
  const struct {
    WPARAM command;
    LONG scriptRunning;
    LONG pending;  // -1: no restart
  } cases[] = {
      {40103, 1, 3},   {40104, 1, -1},  {40103, 0, -1},
      {40550, 1, 1004}, {40551, 1, 1002}, {40552, 1, -1},  // positions, oldest first
      {40504, 1, 1004}, {40502, 1, 1002}, {40500, 1, -1},  // file numbers
  };
  for (const auto &c : cases) {
    fake::calls.clear();
    fake::pendingAtStart = -2;
    PendingSlot = -1;
    ScriptRunning = c.scriptRunning;
    EXPECT_EQ(HandleCommand(main.window, c.command, 0), 0);
    bool restarts = c.pending != -1;
    EXPECT_EQ(fake::calls, restarts ? restart : std::vector<std::string>{}) << c.command;
    EXPECT_EQ(PendingSlot, c.pending) << c.command;
    EXPECT_EQ(fake::pendingAtStart, restarts ? c.pending : -2) << "pending before the start: " << c.command;
    EXPECT_EQ(ScriptRunning, c.scriptRunning) << c.command;
  }
}

TEST_F(Slots, LabelsFromTheFiles) {
  // Tests run with TZ=Asia/Tokyo: local time is UTC + 9 hours.
  const struct {
    int32_t month, week;
    FILETIME time;
    const char *label;  // code page 932
  } cases[] = {
      {4, 2, FileTimeOf(2007, 5, 3, 5, 5), " 4月 2週  2007/05/03 14:05"},
      {100, 10, FileTimeOf(2026, 12, 31, 14, 59), "100月10週  2026/12/31 23:59"},
      {101, 3, FileTimeOf(2026, 12, 31, 15, 0), " 1月 3週* 2027/01/01 00:00"},
      {104, 12, FileTimeOf(1999, 1, 9, 0, 7), " 4月12週* 1999/01/09 09:07"},
  };
  for (const auto &c : cases) {
    Store(11, c.month, c.week, c.time);
    Rebuild();
    EXPECT_EQ(Call(HostGetSlotLabel, 11), std::string("str ") + c.label) << c.label;
    EXPECT_EQ(MenuText(40111), WideFromCp932(c.label)) << c.label;
    EXPECT_EQ(MenuText(40211), WideFromCp932(c.label)) << c.label;
    EXPECT_EQ(ManualSlots[11].used, 1);
  }
  // A file the loader would refuse is no save, but it has a time: one shorter than its
  // header, one with a header and nothing else, one larger than any save is written.
  Bytes packed = Packed({4, 2});
  Bytes header = EncodeSlotFile(packed.data(), packed.size(), 99);
  header.resize(SlotHeaderSize);
  for (size_t size : {size_t(15), size_t(SlotHeaderSize), size_t(DataFileMaxSize) + 1}) {
    folder.Write("KIRE0011.SAV", size == 15 ? Bytes(15, 1) : header);
    HANDLE f = CreateFileW(folder.File("KIRE0011.SAV").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = LONGLONG(size);
    SetFilePointerEx(f, end, nullptr, FILE_BEGIN);
    SetEndOfFile(f);
    CloseHandle(f);
    SetTime(11, FileTimeOf(2030, 1, 1, 0, 0));
    Rebuild();
    EXPECT_EQ(Call(HostGetSlotLabel, 11), "none") << size;
    EXPECT_EQ(MenuText(40111), Template) << size;
    EXPECT_EQ(MenuText(40211), Template) << size;
    EXPECT_EQ(NewestManualSlot, 11) << size;
    PendingSlot = -1;
    fake::calls.clear();
    HandleCommand(main.window, 40111, 0);  // nothing to load: no restart
    EXPECT_EQ(fake::calls, std::vector<std::string>{}) << size;
  }
  // A file that is gone takes its items back to the template text.
  folder.Remove("KIRE0011.SAV");
  Store(12, 4, 2, FileTimeOf(2007, 5, 3, 5, 5));
  Rebuild();
  EXPECT_EQ(MenuText(40111), Template);
  EXPECT_EQ(MenuText(40112), WideFromCp932(" 4月 2週  2007/05/03 14:05"));
  EXPECT_EQ(Call(HostGetSlotLabel, 11), "none");
}

TEST_F(Slots, NewestManualSlot) {
  EXPECT_EQ(NewestManualSlot, -1);
  Store(3, 1, 1, FileTimeOf(2026, 1, 1, 0, 0));
  Store(12, 1, 1, FileTimeOf(2026, 1, 2, 0, 0));
  Rebuild();
  EXPECT_EQ(Call(HostGetSlotNumber, 0), "int 12");
  SetTime(3, FileTimeOf(2026, 1, 2, 0, 0));  // the same time: the lower number
  Rebuild();
  EXPECT_EQ(Call(HostGetSlotNumber, 0), "int 3");
}

TEST_F(Slots, AutosavesRotate) {
  fake::variablesBlock = Packed({4, 1});
  EXPECT_EQ(NextAutosavePosition, 19);
  EXPECT_EQ(AutosaveSlots[19].fileNumber, 1000);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(Call(HostSaveSlot, -1), "int 0");
    EXPECT_TRUE(folder.Exists(SlotName(1000 + k).c_str())) << k;
    EXPECT_FALSE(folder.Exists(SlotName(1001 + k).c_str())) << k;
  }
  // All twenty, 1007 the oldest: it is the one overwritten, and shown first.
  for (int k = 0; k < 20; ++k) Store(1000 + k, 4, k, FileTimeOf(2020, 2, 1, k == 7 ? 0 : 1 + k, 0));
  Rebuild();
  EXPECT_EQ(NextAutosavePosition, 0);
  EXPECT_EQ(AutosaveSlots[0].fileNumber, 1007);
  EXPECT_EQ(AutosaveOrder[0], 7);
  EXPECT_EQ(MenuText(40550), WideFromCp932(" 4月 7週  2020/02/01 09:00"));
  Bytes before1007 = folder.Read("KIRE1007.SAV"), before1008 = folder.Read("KIRE1008.SAV");
  fake::variablesBlock = Packed({9, 9});
  EXPECT_EQ(Call(HostSaveSlot, -1), "int 0");
  EXPECT_EQ(Decode(folder.Read("KIRE1007.SAV")).header, Header(9, 9));
  EXPECT_EQ(folder.Read("KIRE1008.SAV"), before1008);
  EXPECT_EQ(AutosaveSlots[19].fileNumber, 1007);  // now the newest
  EXPECT_EQ(AutosaveSlots[0].fileNumber, 1000);
}

TEST_F(Slots, RebuildFromTheListingAgreesWithOpeningEveryFile) {
  struct Table {
    SlotRecord manual[ManualSlotCount], autosave[AutosaveSlotCount];
    int order[AutosaveSlotCount];
    LONG newest, next;
    std::vector<std::wstring> texts;
    bool operator==(const Table &o) const {
      return memcmp(manual, o.manual, sizeof manual) == 0 && memcmp(autosave, o.autosave, sizeof autosave) == 0 &&
             memcmp(order, o.order, sizeof order) == 0 && newest == o.newest && next == o.next && texts == o.texts;
    }
  };
  auto capture = [] {
    Table t;
    memcpy(t.manual, ManualSlots, sizeof t.manual);
    memcpy(t.autosave, AutosaveSlots, sizeof t.autosave);
    memcpy(t.order, AutosaveOrder, sizeof t.order);
    t.newest = NewestManualSlot;
    t.next = NextAutosavePosition;
    for (UINT i = 40100; i < 40150; ++i) t.texts.push_back(MenuText(i));
    for (UINT i = 40200; i < 40250; ++i) t.texts.push_back(MenuText(i));
    for (UINT i = 40550; i < 40570; ++i) t.texts.push_back(MenuText(i));
    return t;
  };
  // Files change as saves change them: a new write time with every new content.
  auto both = [&](const char *what) {
    RefreshSlotLabels(0);
    RefreshSlotLabels(1);
    Table incremental = capture();
    RefreshSlotLabelsFromEveryFile(0);
    RefreshSlotLabelsFromEveryFile(1);
    EXPECT_TRUE(incremental == capture()) << what;
  };
  Store(0, 1, 1, FileTimeOf(2020, 1, 1, 0, 0));
  both("one file");
  for (int n : {3, 12, 49, 1000, 1003, 1019}) Store(n, 100 + n % 7, n % 5, FileTimeOf(2025, 3, 1 + n % 20, n % 24, 0));
  both("manual and autosave files");
  Store(12, 104, 4, FileTimeOf(2025, 3, 9, 1, 0));
  both("a file rewritten with a new header and time");
  folder.Write("KIRE0003.SAV", Bytes(10, 1));
  both("a file cut short");
  folder.Remove("KIRE0049.SAV");
  folder.Remove("KIRE1003.SAV");
  both("files removed");
  CreateDirectoryW(folder.File("KIRE0005.SAV").c_str(), nullptr);
  Store(0, 2, 2, FileTimeOf(2020, 1, 1, 0, 1));
  folder.Write("kire0020.sav", folder.Read("KIRE0012.SAV"));
  folder.Write("KIRE0021.SAV.tmp", folder.Read("KIRE0012.SAV"));
  both("a directory, a lower-case name, a leftover temporary file");
  for (int k = 0; k < 20; ++k) Store(1000 + k, 4, k, FileTimeOf(2020, 2, 1, 3, 0));
  both("twenty autosaves at one time");
  RemoveDirectoryW(folder.File("KIRE0005.SAV").c_str());
  folder.Remove("KIRE0021.SAV.tmp");
}

// The engine runs again as soon as both files are written, from within ARU_Resume; the
// labels are made new after that, and the save is over (SaveLock free, the script's
// call returned) only once they are. A save the engine asks for from within ARU_Resume
// waits for them and is carried out.
TEST_F(Slots, LabelsAreMadeNewWhileTheEngineRunsAgain) {
  Store(7, 1, 1, FileTimeOf(2020, 1, 1, 0, 0));
  Rebuild();
  const std::string old = Call(HostGetSlotLabel, 7);
  ASSERT_EQ(old, "str  1月 1週  2020/01/01 09:00");
  fake::variablesBlock = Packed({6, 2});
  std::string labelAtResume, numberAtResume, otherSave = "not over";
  LONG runningAtResume = -1, saveLockAtResume = -1;
  HANDLE otherDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread other;
  fake::onResume = [&] {
    labelAtResume = Call(HostGetSlotLabel, 7);
    numberAtResume = Call(HostGetSlotNumber, 0);
    runningAtResume = ScriptRunning;
    saveLockAtResume = SaveLock;
    other = std::thread([&] {
      std::string result = Call(HostSaveSlot, 5);
      otherSave = result;
      SetEvent(otherDone);
    });
  };
  EXPECT_EQ(Call(HostSaveSlot, 7), "int 0");
  ASSERT_EQ(WaitForSingleObject(otherDone, 5000), WAIT_OBJECT_0) << "the save made within ARU_Resume never ended";
  other.join();
  CloseHandle(otherDone);
  EXPECT_EQ(labelAtResume, old);
  EXPECT_EQ(numberAtResume, "int 7");  // the only file, before and after
  EXPECT_EQ(runningAtResume, 1);
  EXPECT_EQ(saveLockAtResume, 1);
  EXPECT_EQ(otherSave, "int 0");
  EXPECT_EQ(fake::calls, (std::vector<std::string>{"ARU_Suspend", "ARU_GetExternalVariables 4352 5120 0",
                                                   "ARU_GetScreenSnapshot 0", "ARU_Resume", "ARU_Suspend",
                                                   "ARU_GetExternalVariables 4352 5120 0", "ARU_GetScreenSnapshot 0",
                                                   "ARU_Resume"}));
  EXPECT_EQ(Decode(folder.Read("KIRE0005.SAV")).header, Header(6, 2));

  std::string label = Call(HostGetSlotLabel, 7);
  ASSERT_EQ(label.rfind("str  6月 2週  ", 0), 0u) << label;
  EXPECT_EQ(MenuText(40107), WideFromCp932(label.c_str() + 4));
  EXPECT_EQ(MenuText(40207), WideFromCp932(label.c_str() + 4));
  EXPECT_EQ(ScriptRunning, 1);
  EXPECT_EQ(SaveLock, 0);
  EXPECT_EQ(SlotTableLock, 0);
}

// A refresh writes only the items whose label changed; a menu it has not seen before
// (another window's) gets every label, whatever the last menu showed.
TEST_F(Slots, MenuTextsChangeOnlyWhereTheLabelDoes) {
  Store(3, 4, 1, FileTimeOf(2026, 1, 1, 1, 0));
  Store(1002, 5, 2, FileTimeOf(2026, 1, 2, 1, 0));
  Rebuild();
  const std::wstring slot3 = WideFromCp932(" 4月 1週  2026/01/01 10:00");
  const std::wstring autosave = WideFromCp932(" 5月 2週  2026/01/02 10:00");
  const std::wstring slot5 = WideFromCp932(" 7月 3週  2026/01/03 10:00");
  // Marks in items whose labels stay: a refresh that rewrote them would wipe the marks.
  for (UINT item : {40103u, 40106u, 40550u, 40551u}) ModifyMenuW(MainMenu, item, MF_BYCOMMAND | MF_STRING, item, L"mark");
  Store(5, 7, 3, FileTimeOf(2026, 1, 3, 1, 0));
  Rebuild();
  const struct {
    UINT item;
    std::wstring text;
  } marked[] = {
      {40103, L"mark"}, {40106, L"mark"}, {40550, L"mark"}, {40551, L"mark"},
      {40105, slot5},   {40205, slot5},   {40203, slot3},   {40104, Template},
  };
  for (const auto &c : marked) EXPECT_EQ(MenuText(c.item), c.text) << c.item;

  fake::MainWindowStandIn other;  // a fresh menu 101, the first window still there
  ASSERT_NE(MainMenu, GetMenu(main.window));
  Rebuild();
  const struct {
    UINT item;
    std::wstring text;
  } fresh[] = {
      {40103, slot3},    {40203, slot3},    {40105, slot5}, {40205, slot5},   {40106, Template},
      {40550, autosave}, {40551, Template}, {40569, Template},
  };
  for (const auto &c : fresh) EXPECT_EQ(MenuText(c.item), c.text) << c.item;
}

// A save that found the script running waits for SaveLock behind another save; when it
// gets the lock while the first has the script stopped, it is ignored, never run on the
// script the first one suspended.
namespace {
DWORD firstSaver;
HANDLE secondQueued, firstSuspended, secondDone;
std::string secondResult;
void QueueSecondSave() {
  if (GetCurrentThreadId() != firstSaver) {
    SetEvent(secondQueued);
    WaitForSingleObject(firstSuspended, 5000);  // the first holds the lock by then
    return;
  }
  std::thread([] {
    secondResult = Call(HostSaveSlot, 4);
    SetEvent(secondDone);
  }).detach();
  WaitForSingleObject(secondQueued, 5000);
}
}  // namespace

TEST_F(Slots, ASaveQueuedBehindAnotherIsIgnored) {
  fake::variablesBlock = Packed({4, 1});
  firstSaver = GetCurrentThreadId();
  secondQueued = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  firstSuspended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  secondDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  secondResult = "not run";
  fake::onSuspend = [] { SetEvent(firstSuspended); };
  LONG runningAtSecond = -1;
  fake::onResume = [&] {  // the second has been ignored; the script is marked running again
    WaitForSingleObject(secondDone, 5000);
    runningAtSecond = ScriptRunning;
  };
  SaveQueued = QueueSecondSave;
  EXPECT_EQ(Call(HostSaveSlot, 3), "int 0");
  SaveQueued = nullptr;
  EXPECT_EQ(WaitForSingleObject(secondDone, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(secondResult, "int -1");
  EXPECT_EQ(runningAtSecond, 1);
  EXPECT_EQ(fake::calls, (std::vector<std::string>{"ARU_Suspend", "ARU_GetExternalVariables 4352 5120 0",
                                                   "ARU_GetScreenSnapshot 0", "ARU_Resume"}));
  EXPECT_TRUE(folder.Exists("KIRE0003.SAV"));
  EXPECT_FALSE(folder.Exists("KIRE0004.SAV"));
  EXPECT_EQ(ScriptRunning, 1);
  EXPECT_EQ(SaveLock, 0);
  for (HANDLE h : {secondQueued, firstSuspended, secondDone}) CloseHandle(h);
}

// A script's save made the instant a menu save has resumed the engine, while the
// labels are still being made new, waits for that save and is carried out.
namespace {
DWORD menuThread;
HANDLE scriptQueued;
void NoteScriptQueued() {
  if (GetCurrentThreadId() != menuThread) SetEvent(scriptQueued);
}
}  // namespace

TEST_F(Slots, AScriptsSaveRightAfterAMenuSaveIsCarriedOut) {
  fake::variablesBlock = Packed({4, 1});
  fake::snapshot = CoordinateSnapshot();
  menuThread = GetCurrentThreadId();
  scriptQueued = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE tableHeld = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread table, script;
  std::string result = "not run";
  fake::onResume = [&] {
    // The menu save's labels wait until the script's save has asked.
    table = std::thread([&] {
      AcquireSpinLock(&SlotTableLock);
      SetEvent(tableHeld);
      WaitForSingleObject(scriptQueued, 5000);
      ReleaseSpinLock(&SlotTableLock);
    });
    WaitForSingleObject(tableHeld, 5000);
    script = std::thread([&] {
      // As soon as the engine runs again (well before the labels are let go).
      for (DWORD start = GetTickCount(); !ScriptRunning && GetTickCount() - start < 1000;) Sleep(1);
      result = Call(HostSaveSlot, 8);
      SetEvent(scriptQueued);
    });
  };
  SaveQueued = NoteScriptQueued;
  HandleCommand(main.window, 40203, 0);
  script.join();
  table.join();
  SaveQueued = nullptr;
  for (HANDLE h : {scriptQueued, tableHeld}) CloseHandle(h);
  EXPECT_EQ(result, "int 0");
  EXPECT_EQ(fake::calls, (std::vector<std::string>{"ARU_Suspend", "ARU_GetExternalVariables 4352 5120 1",
                                                   "ARU_GetScreenSnapshot 1", "ARU_Resume", "ARU_Suspend",
                                                   "ARU_GetExternalVariables 4352 5120 0", "ARU_GetScreenSnapshot 0",
                                                   "ARU_Resume"}));
  for (const char *name : {"KIRE0003.SAV", "KIRE0008.SAV"}) EXPECT_EQ(Decode(folder.Read(name)).body, Packed({4, 1})) << name;
  EXPECT_EQ(Call(HostGetSlotLabel, 8).rfind("str  4月 1週  ", 0), 0u);
  EXPECT_EQ(ScriptRunning, 1);
  EXPECT_EQ(SaveLock, 0);
  EXPECT_EQ(SlotTableLock, 0);
}

// winmm.dll, which the keystream's clock comes from, is loaded before the engine is
// suspended, not by the save inside the suspension: a thread the suspension froze in
// the loader would hold its lock. (A process of its own, where nothing loaded it yet.)
namespace {
int SaveInAFreshProcess() {
  TestSaveFolder folder{"winmm"};
  fake::MainWindowStandIn main;
  fake::Install();
  ScriptRunning = ScriptStarted = 1;
  fake::variablesBlock = Packed({4, 1});
  bool loadedBefore = GetModuleHandleW(L"winmm.dll") != nullptr, loadedAtSuspend = false;
  fake::onSuspend = [&] { loadedAtSuspend = GetModuleHandleW(L"winmm.dll") != nullptr; };
  std::string result = Call(HostSaveSlot, 3);
  fprintf(stderr, "before %d, at the suspension %d, save %s\n", loadedBefore, loadedAtSuspend, result.c_str());
  return !loadedBefore && loadedAtSuspend && result == "int 0" ? 0 : 1;
}
}  // namespace

TEST(SlotsInAFreshProcessDeathTest, TheClocksLibraryIsLoadedBeforeTheSuspension) {
  ASSERT_EXIT(exit(SaveInAFreshProcess()), ::testing::ExitedWithCode(0), "before 0, at the suspension 1, save int 0");
}

// Host functions 11 and 12 name autosaves by position, oldest first, whatever their
// file numbers.
TEST_F(Slots, AutosavePositionsNameTheOldestFirst) {
  for (int k = 0; k < 20; ++k) {
    Store(1000 + k, 4, k, FileTimeOf(2020, 2, 1, k == 7 ? 0 : 1 + k, 0));
    folder.Write(SlotName(1000 + k, "BMP").c_str(), {uint8_t(k)});
  }
  Rebuild();
  std::string path;
  Cp932FromWide(folder.Path().c_str(), path);
  const struct {
    int position;
    std::string picture, label;
  } cases[] = {
      {1000, "str " + path + "KIRE1007.BMP", "str  4月 7週  2020/02/01 09:00"},
      {1001, "str " + path + "KIRE1000.BMP", "str  4月 0週  2020/02/01 10:00"},
      {1019, "str " + path + "KIRE1019.BMP", "str  4月19週  2020/02/02 05:00"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(Call(HostThumbnailPath, c.position), c.picture) << c.position;
    EXPECT_EQ(Call(HostGetSlotLabel, c.position), c.label) << c.position;
  }
}

namespace {
FILETIME keptCreated, keptWritten;
// Gives the file just put in place the times of the one it replaced.
bool KeepTheOldTimes(const wchar_t *path, ReplaceStep step, size_t) {
  if (step != ReplaceStep::Replaced || !wcsstr(path, L"KIRE0003.SAV")) return false;
  HANDLE f = CreateFileW(path, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  SetFileTime(f, &keptCreated, nullptr, &keptWritten);
  CloseHandle(f);
  return false;
}
void TimesOf(const std::wstring &path, FILETIME &created, FILETIME &written) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
  created = data.ftCreationTime;
  written = data.ftLastWriteTime;
}
}  // namespace

// The labels' header cache: a save is read again whatever its times and size, and a
// file replaced from outside with another size is read again even with the same times.
TEST_F(Slots, HeaderCacheNeverHidesANewHeader) {
  fake::variablesBlock = Packed({4, 1});
  ASSERT_EQ(Call(HostSaveSlot, 3), "int 0");
  SetTime(3, FileTimeOf(2021, 3, 4, 5, 6));
  Rebuild();
  ASSERT_EQ(Call(HostGetSlotLabel, 3), "str  4月 1週  2021/03/04 14:06");
  TimesOf(folder.File("KIRE0003.SAV"), keptCreated, keptWritten);
  fake::variablesBlock = Packed({8, 2});  // the same size
  ReplaceStepFault = KeepTheOldTimes;
  EXPECT_EQ(Call(HostSaveSlot, 3), "int 0");
  ReplaceStepFault = nullptr;
  FILETIME created, written;
  TimesOf(folder.File("KIRE0003.SAV"), created, written);
  ASSERT_EQ(CompareFileTime(&created, &keptCreated), 0);
  ASSERT_EQ(CompareFileTime(&written, &keptWritten), 0);
  EXPECT_EQ(Call(HostGetSlotLabel, 3), "str  8月 2週  2021/03/04 14:06");
  EXPECT_EQ(MenuText(40103), WideFromCp932(" 8月 2週  2021/03/04 14:06"));

  // From outside: another size, the same times.
  Bytes longer = Packed({9, 9}, "名前をもっと長く");
  folder.Write("KIRE0003.SAV", EncodeSlotFile(longer.data(), longer.size(), 5));
  HANDLE f = CreateFileW(folder.File("KIRE0003.SAV").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  SetFileTime(f, &keptCreated, nullptr, &keptWritten);
  CloseHandle(f);
  TimesOf(folder.File("KIRE0003.SAV"), created, written);
  ASSERT_EQ(CompareFileTime(&written, &keptWritten), 0);
  Rebuild();
  EXPECT_EQ(Call(HostGetSlotLabel, 3), "str  9月 9週  2021/03/04 14:06");
}

// The largest slot file that is written is the largest that is read: a block one byte
// larger is a failed save that leaves the old file, one at the limit loads.
TEST_F(Slots, OneSizeLimitForWritingAndReading) {
  folder.Write("KIRE0005.SAV", {1, 2, 3});
  for (size_t extra : {size_t(1), size_t(0)}) {
    fake::Install();
    fake::variablesBlock.assign(DataFileMaxSize - SlotHeaderSize + extra, 0);
    fake::variablesBlock[0] = 1;
    fake::variablesBlock[1] = 6;  // month 6
    EXPECT_EQ(Call(HostSaveSlot, 5), extra ? "int -1" : "int 0") << extra;
    EXPECT_FALSE(folder.Exists("KIRE0005.SAV.tmp")) << extra;
    if (extra) {
      EXPECT_EQ(folder.Read("KIRE0005.SAV"), (Bytes{1, 2, 3}));
      continue;
    }
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExW(folder.File("KIRE0005.SAV").c_str(), GetFileExInfoStandard, &data);
    EXPECT_EQ(data.nFileSizeLow, DataFileMaxSize);
    PendingSlot = 5;
    fake::calls.clear();
    EXPECT_EQ(Call(HostLoadSlot, 0), "int 0");
    ASSERT_EQ(fake::setBlocks.size(), 1u);
    EXPECT_TRUE(fake::setBlocks[0] == fake::variablesBlock);
  }
}

// The calendar time of a label, or none for a time the system cannot convert: such a
// file gets the template text (tests run with TZ=Asia/Tokyo, UTC + 9 hours).
TEST(SlotLabelTime, OnlyConvertedTimesReachALabel) {
  const struct {
    const char *what;
    FILETIME utc;
    bool converted;
    CalendarTime calendar;
  } cases[] = {
      {"a time of 2007", FileTimeOf(2007, 5, 3, 5, 5), true, {2007, 5, 3, 14, 5}},
      {"time 0", {0, 0}, true, {1601, 1, 1, 9, 0}},
      {"the latest time, pushed past it by the zone", {0xFFFFFFFF, 0x7FFFFFFF}, false, {}},
      {"a time beyond every calendar", {0, 0x80000000}, false, {}},
  };
  for (const auto &c : cases) {
    FILETIME local;
    CalendarTime calendar = {-1, -1, -1, -1, -1};
    EXPECT_EQ(LocalWriteTime(c.utc, local, calendar), c.converted) << c.what;
    CalendarTime expected = c.converted ? c.calendar : CalendarTime{-1, -1, -1, -1, -1};
    EXPECT_EQ(memcmp(&calendar, &expected, sizeof calendar), 0)
        << c.what << ": " << calendar.year << "/" << calendar.month << "/" << calendar.day << " " << calendar.hour
        << ":" << calendar.minute;
  }
}
