#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/host_state.h"
#include "app/host_functions.h"
#include "engine/values.h"
#include "save/settings.h"
#include "save/slot_labels.h"
#include "save/slots.h"
#include "save/system_data.h"
#include "tests/win/fake_engine.h"

namespace {

// Calls a host function with an integer argument (or none) and reads its result:
// "none", "int N" or "str TEXT".
std::string Call(HostFunction function, const int *argument) {
  // The caller owns the returned handle and frees it below after the result has been read.
  HLOCAL result = function(argument ? MakeIntValue(*argument) : nullptr);
  if (!result) return "none";
  const BYTE *p = static_cast<const BYTE *>(LocalLock(result));
  int tag, value;
  memcpy(&tag, p, 4);
  // Tag 2 is read as NUL-terminated text after the tag, and any other tag as a 4-byte integer.
  std::string out = tag == 2 ? "str " + std::string(reinterpret_cast<const char *>(p + 4))
                             : (memcpy(&value, p + 4, 4), "int " + std::to_string(value));
  LocalUnlock(result);
  LocalFree(result);
  return out;
}

std::string Call(HostFunction function, int argument) { return Call(function, &argument); }

std::vector<std::pair<WPARAM, LPARAM>> Commands(fake::MainWindowStandIn &main) {
  std::vector<std::pair<WPARAM, LPARAM>> out;
  for (const fake::Command &c : main.Drain())
    if (c.message == WM_COMMAND) out.push_back({c.wParam, c.lParam});
  return out;
}

using Posted = std::vector<std::pair<WPARAM, LPARAM>>;

}  // namespace

TEST(HostFunctions, RegisteredInTheirOrder) {
  fake::Install();
  RegisterHostFunctions();
  std::vector<std::string> expected;
  // Registration order is not index order: 4 comes before 3, and 7 before 6.
  for (int i : {0, 1, 2, 4, 3, 5, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15})
    expected.push_back("ARU_RegisterFunction " + std::to_string(i));
  EXPECT_EQ(fake::calls, expected);
  // The table is by index, not by registration order; indexes 4 and 5 both hold HostIgnore.
  const HostFunction byIndex[16] = {HostLoadSystemData,  HostLoadSlot,          HostRequestExit,
                                    HostGetCdromDrive,   HostIgnore,            HostIgnore,
                                    HostDisableMenuPos0, HostGetStatusFlag,     HostRequestScreenMode,
                                    HostRequestColourDepth, HostSaveSlot,       HostThumbnailPath,
                                    HostGetSlotLabel,    HostRequestLoad,       HostGetSlotNumber,
                                    HostEnterNames};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(fake::registered[i], byIndex[i]) << "index " << i;
}

TEST(HostFunctions, ExitLatchPostsOnce) {
  fake::MainWindowStandIn main;
  ExitRequested = 0;
  EXPECT_EQ(Call(HostRequestExit, nullptr), "none");
  // ExitRequested latches after the first call, so this call, even with an argument, posts nothing
  // more.
  EXPECT_EQ(Call(HostRequestExit, 5), "none");
  EXPECT_EQ(Commands(main), (Posted{{40001, 1}}));
  // Once the latch is cleared, the next call posts 40001 again.
  ExitRequested = 0;  // as the close does
  Call(HostRequestExit, nullptr);
  EXPECT_EQ(Commands(main), (Posted{{40001, 1}}));
}

TEST(HostFunctions, IgnoredAndCdromWithoutDrive) {
  EXPECT_EQ(Call(HostIgnore, 3), "none");
  EXPECT_EQ(Call(HostIgnore, nullptr), "none");
  // 255 means no drive holds the file, and HostGetCdromDrive reports that as -1.
  EXPECT_EQ(FindCdromDrive("KIRELO04.ID"), 255);
  EXPECT_EQ(Call(HostGetCdromDrive, nullptr), "int -1");
}

TEST(HostFunctions, DisableMenuPos0) {
  fake::MainWindowStandIn main;
  // A nonzero argument greys entry 0 and clears the flag; zero re-enables it; entry 1 is never
  // touched.
  EXPECT_EQ(Call(HostDisableMenuPos0, 1), "none");
  EXPECT_EQ(MenuPos0Enabled, 0);
  EXPECT_EQ(fake::LoadMenuEntryState(0), fake::EntryGreyed);
  EXPECT_EQ(fake::LoadMenuEntryState(1), fake::EntryEnabled);
  Call(HostDisableMenuPos0, 0);
  EXPECT_EQ(MenuPos0Enabled, 1);
  EXPECT_EQ(fake::LoadMenuEntryState(0), fake::EntryEnabled);
  // Bar hidden: only the flag changes.
  MenuBarShown = 0;
  // Argument 7 counts as nonzero and clears the flag, but with the bar hidden neither menu entry
  // changes.
  Call(HostDisableMenuPos0, 7);
  EXPECT_EQ(MenuPos0Enabled, 0);
  EXPECT_EQ(fake::LoadMenuEntryState(0), fake::EntryEnabled);
  EXPECT_EQ(fake::LoadMenuEntryState(1), fake::EntryEnabled);
  MenuBarShown = 1;
  EXPECT_TRUE(Commands(main).empty());
}

TEST(HostFunctions, StatusFlagsOnePerRunForOtherQueries) {
  StatusFlag0 = StatusFlag1 = StatusFlag2 = 1;
  const struct {
    int query;
    const char *answer;
  } sequence[] = {{0, "int 1"}, {1, "int 1"}, {2, "int 1"}, {2, "int 0"}, {9, "int 0"}, {0, "int 1"}, {1, "int 1"}};
  for (const auto &step : sequence) EXPECT_EQ(Call(HostGetStatusFlag, step.query), step.answer) << step.query;
}

TEST(HostFunctions, RequestScreenMode) {
  const struct {
    int mode, argument;
    bool posts;
    const char *answer;
  } cases[] = {
      {40030, 0, false, "int 1"}, {40030, 1, true, "int 1"}, {40031, 0, true, "int 0"},
      {40031, 1, false, "int 0"}, {40030, 7, false, "int 1"}, {40031, 7, false, "int 0"},
  };
  fake::MainWindowStandIn main;
  for (const auto &c : cases) {
    ScreenMode = c.mode;
    EXPECT_EQ(Call(HostRequestScreenMode, c.argument), c.answer);
    EXPECT_EQ(Commands(main), (c.posts ? Posted{{40031, 0}} : Posted{})) << c.mode << " " << c.argument;
    // The call never changes ScreenMode itself; the posted command carries the change.
    EXPECT_EQ(ScreenMode, c.mode);
  }
}

TEST(HostFunctions, RequestColourDepth) {
  fake::MainWindowStandIn main;
  BytesPerPixel = 16;
  const struct {
    int argument;
    bool posts;
  } cases[] = {{32, true}, {16, false}, {24, false}, {0, false}};
  for (const auto &c : cases) {
    EXPECT_EQ(Call(HostRequestColourDepth, c.argument), "none");
    EXPECT_EQ(Commands(main), (c.posts ? Posted{{40032, 0}} : Posted{})) << c.argument;
  }
}

TEST(HostFunctions, SlotLabelsLoadsAndNumbers) {
  fake::MainWindowStandIn main;
  strcpy(ManualSlots[3].label, "label three");
  ManualSlots[4].label[0] = '\0';
  strcpy(AutosaveSlots[2].label, "auto two");
  AutosaveSlots[3].fileNumber = 1017;
  const struct {
    int slot;
    const char *label;
  } labels[] = {{3, "str label three"}, {4, "none"}, {1002, "str auto two"}, {50, "none"},
                {999, "none"},          {-1, "none"}, {1020, "none"}};
  for (const auto &c : labels) EXPECT_EQ(Call(HostGetSlotLabel, c.slot), c.label) << c.slot;
  EXPECT_TRUE(Commands(main).empty());

  const struct {
    int slot;
    WPARAM command;
    LPARAM lParam;
  } loads[] = {{5, 40105, 0}, {0, 40100, 0}, {49, 40149, 0}, {1003, 40517, 0}, {-1, 40300, 1}, {50, 40300, 1},
               {1020, 40300, 1}};
  for (const auto &c : loads) {
    EXPECT_EQ(Call(HostRequestLoad, c.slot), "int 0");
    EXPECT_EQ(Commands(main), (Posted{{c.command, c.lParam}})) << c.slot;
  }

  NewestManualSlot = -1;
  LastLoadedSlot = 1003;
  // Argument 0 answers NewestManualSlot and argument 1 answers LastLoadedSlot.
  EXPECT_EQ(Call(HostGetSlotNumber, 0), "int -1");
  EXPECT_EQ(Call(HostGetSlotNumber, 1), "int 1003");
  NewestManualSlot = 7;
  EXPECT_EQ(Call(HostGetSlotNumber, 0), "int 7");
  // Shared slot state is restored for later tests.
  ManualSlots[3].label[0] = AutosaveSlots[2].label[0] = '\0';
  AutosaveSlots[3].fileNumber = 1003;
  LastLoadedSlot = -1;
}

TEST(HostFunctions, EnterNamesSendsAndWaits) {
  fake::MainWindowStandIn main;
  std::atomic<bool> returned{false};
  bool sent = false, returnedMeanwhile = true;
  fake::onCommand = [&](const fake::Command &c) {
    sent = c.sent;
    returnedMeanwhile = returned;  // a send holds the caller until this handler is done
    return LRESULT(0);
  };
  std::string answer;
  // HostEnterNames sends rather than posts, so the engine thread blocks until this thread handles
  // the message. A cross-thread send is handled only while this thread pumps, which the loop below
  // does for up to 10 seconds.
  std::thread engine([&] {
    answer = Call(HostEnterNames, 4);
    returned = true;
  });
  std::vector<fake::Command> got;
  for (DWORD start = GetTickCount(); got.empty() && GetTickCount() - start < 10000;) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    got = main.Drain();
  }
  engine.join();
  fake::onCommand = nullptr;
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].wParam, 40700u);
  // lParam carries the call's argument.
  EXPECT_EQ(got[0].lParam, 4);
  EXPECT_TRUE(sent);
  // False proves the engine thread was still blocked inside HostEnterNames while the handler ran.
  EXPECT_FALSE(returnedMeanwhile);
  EXPECT_EQ(answer, "int 0");
}

TEST(HostFunctions, CallableFromAnotherThread) {
  fake::MainWindowStandIn main;
  ExitRequested = 0;
  std::string answer;
  std::thread engine([&] {
    answer = Call(HostRequestLoad, 7);
    Call(HostRequestExit, nullptr);
    Call(HostRequestExit, nullptr);
  });
  engine.join();
  EXPECT_EQ(answer, "int 0");
  // Posts from another thread arrive in call order: slot 7 gives 40107, and the latched exit posts
  // only once.
  EXPECT_EQ(Commands(main), (Posted{{40107, 0}, {40001, 1}}));
}
