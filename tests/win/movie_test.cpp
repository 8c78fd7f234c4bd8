#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/values.h"
#include "movie/movie.h"
#include "tests/win/fake_engine.h"

// Play, stop and poll all reach the graph on the window's thread: a host function
// called on the engine's thread sends its command there and waits for it.
TEST(Movie, HostFunctionsCarryTheirWorkToTheWindowThread) {
  fake::MainWindowStandIn main;
  fake::Install();
  InitMoviePlayer(main.window, nullptr, nullptr, 128, 129, 130);
  // Registered through the load-time link, not through the table of entry points.
  EXPECT_TRUE(fake::calls.empty());
  for (int i : {128, 129, 130}) EXPECT_EQ(fake::registered[i], nullptr) << i;
  const char request[] = "0100,0050,0320,0240,clip.avi";
  HLOCAL play = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, 8 + sizeof request);
  BYTE *p = static_cast<BYTE *>(LocalLock(play));
  p[0] = 2;
  memcpy(p + 4, request, sizeof request);
  LocalUnlock(play);

  // What the window's thread sees while each command is handled; the poll answers 1.
  MovieArea areaAtPlay = {};
  std::string fileAtPlay;
  fake::onCommand = [&](const fake::Command &c) {
    if (c.wParam == 59000) {
      areaAtPlay = MovieRect;
      fileAtPlay = MovieFile;
    }
    return LRESULT(c.wParam == 59003 ? 1 : 0);
  };
  int polled = -1;
  std::thread engine([&] {
    HostPlayMovie(play);
    HostStopMovie(nullptr);
    polled = TakeIntValue(HostMoviePlaying(nullptr));
  });
  std::vector<fake::Command> got;
  for (DWORD start = GetTickCount(); got.size() < 3 && GetTickCount() - start < 10000;) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    for (const fake::Command &c : main.Drain()) got.push_back(c);
  }
  engine.join();
  fake::onCommand = nullptr;
  ASSERT_EQ(got.size(), 3u);
  const WPARAM commands[] = {59000, 59001, 59003};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(got[i].wParam, commands[i]) << i;
    EXPECT_EQ(got[i].lParam, 0) << i;
    EXPECT_TRUE(got[i].sent) << i;
  }
  EXPECT_EQ(polled, 1);
  EXPECT_EQ((std::vector<int32_t>{areaAtPlay.x, areaAtPlay.y, areaAtPlay.width, areaAtPlay.height}),
            (std::vector<int32_t>{100, 50, 320, 240}));
  EXPECT_EQ(fileAtPlay, "clip.avi");
  ShutdownMoviePlayer();
  // Shut down: the host functions reach no window any more.
  EXPECT_EQ(TakeIntValue(HostMoviePlaying(nullptr)), 0);
  HostStopMovie(nullptr);
  EXPECT_TRUE(main.Drain().empty());
}

namespace {

// The bytes in use in all of the process's heaps.
SIZE_T HeapInUse() {
  HANDLE heaps[256];
  DWORD count = GetProcessHeaps(256, heaps);
  SIZE_T used = 0;
  for (DWORD i = 0; i < count && i < 256; ++i) {
    PROCESS_HEAP_ENTRY entry = {};
    HeapLock(heaps[i]);
    while (HeapWalk(heaps[i], &entry))
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) used += entry.cbData;
    HeapUnlock(heaps[i]);
  }
  return used;
}

// Plays the clip to its end and stops it; false when it did not start or end.
bool PlayToTheEnd(const char *file, fake::MainWindowStandIn &main) {
  if (StartMovie(file, main.window) != 0) return false;
  for (DWORD start = GetTickCount(); PollMovieEvents() == 1;) {
    if (GetTickCount() - start > 20000) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    main.Drain();
  }
  StopMovie();
  main.Drain();
  return true;
}

}  // namespace

// A movie after movie leaves next to nothing behind in the heaps: the player keeps one
// renderer for its life and releases every graph. A renderer made and destroyed per
// movie leaves about 400 KB each under Wine, a graph not released over 12 KB; what Wine
// 8 itself keeps of a movie (a filter enumerator and its monikers, two critical
// sections' debug records) is about 500 bytes.
TEST(Movie, MoviesOneAfterAnotherLeaveTheHeapAsItWas) {
  fake::MainWindowStandIn main;
  fake::Install();
  InitMoviePlayer(main.window, nullptr, main.window, 128, 129, 130);
  struct ShutDown {
    ~ShutDown() { ShutdownMoviePlayer(); }
  } shutDown;
  // Three solid blue frames, made beside this program by the build.
  char file[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, file, MAX_PATH);
  ASSERT_TRUE(length > 0 && length < MAX_PATH);
  strcpy(strrchr(file, '\\') + 1, "blue.avi");
  ASSERT_NE(GetFileAttributesA(file), INVALID_FILE_ATTRIBUTES) << file;

  // The first movie loads the media libraries and makes what is kept.
  ASSERT_TRUE(PlayToTheEnd(file, main));
  SIZE_T before = HeapInUse();
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(PlayToTheEnd(file, main)) << i;
  SIZE_T after = HeapInUse();
  EXPECT_LT(after, before + 10 * 2048) << "from " << before << " to " << after << " bytes";
  EXPECT_EQ(MovieLoaded, 0);
}
