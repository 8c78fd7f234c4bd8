#include "movie/movie.h"

#include <dshow.h>

#include <cstring>

#include "app/script_requests.h"
#include "engine/aru_link.h"
#include "engine/values.h"
#include "movie/movie_accommodations.h"
#include "save/spin_lock.h"

MovieArea MovieRect;
char MovieFile[MovieFileSize];
int MovieLoaded;
int MoviePlaying;
MovieAccommodations MovieWorkarounds;

namespace {

const LONG VideoWindowStyle = 0x46000000;  // WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN
const DWORD MovieStarts = 2, MovieStopped = 1;
const long EndWaitMs = 500;

HWND OwnerWindow, DrainWindow;
IGraphBuilder *GraphBuilder;
IMediaControl *MediaControl;
IMediaEventEx *MediaEvents;
IVideoWindow *VideoWindow;
// Under Wine (MovieWorkarounds.keptClock), one reference clock for the player's life,
// given to every graph. A graph left to make its own releases that clock with it at
// every stop, and Wine 8's system clock can hang in that release when its worker thread
// has only just started (a movie stopped right after its start).
IReferenceClock *MovieClock;
// Under Wine (MovieWorkarounds.keptRenderer), one video renderer for the player's life
// too, put in every graph before the file is rendered so the graph uses it, and taken
// out again before the graph goes. Wine's renderer leaves about 400 KB of heap behind
// each time one is destroyed, which a renderer per movie turns into a steady growth.
IBaseFilter *MovieRenderer;
// The kept renderer stands in the graph now: added before the file was rendered, and
// not taken out since.
bool RendererInGraph;
// The movie loaded is an AVI file.
bool MovieIsAvi;

template <typename Interface>
void Release(Interface *&reference) {
  if (reference) reference->Release();
  reference = nullptr;
}

LRESULT SendMovieCommand(WPARAM command, LPARAM lParam = 0) {
  LRESULT result = 0;
  if (OwnerWindow) SendScriptRequest(OwnerWindow, command, lParam, &result);
  return result;
}

// A play request as its host function read it, on the thread that called it: two
// threads asking at once each hand the window's thread their own. The window's thread
// takes one only while it is among these, so a stray command's parameter is never read.
struct MovieRequest {
  bool parsed;
  MovieArea area;
  char file[MovieFileSize];
};
volatile LONG RequestsLock;
const MovieRequest *LiveRequests[32];

bool ListRequest(const MovieRequest *request, const MovieRequest *replaced) {
  AcquireSpinLock(&RequestsLock);
  bool listed = false;
  for (const MovieRequest *&entry : LiveRequests)
    if (!listed && entry == replaced) {
      entry = request;
      listed = true;
    }
  ReleaseSpinLock(&RequestsLock);
  return listed;
}

// MovieRect and MovieFile from the request the command names, when it is a live one.
void TakeRequest(LPARAM lParam) {
  if (!lParam) return;
  AcquireSpinLock(&RequestsLock);
  for (const MovieRequest *entry : LiveRequests)
    if (entry && LPARAM(entry) == lParam) {
      if (entry->parsed) MovieRect = entry->area;
      memcpy(MovieFile, entry->file, MovieFileSize);
    }
  ReleaseSpinLock(&RequestsLock);
}

}  // namespace

int InitMoviePlayer(HWND ownerWindow, HINSTANCE, HWND drainWindow, int playIndex, int stopIndex, int pollIndex) {
  OwnerWindow = ownerWindow;
  DrainWindow = drainWindow;
  ARU_RegisterFunction(HostPlayMovie, playIndex & 0xFF);
  ARU_RegisterFunction(HostStopMovie, stopIndex & 0xFF);
  ARU_RegisterFunction(HostMoviePlaying, pollIndex & 0xFF);
  MovieWorkarounds = ChooseMovieAccommodations();
  CoInitialize(nullptr);
  return 0;
}

void ShutdownMoviePlayer() {
  // Every reference goes: the graph held past the end of COM could outlive its DLLs.
  // The renderer goes with the graph, which is not stopped here: only a stopped graph
  // can give it back.
  Release(MovieRenderer);
  RendererInGraph = false;
  if (GraphBuilder) ReleaseMovieGraph();
  Release(MovieClock);
  MovieLoaded = MoviePlaying = 0;
  OwnerWindow = nullptr;  // requests that come later reach no window and do nothing
  CoUninitialize();
}

LRESULT OnMovieCommand(HWND window, WPARAM wParam, LPARAM lParam) {
  if (!OwnerWindow) return 0;  // not set up, or shut down
  switch (LOWORD(wParam)) {
    case MoviePlayCommand:
      TakeRequest(lParam);
      StartMovie(MovieFile, window);
      break;
    case MovieStopCommand:
      if (MovieLoaded) StopMovie();
      break;
    case MoviePollCommand:
      return PollMovieEvents();
  }
  return 0;
}

int CreateMovieGraph() {
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                              reinterpret_cast<void **>(&GraphBuilder))) ||
      !GraphBuilder) {
    GraphBuilder = nullptr;
    return -1;
  }
  GraphBuilder->QueryInterface(IID_IMediaControl, reinterpret_cast<void **>(&MediaControl));
  GraphBuilder->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void **>(&MediaEvents));
  GraphBuilder->QueryInterface(IID_IVideoWindow, reinterpret_cast<void **>(&VideoWindow));
  return 0;
}

void ReleaseMovieGraph() {
  if (VideoWindow) {
    VideoWindow->put_Visible(OAFALSE);
    VideoWindow->put_Owner(0);
    // The kept renderer outlives the graph: its window must not hand input on.
    if (RendererInGraph) VideoWindow->put_MessageDrain(0);
  }
  if (MediaEvents) MediaEvents->SetNotifyWindow(0, 0, 0);
  // A renderer the graph will not give back is not used again; one that never was in
  // it, or was taken out already, is kept as it is.
  if (RendererInGraph && FAILED(GraphBuilder->RemoveFilter(MovieRenderer))) Release(MovieRenderer);
  RendererInGraph = false;
  Release(MediaControl);
  Release(MediaEvents);
  Release(VideoWindow);
  Release(GraphBuilder);
}

namespace {

// Gives the graph, with all its filters in place, the player's own clock.
void UsePlayerClock() {
  if (!MovieClock && FAILED(CoCreateInstance(CLSID_SystemClock, nullptr, CLSCTX_INPROC_SERVER, IID_IReferenceClock,
                                             reinterpret_cast<void **>(&MovieClock))))
    MovieClock = nullptr;
  IMediaFilter *filter = nullptr;
  if (MovieClock && SUCCEEDED(GraphBuilder->QueryInterface(IID_IMediaFilter, reinterpret_cast<void **>(&filter)))) {
    filter->SetSyncSource(MovieClock);
    filter->Release();
  }
}

enum MovieFileKind { NoDiskFile, AviFile, OtherFile };

// What the name the script gave is: a disk file, and then an AVI file or not, by its
// header ("RIFF", size, "AVI "), whatever its name. Anything else (a pipe, a device) is
// never read: a read, the graph's too, could wait for good.
MovieFileKind KindOfMovieFile(const wchar_t *name) {
  HANDLE file = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return NoDiskFile;
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return NoDiskFile;
  }
  char header[12];
  DWORD read = 0;
  const bool avi = ReadFile(file, header, sizeof header, &read, nullptr) && read == sizeof header &&
                   memcmp(header, "RIFF", 4) == 0 && memcmp(header + 8, "AVI ", 4) == 0;
  CloseHandle(file);
  return avi ? AviFile : OtherFile;
}

// Puts the kept renderer, made at the first movie, in the new graph. Without it the
// graph makes a renderer of its own.
void AddPlayerRenderer() {
  if (!MovieRenderer && FAILED(CoCreateInstance(CLSID_VideoRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                                reinterpret_cast<void **>(&MovieRenderer))))
    MovieRenderer = nullptr;
  RendererInGraph = MovieRenderer && SUCCEEDED(GraphBuilder->AddFilter(MovieRenderer, L"Video Renderer"));
}

// A file without a picture leaves the kept renderer unconnected; taken out, it shows no
// empty window over the game.
void DropIdleRenderer() {
  if (!RendererInGraph) return;
  IEnumPins *pins = nullptr;
  IPin *input = nullptr, *peer = nullptr;
  if (SUCCEEDED(MovieRenderer->EnumPins(&pins)) && pins) {
    if (pins->Next(1, &input, nullptr) != S_OK) input = nullptr;
    pins->Release();
  }
  if (input && SUCCEEDED(input->ConnectedTo(&peer)) && peer) {
    peer->Release();
  } else if (SUCCEEDED(GraphBuilder->RemoveFilter(MovieRenderer))) {
    RendererInGraph = false;
  }
  if (input) input->Release();
}

}  // namespace

int StartMovie(const char *file, HWND window) {
  if (MovieLoaded) StopMovie();
  if (!GraphBuilder) {
    MoviePlaying = MovieLoaded = 0;
    if (CreateMovieGraph() != 0) return -1;
  }
  // The name comes from the engine: code page 932, whatever the system's code page.
  wchar_t wide[MovieFileSize];
  if (!MultiByteToWideChar(932, 0, file, -1, wide, MovieFileSize)) wide[0] = L'\0';
  const MovieFileKind kind = wide[0] ? KindOfMovieFile(wide) : NoDiskFile;
  MovieIsAvi = MovieWorkarounds.seekBeforeStop && kind == AviFile;
  if (kind != NoDiskFile && MovieWorkarounds.keptRenderer) AddPlayerRenderer();
  // Only a whole playback chain will do: partial success codes count as failure.
  if (kind == NoDiskFile || GraphBuilder->RenderFile(wide, nullptr) != S_OK) {
    ReleaseMovieGraph();
    MoviePlaying = MovieLoaded = 0;
    return -1;
  }
  DropIdleRenderer();
  if (MovieWorkarounds.keptClock) UsePlayerClock();
  RECT client;
  GetClientRect(window, &client);
  if (MovieRect.width <= 0 || MovieRect.height <= 0) MovieRect = {0, 0, client.right, client.bottom};
  ARU_ChangeDisplayStatus(MovieStarts);
  if (VideoWindow) {
    VideoWindow->put_Owner(reinterpret_cast<OAHWND>(OwnerWindow));
    VideoWindow->put_Visible(OATRUE);
    VideoWindow->put_WindowStyle(VideoWindowStyle);
    VideoWindow->SetWindowPosition(client.left + MovieRect.x, client.top + MovieRect.y, MovieRect.width,
                                   MovieRect.height);
    VideoWindow->put_MessageDrain(reinterpret_cast<OAHWND>(DrainWindow));
  }
  if (MediaEvents) MediaEvents->SetNotifyWindow(reinterpret_cast<OAHWND>(OwnerWindow), WM_COMMAND, MovieEventNotice);
  if (MediaControl) MediaControl->Run();
  MoviePlaying = MovieLoaded = 1;
  return 0;
}

namespace {

// Moves a graph not yet heard to end to its end, out of sight, and lets it get there,
// so that nothing is left in flight when it is stopped: Wine 8 keeps a GStreamer
// pipeline (two sockets and its memory) of a graph stopped on the way, and of some
// stopped right after the seek. The end came about 0.1 s after the seek in every
// measurement; the wait is bounded so a graph that does not get there costs the stop no
// more than that, and is stopped where it is. Only AVI files: the same seek hangs Wine 8
// on an MPEG program stream.
void FinishBeforeStop() {
  if (VideoWindow) VideoWindow->put_Visible(OAFALSE);
  IMediaSeeking *seeking = nullptr;
  if (!GraphBuilder || FAILED(GraphBuilder->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void **>(&seeking))) ||
      !seeking)
    return;
  LONGLONG end = 0;
  const bool moved = SUCCEEDED(seeking->GetDuration(&end)) &&
                     SUCCEEDED(seeking->SetPositions(&end, AM_SEEKING_AbsolutePositioning, nullptr,
                                                     AM_SEEKING_NoPositioning));
  seeking->Release();
  long code = 0;
  if (moved && MediaEvents) MediaEvents->WaitForCompletion(EndWaitMs, &code);
}

}  // namespace

void StopMovie() {
  // The engine hears of the stop at once, before any finishing out of sight.
  const bool finish = MovieWorkarounds.seekBeforeStop && MoviePlaying && MovieIsAvi;
  if (finish) {
    ARU_ChangeDisplayStatus(MovieStopped);
    FinishBeforeStop();
  }
  if (MediaControl) MediaControl->Stop();
  if (!finish) ARU_ChangeDisplayStatus(MovieStopped);
  ReleaseMovieGraph();
  MovieLoaded = 0;
}

int PollMovieEvents() {
  if (!MediaEvents) return 0;
  long code;
  LONG_PTR first, second;
  while (MediaEvents->GetEvent(&code, &first, &second, 0) == S_OK) {
    if (code == EC_COMPLETE) MoviePlaying = 0;
    MediaEvents->FreeEventParams(code, first, second);
  }
  return MoviePlaying;
}

IBaseFilter *KeptMovieRenderer() { return MovieRenderer; }

void StopMovieWithScript() {
  if (OwnerWindow && MovieLoaded) StopMovie();
}

HLOCAL ARU_CALL HostPlayMovie(HLOCAL argument) {
  const char *text = TakeStringValue(argument);
  if (!text) return nullptr;
  MovieRequest request = {};
  // A request that names no movie it can hold fails as a file that cannot be played.
  request.parsed = ParseMovieRequest(text, request.area, request.file);
  if (!request.parsed) request.file[0] = '\0';
  if (!ListRequest(&request, nullptr)) return nullptr;  // more requests at once than a game makes
  SendMovieCommand(MoviePlayCommand, LPARAM(&request));
  ListRequest(nullptr, &request);
  return nullptr;
}

HLOCAL ARU_CALL HostStopMovie(HLOCAL argument) {
  FreeValue(argument);
  SendMovieCommand(MovieStopCommand);
  return nullptr;
}

HLOCAL ARU_CALL HostMoviePlaying(HLOCAL argument) {
  FreeValue(argument);
  return MakeIntValue(SendMovieCommand(MoviePollCommand) == 1 ? 1 : 0);
}
