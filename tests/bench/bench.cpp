// Figures of the save path, printed, never asserted; each with a baseline measured in
// the same run, so that a busy machine still gives a meaningful ratio.
//   bench.exe [ROUNDS]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "app/host_state.h"
#include "save/scramble.h"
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

void SuspensionOfAMenuSave() {
  TestSaveFolder folder("bench-save");
  StoreSlotFiles(folder, 70);
  ForgetSlotFile(-1);
  BuildAllSlotLabels();
  auto suspended = [](bool forgetting) {
    std::vector<double> times;
    for (int i = 0; i < Rounds; ++i) {
      if (forgetting) ForgetSlotFile(-1);
      SaveSlot(7, 1);
      times.push_back(Ms(fake::resumedAt.QuadPart - fake::suspendedAt.QuadPart));
    }
    return Median(times);
  };
  double save = suspended(false), everyHeader = suspended(true);
  std::vector<uint8_t> packed = SlotVariables(7);
  std::vector<uint8_t> slot = EncodeSlotFile(packed.data(), packed.size(), 1);
  std::vector<uint8_t> picture = ExpectedThumbnail(CoordinateSnapshot());
  double plain = Time([&] {
    PlainReplace(folder.File("KIRE0007.SAV"), slot);
    PlainReplace(folder.File("KIRE0007.BMP"), picture);
  });
  printf("Engine suspended for one menu save, 70 slot files present (median of %d):\n", Rounds);
  printf("  save                                %8.2f ms   %5.2f x the plain writes\n", save, save / plain);
  printf("  save reading every header again     %8.2f ms   %5.2f x the plain writes\n", everyHeader,
         everyHeader / plain);
  printf("  plain writes of the same two files  %8.2f ms\n\n", plain);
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
  SuspensionOfAMenuSave();
  LabelRebuild();
  return 0;
}
