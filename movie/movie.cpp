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
// How long a new movie waits for one still finishing out of sight.
const long OutOfSightWaitMs = 1000;

HWND OwnerWindow, DrainWindow;

// The four references of a graph, obtained together and released together, and whether
// the kept renderer stands in it (added before the file was rendered, not taken out since).
struct MovieGraph {
  IGraphBuilder *builder;
  IMediaControl *control;
  IMediaEventEx *events;
  IVideoWindow *window;
  bool rendererInGraph;
};
// The movie loaded.
MovieGraph Graph;
// Under Wine (MovieWorkarounds.finishOutOfSight), a movie the script stopped before its
// end, other than a silent AVI one: hidden and muted, it goes on to its end, and is
// stopped and released only there. Wine 8 keeps a GStreamer pipeline (two sockets and
// about 900 KB) of every movie stopped on its way, and the seek that takes a silent AVI
// movie to its end (below) hangs the stop of one with sound and an MPEG stream's.
MovieGraph OutOfSight;
// Under Wine (MovieWorkarounds.keptClock), one reference clock for the player's life,
// given to every graph. A graph left to make its own releases that clock with it at
// every stop, and Wine's system clock can hang in that release when its worker thread
// has only just started (a movie stopped right after its start).
IReferenceClock *MovieClock;
// Under Wine (MovieWorkarounds.keptRenderer), one video renderer for the player's life
// too, put in every graph before the file is rendered so the graph uses it, and taken
// out again before the graph goes. Wine's renderer leaves about 400 KB of heap behind
// each time one is destroyed, which a renderer per movie turns into a steady growth.
IBaseFilter *MovieRenderer;
// The movie loaded is an AVI file without sound.
bool MovieIsSilentAvi;

template <typename Interface>
void Release(Interface *&reference) {
  if (reference) reference->Release();
  reference = nullptr;
}

void ReleaseGraph(MovieGraph &graph);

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
  // Every reference goes: a graph held past the end of COM could outlive its DLLs. The
  // renderer goes with its graph, which is not stopped here: only a stopped graph can
  // give it back.
  Release(MovieRenderer);
  Graph.rendererInGraph = OutOfSight.rendererInGraph = false;
  if (Graph.builder) ReleaseMovieGraph();
  ReleaseGraph(OutOfSight);
  Release(MovieClock);
  MovieLoaded = MoviePlaying = 0;
  OwnerWindow = nullptr;  // requests that come later reach no window and do nothing
  CoUninitialize();
}

LRESULT OnMovieCommand(HWND window, WPARAM wParam, LPARAM lParam) {
  if (!OwnerWindow) return 0;  // not set up, or shut down
  if (LOWORD(wParam) == 0 && lParam == MovieOutOfSightNotice) {
    EndOutOfSightAtItsEnd();
    return 0;
  }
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
                              reinterpret_cast<void **>(&Graph.builder))) ||
      !Graph.builder) {
    Graph.builder = nullptr;
    return -1;
  }
  Graph.builder->QueryInterface(IID_IMediaControl, reinterpret_cast<void **>(&Graph.control));
  Graph.builder->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void **>(&Graph.events));
  Graph.builder->QueryInterface(IID_IVideoWindow, reinterpret_cast<void **>(&Graph.window));
  return 0;
}

void ReleaseMovieGraph() { ReleaseGraph(Graph); }

namespace {

void ReleaseGraph(MovieGraph &graph) {
  if (graph.window) {
    graph.window->put_Visible(OAFALSE);
    graph.window->put_Owner(0);
    // The kept renderer outlives the graph: its window must not hand input on.
    if (graph.rendererInGraph) graph.window->put_MessageDrain(0);
  }
  if (graph.events) graph.events->SetNotifyWindow(0, 0, 0);
  // A renderer the graph will not give back is not used again; one that never was in
  // it, or was taken out already, is kept as it is.
  if (graph.rendererInGraph && FAILED(graph.builder->RemoveFilter(MovieRenderer))) Release(MovieRenderer);
  graph.rendererInGraph = false;
  Release(graph.control);
  Release(graph.events);
  Release(graph.window);
  Release(graph.builder);
}

}  // namespace

namespace {

// Gives the graph, with all its filters in place, the player's own clock.
void UsePlayerClock() {
  if (!MovieClock && FAILED(CoCreateInstance(CLSID_SystemClock, nullptr, CLSCTX_INPROC_SERVER, IID_IReferenceClock,
                                             reinterpret_cast<void **>(&MovieClock))))
    MovieClock = nullptr;
  IMediaFilter *filter = nullptr;
  if (MovieClock && SUCCEEDED(Graph.builder->QueryInterface(IID_IMediaFilter, reinterpret_cast<void **>(&filter)))) {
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
  Graph.rendererInGraph = MovieRenderer && SUCCEEDED(Graph.builder->AddFilter(MovieRenderer, L"Video Renderer"));
}

// A file without a picture leaves the kept renderer unconnected; taken out, it shows no
// empty window over the game.
void DropIdleRenderer() {
  if (!Graph.rendererInGraph) return;
  IEnumPins *pins = nullptr;
  IPin *input = nullptr, *peer = nullptr;
  if (SUCCEEDED(MovieRenderer->EnumPins(&pins)) && pins) {
    if (pins->Next(1, &input, nullptr) != S_OK) input = nullptr;
    pins->Release();
  }
  if (input && SUCCEEDED(input->ConnectedTo(&peer)) && peer) {
    peer->Release();
  } else if (SUCCEEDED(Graph.builder->RemoveFilter(MovieRenderer))) {
    Graph.rendererInGraph = false;
  }
  if (input) input->Release();
}

// Whether one of the graph's filters plays sound.
bool GraphHasSound(IGraphBuilder *builder) {
  IEnumFilters *filters = nullptr;
  if (FAILED(builder->EnumFilters(&filters)) || !filters) return false;
  bool sound = false;
  IBaseFilter *filter = nullptr;
  while (!sound && filters->Next(1, &filter, nullptr) == S_OK) {
    IBasicAudio *audio = nullptr;
    sound = SUCCEEDED(filter->QueryInterface(IID_IBasicAudio, reinterpret_cast<void **>(&audio))) && audio;
    if (audio) audio->Release();
    filter->Release();
  }
  filters->Release();
  return sound;
}

}  // namespace

int StartMovie(const char *file, HWND window) {
  if (MovieLoaded) StopMovie();
  // The kept renderer can stand in one graph only: a movie still out of sight stops now,
  // once it has reached its end if that comes within a second (Wine 8 keeps the pipeline
  // of one stopped on its way: a movie skipped and the next one started at once).
  if (OutOfSight.events) {
    long code = 0;
    OutOfSight.events->WaitForCompletion(OutOfSightWaitMs, &code);
  }
  StopOutOfSight();
  if (!Graph.builder) {
    MoviePlaying = MovieLoaded = 0;
    if (CreateMovieGraph() != 0) return -1;
  }
  // The name comes from the engine: code page 932, whatever the system's code page.
  wchar_t wide[MovieFileSize];
  if (!MultiByteToWideChar(932, 0, file, -1, wide, MovieFileSize)) wide[0] = L'\0';
  const MovieFileKind kind = wide[0] ? KindOfMovieFile(wide) : NoDiskFile;
  if (kind != NoDiskFile && MovieWorkarounds.keptRenderer) AddPlayerRenderer();
  // Only a whole playback chain will do: partial success codes count as failure.
  if (kind == NoDiskFile || Graph.builder->RenderFile(wide, nullptr) != S_OK) {
    ReleaseMovieGraph();
    MoviePlaying = MovieLoaded = 0;
    return -1;
  }
  MovieIsSilentAvi = kind == AviFile && !GraphHasSound(Graph.builder);
  DropIdleRenderer();
  if (MovieWorkarounds.keptClock) UsePlayerClock();
  RECT client;
  GetClientRect(window, &client);
  if (MovieRect.width <= 0 || MovieRect.height <= 0) MovieRect = {0, 0, client.right, client.bottom};
  ARU_ChangeDisplayStatus(MovieStarts);
  if (Graph.window) {
    Graph.window->put_Owner(reinterpret_cast<OAHWND>(OwnerWindow));
    Graph.window->put_Visible(OATRUE);
    Graph.window->put_WindowStyle(VideoWindowStyle);
    Graph.window->SetWindowPosition(client.left + MovieRect.x, client.top + MovieRect.y, MovieRect.width,
                                    MovieRect.height);
    Graph.window->put_MessageDrain(reinterpret_cast<OAHWND>(DrainWindow));
  }
  if (Graph.events) Graph.events->SetNotifyWindow(reinterpret_cast<OAHWND>(OwnerWindow), WM_COMMAND, MovieEventNotice);
  if (Graph.control) Graph.control->Run();
  MoviePlaying = MovieLoaded = 1;
  return 0;
}

namespace {

// Moves a silent AVI movie not yet heard to end to its end, out of sight, and lets it get
// there, so that nothing is left in flight when it is stopped: Wine 8 keeps a GStreamer
// pipeline (two sockets and its memory) of a graph stopped on the way, and of some
// stopped right after the seek. The end came about 0.1 s after the seek in every
// measurement; the wait is bounded so a graph that does not get there costs the stop no
// more than that, and is stopped where it is. Not for a movie with sound, whose stop then
// hangs, nor an MPEG program stream, whose seek hangs.
void FinishBeforeStop() {
  if (Graph.window) Graph.window->put_Visible(OAFALSE);
  IMediaSeeking *seeking = nullptr;
  if (!Graph.builder || FAILED(Graph.builder->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void **>(&seeking))) ||
      !seeking)
    return;
  LONGLONG end = 0;
  const bool moved = SUCCEEDED(seeking->GetDuration(&end)) &&
                     SUCCEEDED(seeking->SetPositions(&end, AM_SEEKING_AbsolutePositioning, nullptr,
                                                     AM_SEEKING_NoPositioning));
  seeking->Release();
  long code = 0;
  if (moved && Graph.events) Graph.events->WaitForCompletion(EndWaitMs, &code);
}

// The movie the script stopped goes on hidden and muted, its events to the window as
// the out-of-sight notice; the player is then idle.
void PutOutOfSight() {
  StopOutOfSight();
  if (Graph.window) Graph.window->put_Visible(OAFALSE);
  IBasicAudio *audio = nullptr;
  if (SUCCEEDED(Graph.builder->QueryInterface(IID_IBasicAudio, reinterpret_cast<void **>(&audio))) && audio) {
    audio->put_Volume(-10000);
    audio->Release();
  }
  if (Graph.events)
    Graph.events->SetNotifyWindow(reinterpret_cast<OAHWND>(OwnerWindow), WM_COMMAND, MovieOutOfSightNotice);
  OutOfSight = Graph;
  Graph = MovieGraph();
  // One that reached its end before the stop, not yet polled, has told it already: it
  // sends no notice more.
  EndOutOfSightAtItsEnd();
}

}  // namespace

void StopMovie() {
  // The engine hears of the stop at once, before anything is done out of sight.
  const bool outOfSight = MovieWorkarounds.finishOutOfSight && MoviePlaying && !MovieIsSilentAvi;
  const bool finish = MovieWorkarounds.seekBeforeStop && MoviePlaying && MovieIsSilentAvi;
  if (outOfSight || finish) ARU_ChangeDisplayStatus(MovieStopped);
  if (outOfSight) {
    PutOutOfSight();
  } else {
    if (finish) FinishBeforeStop();
    if (Graph.control) Graph.control->Stop();
    if (!finish) ARU_ChangeDisplayStatus(MovieStopped);
    ReleaseMovieGraph();
  }
  MovieLoaded = 0;
}

void StopOutOfSight() {
  if (!OutOfSight.builder) return;
  if (OutOfSight.control) OutOfSight.control->Stop();
  ReleaseGraph(OutOfSight);
}

namespace {

// A graph's event after which it plays no more: its end, or a stop of its own on an
// error (a movie that polled as playing after one would keep its script waiting).
bool EndsTheMovie(long code) {
  return code == EC_COMPLETE || code == EC_ERRORABORT || code == EC_USERABORT || code == EC_STREAM_ERROR_STOPPED;
}

}  // namespace

void EndOutOfSightAtItsEnd() {
  if (!OutOfSight.events) return;
  long code;
  LONG_PTR first, second;
  bool ended = false;
  while (OutOfSight.events->GetEvent(&code, &first, &second, 0) == S_OK) {
    ended = ended || EndsTheMovie(code);
    OutOfSight.events->FreeEventParams(code, first, second);
  }
  if (ended) StopOutOfSight();
}

int PollMovieEvents() {
  if (!Graph.events) return 0;
  long code;
  LONG_PTR first, second;
  while (Graph.events->GetEvent(&code, &first, &second, 0) == S_OK) {
    if (EndsTheMovie(code)) MoviePlaying = 0;
    Graph.events->FreeEventParams(code, first, second);
  }
  return MoviePlaying;
}

bool MovieOutOfSight() { return OutOfSight.builder != nullptr; }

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
