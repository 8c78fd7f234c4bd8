#include "movie/movie_accommodations.h"

#include <windows.h>

#include <cstdlib>


// Measured with 240 movies stopped at once or a few milliseconds after their start, an
// MPEG-1 movie stopped half a second in, eight times a run, and the soak's rounds:
// - the renderer: Wine 8's leaves about 400 KB of heap at each destruction; under Wine
//   10 the one RenderFile picks crashes the program on an MPEG-1 movie, the classic one
//   does not. Every Wine keeps one.
// - the clock: Wine 8 hangs in the release of a graph's own clock stopped at once (in
//   2 runs of 3); Wine 10 did not (in 4 of 4).
// - the seek: Wine 8 keeps a GStreamer pipeline (two sockets and its memory) of each
//   AVI movie stopped before its end, of every one on the Windows path; moved to its end
//   first, of some still when the machine is busy (135 sockets in 240 skips); moved
//   there and let reach it, of none (an MPEG program stream hangs in that seek, and is
//   stopped where it is, keeping its pipeline); Wine 10 keeps none either way.
// Wine 9 was not measured and takes what Wine 8 needs.
MovieAccommodations AccommodationsFor(const char *wineVersion) {
  MovieAccommodations accommodations;
  if (!wineVersion) return accommodations;
  const bool beforeTen = atoi(wineVersion) < 10;
  accommodations.keptRenderer = true;
  accommodations.keptClock = beforeTen;
  accommodations.seekBeforeStop = beforeTen;
  return accommodations;
}

const char *RunningWineVersion() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  using VersionFunction = const char *(__cdecl *)();
  auto version = ntdll ? reinterpret_cast<VersionFunction>(
                             reinterpret_cast<void *>(GetProcAddress(ntdll, "wine_get_version")))
                       : nullptr;
  return version ? version() : nullptr;
}

MovieAccommodations ChooseMovieAccommodations() {
  char path[16];
  DWORD length = GetEnvironmentVariableA("KIRELO_MOVIES", path, sizeof path);
  if (length > 0 && length < sizeof path && lstrcmpiA(path, "windows") == 0) return MovieAccommodations();
  return AccommodationsFor(RunningWineVersion());
}

const char *DescribeMovieAccommodations(const MovieAccommodations &a) {
  static char text[80];
  text[0] = '\0';
  const struct {
    bool on;
    const char *name;
  } parts[] = {{a.keptRenderer, "kept renderer"}, {a.keptClock, "kept clock"}, {a.seekBeforeStop, "seek before stop"}};
  for (const auto &part : parts) {
    if (!part.on) continue;
    if (text[0]) lstrcatA(text, ", ");
    lstrcatA(text, part.name);
  }
  return text[0] ? text : "none";
}
