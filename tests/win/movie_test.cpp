#include <gtest/gtest.h>
#include <windows.h>
#include <dshow.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/values.h"
#include "movie/movie.h"
#include "movie/movie_accommodations.h"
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
  const char request[] = "0100,0050,0320,0240,missing.avi";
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
      OnMovieCommand(main.window, c.wParam, c.lParam);  // no such file: nothing starts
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
    EXPECT_EQ(got[i].lParam != 0, i == 0) << i << ": only the play command names its request";
    EXPECT_TRUE(got[i].sent) << i;
  }
  EXPECT_EQ(polled, 1);
  EXPECT_EQ((std::vector<int32_t>{areaAtPlay.x, areaAtPlay.y, areaAtPlay.width, areaAtPlay.height}),
            (std::vector<int32_t>{100, 50, 320, 240}));
  EXPECT_EQ(fileAtPlay, "missing.avi");
  ShutdownMoviePlayer();
  // Shut down: the host functions reach no window any more.
  EXPECT_EQ(TakeIntValue(HostMoviePlaying(nullptr)), 0);
  HostStopMovie(nullptr);
  EXPECT_TRUE(main.Drain().empty());
}

// Two threads ask for movies at once, the second while the first's request is being
// carried out: each is played with its own file and place.
TEST(Movie, RequestsOfTwoThreadsAtOnceKeepTheirOwnFileAndPlace) {
  fake::MainWindowStandIn main;
  fake::Install();
  InitMoviePlayer(main.window, nullptr, nullptr, 128, 129, 130);
  std::vector<std::string> played;
  std::thread second;
  bool secondWaited = false;
  fake::onCommand = [&](const fake::Command &c) -> LRESULT {
    if (c.wParam != 59000) return 0;
    if (!second.joinable()) {
      second = std::thread([] { HostPlayMovie(MakeStringValue("0007,0008,0009,0010,second.avi")); });
      // Its command waits for this thread now, sent after its request was read.
      for (DWORD start = GetTickCount(); !secondWaited && GetTickCount() - start < 5000; Sleep(1))
        secondWaited = (HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) != 0;
    }
    OnMovieCommand(main.window, c.wParam, c.lParam);  // no such files: nothing starts
    char text[300];
    snprintf(text, sizeof text, "%s %d,%d,%d,%d", MovieFile, int(MovieRect.x), int(MovieRect.y),
             int(MovieRect.width), int(MovieRect.height));
    played.push_back(text);
    return 0;
  };
  std::thread first([] { HostPlayMovie(MakeStringValue("0001,0002,0003,0004,first.avi")); });
  for (DWORD start = GetTickCount(); played.size() < 2 && GetTickCount() - start < 10000;) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    main.Drain();
  }
  first.join();
  if (second.joinable()) second.join();
  fake::onCommand = nullptr;
  ShutdownMoviePlayer();
  EXPECT_TRUE(secondWaited);
  EXPECT_EQ(played, (std::vector<std::string>{"first.avi 1,2,3,4", "second.avi 7,8,9,10"}));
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

// A clip the build made beside this program.
std::string BesideThisProgram(const char *name) {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::string();
  strcpy(strrchr(path, '\\') + 1, name);
  return path;
}

// The player over the fake main window, its commands carried out as the program's
// window carries them out; shut down at the end.
class MoviePlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::Install();
    fake::onCommand = [this](const fake::Command &c) { return OnMovieCommand(main.window, c.wParam, c.lParam); };
    InitMoviePlayer(main.window, nullptr, main.window, 128, 129, 130);
    for (const char *clip : {"blue.avi", "long.avi", "silence.wav"})
      ASSERT_NE(GetFileAttributesA(BesideThisProgram(clip).c_str()), INVALID_FILE_ATTRIBUTES) << clip;
  }
  void TearDown() override {
    ShutdownMoviePlayer();
    fake::onCommand = nullptr;
  }

  // Host function 128 with a request for the whole client area.
  void Play(const std::string &file) {
    HostPlayMovie(MakeStringValue(("0000,0000,0000,0000," + file).c_str()));
  }
  // Whether the request started a movie. Not by host function 130: a short sound may
  // have reached its end before the first poll.
  bool Started() { return MovieLoaded == 1; }
  // Host function 130 until it answers 0, as a script polls; false after 20 s.
  bool PollToTheEnd() {
    for (DWORD start = GetTickCount(); TakeIntValue(HostMoviePlaying(nullptr)) == 1;) {
      if (GetTickCount() - start > 20000) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      main.Drain();
    }
    return true;
  }
  void Stop() {
    HostStopMovie(nullptr);
    main.Drain();
  }

  fake::MainWindowStandIn main;
};

// The kept renderer after a movie: stopped and in no graph, ready for the next one.
void ExpectRendererPutAway(IBaseFilter *renderer, const std::string &what) {
  ASSERT_NE(renderer, nullptr) << what;
  FILTER_STATE state = State_Running;
  EXPECT_EQ(renderer->GetState(0, &state), S_OK) << what;
  EXPECT_EQ(state, State_Stopped) << what;
  FILTER_INFO info = {};
  ASSERT_EQ(renderer->QueryFilterInfo(&info), S_OK) << what;
  EXPECT_EQ(info.pGraph, nullptr) << what << ": still in a graph";
  if (info.pGraph) info.pGraph->Release();
}

}  // namespace

// Movie after movie through the host functions leaves next to nothing behind in the
// heaps: the player keeps one renderer for its life, whatever comes between two
// pictures (sound alone, a request naming no file), and releases every graph. A
// renderer made and destroyed per movie leaves about 400 KB each under Wine, a graph
// not released over 12 KB; what Wine 8 itself keeps of a movie (a filter enumerator
// and its monikers, two critical sections' debug records) is about 500 bytes.
TEST_F(MoviePlayer, MoviesOneAfterAnotherLeaveTheHeapAsItWas) {
  const std::string requests[] = {BesideThisProgram("blue.avi"), BesideThisProgram("silence.wav"), ""};
  // The first round loads the media libraries and makes what is kept. The clip and the
  // sound play; the request naming no file starts nothing.
  for (const std::string &file : requests) {
    Play(file);
    ASSERT_EQ(Started(), !file.empty()) << file;
    ASSERT_TRUE(PollToTheEnd()) << file;
    Stop();
  }
  IBaseFilter *renderer = KeptMovieRenderer();
  const bool kept = MovieWorkarounds.keptRenderer;
  if (kept) ExpectRendererPutAway(renderer, "after the first round");
  SIZE_T before = HeapInUse();
  const int rounds = 6;
  for (int i = 0; i < rounds; ++i) {
    for (const std::string &file : requests) {
      Play(file);
      ASSERT_TRUE(PollToTheEnd()) << i << " " << file;
      Stop();
      ASSERT_EQ(KeptMovieRenderer(), renderer) << i << " " << file << ": the renderer was not kept";
      if (kept) ExpectRendererPutAway(renderer, file);
    }
  }
  SIZE_T after = HeapInUse();
  printf("heap: %+ld bytes a movie (%s)\n", (long(after) - long(before)) / (rounds * 3),
         DescribeMovieAccommodations(MovieWorkarounds));
  EXPECT_LT(after, before + rounds * 3 * 2048) << "from " << before << " to " << after << " bytes";
  EXPECT_EQ(MovieLoaded, 0);
}

// Names the script may give that are no disk file: a pipe kept open with nothing in it,
// the null device, the console. Each request is answered at once and starts nothing;
// a read of the pipe would wait for good (the watchdog then writes to it, and says so).
TEST_F(MoviePlayer, NamesOfNoDiskFileStartNothing) {
  const wchar_t pipeName[] = L"\\\\.\\pipe\\kirelo-movie-test";
  for (const char *name : {"\\\\.\\pipe\\kirelo-movie-test", "NUL", "CON"}) {
    HANDLE pipe = CreateNamedPipeW(pipeName, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 2, 4096, 4096, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    HANDLE answered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    bool unblocked = false;
    std::thread watchdog([&] {
      if (WaitForSingleObject(answered, 10000) == WAIT_OBJECT_0) return;
      unblocked = true;
      DWORD written = 0;
      WriteFile(pipe, "RIFF\0\0\0\0AVI LIST", 16, &written, nullptr);
      DisconnectNamedPipe(pipe);
    });
    Play(name);
    SetEvent(answered);
    watchdog.join();
    main.Drain();
    EXPECT_FALSE(unblocked) << name << ": the request waited for the pipe";
    EXPECT_EQ(MovieLoaded, 0) << name;
    EXPECT_EQ(TakeIntValue(HostMoviePlaying(nullptr)), 0) << name;
    CloseHandle(answered);
    CloseHandle(pipe);
  }
}

// A movie the script skips while it plays is stopped before its graph goes, and the
// renderer comes out of the graph, stopped, to serve the next movie.
TEST_F(MoviePlayer, AMovieStoppedWhilePlayingIsStoppedBeforeItsGraphGoes) {
  Play(BesideThisProgram("blue.avi"));  // the kept renderer is made
  ASSERT_TRUE(PollToTheEnd());
  Stop();
  IBaseFilter *renderer = KeptMovieRenderer();
  ASSERT_NE(renderer, nullptr);
  Play(BesideThisProgram("long.avi"));
  ASSERT_EQ(MovieLoaded, 1);
  FILTER_STATE state = State_Stopped;
  for (DWORD start = GetTickCount(); renderer->GetState(0, &state) != S_OK || state != State_Running;) {
    ASSERT_LT(GetTickCount() - start, 10000u) << "the long clip never ran";
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    main.Drain();
  }
  EXPECT_EQ(TakeIntValue(HostMoviePlaying(nullptr)), 1);
  // The graph outlives the player's release of it here, as it does while threads of
  // its own still hold it: the renderer must have been taken out all the same.
  FILTER_INFO playing = {};
  ASSERT_EQ(renderer->QueryFilterInfo(&playing), S_OK);
  ASSERT_NE(playing.pGraph, nullptr);
  Stop();
  EXPECT_EQ(MovieLoaded, 0);
  EXPECT_EQ(TakeIntValue(HostMoviePlaying(nullptr)), 0);
  EXPECT_EQ(KeptMovieRenderer(), renderer);
  ExpectRendererPutAway(renderer, "after the skip");
  playing.pGraph->Release();
}

// A movie with a sound track that the script skips goes on out of sight (as under Wine
// 8, in every lane here); a movie started at once lets it reach its end for at most a
// second and then stops it. A minute-long clip cannot get there in that time: a wait
// without its bound would hold the new movie, and the script thread that asked for it,
// for the rest of the clip.
TEST_F(MoviePlayer, ANewMovieStopsOneOutOfSightThatCannotReachItsEnd) {
  MovieWorkarounds.finishOutOfSight = true;
  Play(BesideThisProgram("sounding.avi"));
  ASSERT_TRUE(Started()) << "the clip with a sound track did not start";
  Stop();
  ASSERT_TRUE(MovieOutOfSight());
  HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread watchdog([started] {
    if (WaitForSingleObject(started, 15000) == WAIT_OBJECT_0) return;
    fprintf(stderr, "ANewMovieStopsOneOutOfSightThatCannotReachItsEnd: the next movie's start did not come back "
                    "within 15 s of a minute-long movie going out of sight\n");
    fflush(stderr);
    ExitProcess(3);
  });
  Play(BesideThisProgram("blue.avi"));
  SetEvent(started);
  watchdog.join();
  CloseHandle(started);
  EXPECT_TRUE(Started());
  EXPECT_FALSE(MovieOutOfSight()) << "the movie out of sight was not stopped";
  Stop();
}
