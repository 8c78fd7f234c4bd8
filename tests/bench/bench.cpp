// Figures of the save path, printed, never asserted; each with a baseline measured in
// the same run, so that a busy machine still gives a meaningful ratio.
//   bench.exe [ROUNDS]
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "app/host_state.h"
#include "save/file_io.h"
#include "save/scramble.h"
#include "save/seed_clock.h"
#include "tests/common/packed_entries.h"
#include "save/slot_codec.h"
#include "save/slot_labels.h"
#include "save/slots.h"
#include "tests/common/coordinate_snapshot.h"
#include "tests/win/fake_engine.h"
#include "tests/win/test_folder.h"

namespace {

int Rounds = 20;

double Ms(LONGLONG ticks) {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  return 1000.0 * double(ticks) / double(frequency.QuadPart);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The time of one call of f, in milliseconds.
double Time1(const std::function<void()> &f) {
  LARGE_INTEGER a, b;
  QueryPerformanceCounter(&a);
  f();
  QueryPerformanceCounter(&b);
  return Ms(b.QuadPart - a.QuadPart);
}

// The median time of f over the rounds, in milliseconds.
double Time(const std::function<void()> &f) {
  std::vector<double> times;
  for (int i = 0; i < Rounds; ++i) times.push_back(Time1(f));
  return Median(times);
}

std::vector<uint8_t> SlotVariables(int base) { return IntegerEntries(5120, base); }

// The first count of the 70 slot files (manual ones first), each with its picture.
void StoreSlotFiles(const TestSaveFolder &folder, int count) {
  std::vector<uint8_t> packed = SlotVariables(7), picture = ExpectedThumbnail(CoordinateSnapshot());
  for (int k = 0; k < count; ++k) {
    int number = k < 50 ? k : 1000 + (k - 50);
    char name[16];
    wsprintfA(name, "KIRE%04d.SAV", number);
    folder.Write(name, EncodeSlotFile(packed.data(), packed.size(), uint32_t(k)));
    wsprintfA(name, "KIRE%04d.BMP", number);
    folder.Write(name, picture);
  }
}

// What a save writes, with plain calls: a temporary file written, flushed and renamed.
void PlainReplace(const std::wstring &path, const std::vector<uint8_t> &bytes) {
  std::wstring temp = path + L".tmp";
  HANDLE f = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(f, bytes.data(), DWORD(bytes.size()), &written, nullptr);
  FlushFileBuffers(f);
  CloseHandle(f);
  MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

// The clock at the steps of a save's file replacements: when the slot file's and the
// picture's replacement began (Create) and when each new file was in place.
struct ReplaceClock {
  LARGE_INTEGER slotBegun, slotReplaced, pictureBegun, pictureReplaced;
};
ReplaceClock Replacing;

bool MarkReplaceStep(const wchar_t *path, ReplaceStep step, size_t) {
  bool picture = wcsstr(path, L".BMP") != nullptr;
  if (step == ReplaceStep::Create) QueryPerformanceCounter(picture ? &Replacing.pictureBegun : &Replacing.slotBegun);
  if (step == ReplaceStep::Replaced)
    QueryPerformanceCounter(picture ? &Replacing.pictureReplaced : &Replacing.slotReplaced);
  return false;
}

double Between(const LARGE_INTEGER &a, const LARGE_INTEGER &b) { return Ms(b.QuadPart - a.QuadPart); }

// One menu save's times, from the marks the fake engine and the replacement steps leave.
struct SaveTimes {
  double suspended, hostShare;  // hostShare: the suspension less the engine's two calls
  double variables, variablesCall, slotWrite, picture, snapshotCall, pictureWrite, beforeResume;
  double afterResume, whole;
};

SaveTimes TimedSave() {
  LARGE_INTEGER begun, ended;
  QueryPerformanceCounter(&begun);
  SaveSlot(7, 1);
  QueryPerformanceCounter(&ended);
  SaveTimes t;
  t.suspended = Between(fake::suspendedAt, fake::resumedAt);
  t.variablesCall = Between(fake::variablesCall.entered, fake::variablesCall.left);
  t.snapshotCall = Between(fake::snapshotCall.entered, fake::snapshotCall.left);
  t.hostShare = t.suspended - t.variablesCall - t.snapshotCall;
  t.variables = Between(fake::suspendedAt, Replacing.slotBegun);
  t.slotWrite = Between(Replacing.slotBegun, Replacing.slotReplaced);
  t.picture = Between(Replacing.slotReplaced, Replacing.pictureBegun);
  t.pictureWrite = Between(Replacing.pictureBegun, Replacing.pictureReplaced);
  t.beforeResume = Between(Replacing.pictureReplaced, fake::resumedAt);
  t.afterResume = Between(fake::resumedAt, ended);
  t.whole = Between(begun, ended);
  return t;
}

template <typename Field>
double MedianOf(const std::vector<SaveTimes> &rounds, Field field) {
  std::vector<double> v;
  for (const SaveTimes &t : rounds) v.push_back(t.*field);
  return Median(v);
}

void SuspensionOfAMenuSave() {
  TestSaveFolder folder("bench-save");
  StoreSlotFiles(folder, 70);
  ForgetSlotFile(-1);
  BuildAllSlotLabels();
  std::vector<uint8_t> packed = SlotVariables(7);
  std::vector<uint8_t> slot = EncodeSlotFile(packed.data(), packed.size(), 1);
  std::vector<uint8_t> picture = ExpectedThumbnail(CoordinateSnapshot());
  // Each round: a save and the plain writes, then a save with every header forgotten, so
  // that a busy moment of the machine weighs on all three alike. The plain writes come
  // first in every other round: the save and the plain writes each follow the other, or
  // the last round's long label refresh, equally often (a flush right after another is
  // faster than one after a pause).
  std::vector<SaveTimes> saves, everyHeader;
  std::vector<double> plain;
  auto plainWrites = [&] {
    plain.push_back(Time1([&] {
      PlainReplace(folder.File("KIRE0007.SAV"), slot);
      PlainReplace(folder.File("KIRE0007.BMP"), picture);
    }));
  };
  ReplaceStepFault = MarkReplaceStep;
  for (int i = 0; i < Rounds; ++i) {
    if (i % 2) plainWrites();
    saves.push_back(TimedSave());
    if (!(i % 2)) plainWrites();
    ForgetSlotFile(-1);
    everyHeader.push_back(TimedSave());
  }
  ReplaceStepFault = nullptr;
  double save = MedianOf(saves, &SaveTimes::suspended), every = MedianOf(everyHeader, &SaveTimes::suspended);
  double share = MedianOf(saves, &SaveTimes::hostShare), writes = Median(plain);
  printf("Engine suspended for one menu save, 70 slot files present (median of %d):\n", Rounds);
  printf("  save                                %8.2f ms   %5.2f x the plain writes\n", save, save / writes);
  printf("  save reading every header again     %8.2f ms   %5.2f x the plain writes\n", every, every / writes);
  printf("  plain writes of the same two files  %8.2f ms\n", writes);
  printf("  the host's share of the save        %8.2f ms   %5.2f x the plain writes\n\n", share, share / writes);

  printf("Parts of one menu save (median of %d):\n", Rounds);
  printf("  engine suspended\n");
  printf("    taking the variables              %8.2f ms   (in ARU_GetExternalVariables %.2f ms)\n",
         MedianOf(saves, &SaveTimes::variables), MedianOf(saves, &SaveTimes::variablesCall));
  printf("    durable write of the slot file    %8.2f ms\n", MedianOf(saves, &SaveTimes::slotWrite));
  printf("    the snapshot and the thumbnail    %8.2f ms   (in ARU_GetScreenSnapshot %.2f ms)\n",
         MedianOf(saves, &SaveTimes::picture), MedianOf(saves, &SaveTimes::snapshotCall));
  printf("    durable write of the thumbnail    %8.2f ms\n", MedianOf(saves, &SaveTimes::pictureWrite));
  printf("    the rest, to ARU_Resume           %8.2f ms\n", MedianOf(saves, &SaveTimes::beforeResume));
  printf("  after ARU_Resume: the label refresh %8.2f ms   (every header read again: %.2f ms)\n",
         MedianOf(saves, &SaveTimes::afterResume), MedianOf(everyHeader, &SaveTimes::afterResume));
  printf("  the whole save, to its return       %8.2f ms\n\n", MedianOf(saves, &SaveTimes::whole));
}

void LabelRebuild() {
  printf("Slot label rebuild, manual slots and autosaves (median of %d):\n", Rounds);
  printf("  files   every file opened   after one save   (one save / every file)\n");
  for (int count : {0, 20, 70}) {
    TestSaveFolder folder("bench-labels");
    StoreSlotFiles(folder, count);
    ForgetSlotFile(-1);
    BuildAllSlotLabels();
    double full = Time([] {
      RefreshSlotLabelsFromEveryFile(0);
      RefreshSlotLabelsFromEveryFile(1);
    });
    // As a save leaves it: one file new (written before the clock runs), the listing and
    // the changed header read.
    std::vector<uint8_t> packed = SlotVariables(9);
    std::vector<double> times;
    for (int round = 0; round < Rounds; ++round) {
      folder.Write("KIRE0000.SAV", EncodeSlotFile(packed.data(), packed.size(), uint32_t(round)));
      times.push_back(Time1([] {
        RefreshAllSlotLabels();
      }));
    }
    double incremental = Median(times);
    printf("  %5d   %14.2f ms   %11.2f ms   %8.2f\n", count, full, incremental, incremental / full);
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc > 1) Rounds = std::max(3, atoi(argv[1]));
  fake::Install();
  fake::variablesBlock = SlotVariables(3);
  fake::snapshot = CoordinateSnapshot();
  fake::MainWindowStandIn main;
  ScriptRunning = ScriptStarted = 1;
  PrepareSeedClock();  // as the window's creation does
  SuspensionOfAMenuSave();
  LabelRebuild();
  return 0;
}
