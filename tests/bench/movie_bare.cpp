// The movie baseline: a bare DirectShow program that plays FILE COUNT times, each in a
// new graph: RenderFile and Run, timed from before the graph is made to Run's return (as
// the host's play request is), then played to its end, stopped and released. Prints the
// milliseconds of each start, one a line.
#include <windows.h>
#include <dshow.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
  if (argc < 3) return 2;
  wchar_t file[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, argv[1], -1, file, MAX_PATH);
  const int count = atoi(argv[2]);
  CoInitialize(nullptr);
  LARGE_INTEGER frequency, start, running;
  QueryPerformanceFrequency(&frequency);
  for (int i = 0; i < count; ++i) {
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
    printf("%.2f\n", double(running.QuadPart - start.QuadPart) * 1000.0 / double(frequency.QuadPart));
    fflush(stdout);
    long code = 0;
    events->WaitForCompletion(10000, &code);
    control->Stop();
    events->Release();
    control->Release();
    graph->Release();
  }
  CoUninitialize();
  return 0;
}
