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
