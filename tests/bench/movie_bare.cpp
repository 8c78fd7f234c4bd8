// The movie baseline: a bare DirectShow program that plays FILE COUNT times, each in a
// new graph.
//   movie_bare FILE COUNT        RenderFile and Run, timed from before the graph is made
//                                to Run's return (as the host's play request is), then
//                                played to its end, stopped and released. Prints the
//                                milliseconds of each start, one a line.
//   movie_bare FILE COUNT skip   each movie stopped as players skip, in turn: played to
//                                its end and then stopped, stopped at once, stopped 80 ms
//                                in. After a tenth of the movies (the libraries' first use)
//                                and after the last it prints its resident memory, as
//                                "rss KB", which Wine's Z: drive reads from /proc: what
//                                Wine keeps of each movie, beside the game's own figure.
//                                Under Wine 10 with a sound server a bare stop on the way
//                                may never return (it waits in the sound renderer's
//                                cleanup), which the game's order of calls avoids.
//   movie_bare FILE COUNT end    the same figures, each movie played to its end.
#include <windows.h>
#include <dshow.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long ResidentKb() {
  FILE *status = fopen("Z:\\proc\\self\\status", "r");
  if (!status) return -1;
  char line[256];
  long kb = -1;
  while (fgets(line, sizeof line, status))
    if (strncmp(line, "VmRSS:", 6) == 0) kb = strtol(line + 6, nullptr, 10);
  fclose(status);
  return kb;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) return 2;
  wchar_t file[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, argv[1], -1, file, MAX_PATH);
  const int count = atoi(argv[2]);
  const bool skip = argc > 3 && strcmp(argv[3], "skip") == 0;
  const bool measured = skip || (argc > 3 && strcmp(argv[3], "end") == 0);
  CoInitialize(nullptr);
  LARGE_INTEGER frequency, start, running;
  QueryPerformanceFrequency(&frequency);
  for (int i = 0; i < count; ++i) {
    if (measured && i == count / 10) printf("rss %ld\n", ResidentKb());
    QueryPerformanceCounter(&start);
    IGraphBuilder *graph = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void **>(&graph))))
      return 1;
    IMediaControl *control = nullptr;
    IMediaEvent *events = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void **>(&control));
    graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void **>(&events));
    if (graph->RenderFile(file, nullptr) != S_OK) return 1;
    control->Run();
    QueryPerformanceCounter(&running);
    long code = 0;
    if (!measured) {
      printf("%.2f\n", double(running.QuadPart - start.QuadPart) * 1000.0 / double(frequency.QuadPart));
      events->WaitForCompletion(10000, &code);
    } else if (!skip || i % 3 == 0) {
      events->WaitForCompletion(10000, &code);
    } else if (i % 3 == 2) {
      Sleep(80);
    }
    fflush(stdout);
    control->Stop();
    events->Release();
    control->Release();
    graph->Release();
  }
  if (measured) printf("rss %ld\n", ResidentKb());
  CoUninitialize();
  return 0;
}
