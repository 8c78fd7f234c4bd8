#include "movie/movie_accommodations.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>


// Measured (docs/movies-under-wine.md has the figures) with a silent AVI movie skipped at
// once and 1, 3 and 10 ms after its start 240 times a run, movies as games ship them
// (AVI with Cinepak pictures and PCM sound, MPEG-1 with Layer II sound) played, skipped
// and closed with and without a sound server, and the soak's rounds:
// - the renderer: Wine 8's leaves about 400 KB of heap at each destruction; under Wine
//   10 the one RenderFile picks crashes the program on an MPEG-1 movie, the classic one
//   does not. Every Wine keeps one.
// - the clock: Wine 8 and Wine 10 hang in the release of a graph's own clock stopped at
//   once (Wine 10 in the soak's rounds on a busy machine). Every Wine keeps one.
// - the seek: Wine 8 keeps a GStreamer pipeline (two sockets and its memory) of each
//   movie stopped before its end; a silent AVI movie moved to its end first and let
//   reach it leaves none, but the stop of a movie with sound hangs after that seek, and
//   an MPEG program stream hangs in it. Wine 10 keeps none either way.
// - the out-of-sight finish: any other movie (with sound, or an MPEG stream) that Wine 8
//   is let play to its end, hidden and muted, leaves no pipeline either.
// Wine 9 was not measured and takes what Wine 8 needs.
MovieAccommodations AccommodationsFor(const char *wineVersion) {
  MovieAccommodations accommodations;
  if (!wineVersion) return accommodations;
  const bool beforeTen = atoi(wineVersion) < 10;
  accommodations.keptRenderer = true;
  accommodations.keptClock = true;
  accommodations.seekBeforeStop = beforeTen;
  accommodations.finishOutOfSight = beforeTen;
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

namespace {

struct Part {
  bool MovieAccommodations::*on;
  const char *name;
};
const Part Parts[] = {{&MovieAccommodations::keptRenderer, "kept renderer"},
                      {&MovieAccommodations::keptClock, "kept clock"},
                      {&MovieAccommodations::seekBeforeStop, "seek before stop"},
                      {&MovieAccommodations::finishOutOfSight, "finish out of sight"}};

}  // namespace

MovieAccommodations AccommodationsNamed(const char *list) {
  MovieAccommodations named;
  for (const Part &part : Parts) {
    const char *at = strstr(list, part.name);
    const size_t n = strlen(part.name);
    named.*part.on = at && (at == list || at[-1] == ',' || at[-1] == ' ') && (at[n] == ',' || at[n] == '\0');
  }
  return named;
}

MovieAccommodations ChooseMovieAccommodations() {
  // The switch is read under Wine only: on Windows nothing of Wine's is ever put in force.
  const char *wine = RunningWineVersion();
  char list[128];
  DWORD length = wine ? GetEnvironmentVariableA("KIRELO_MOVIES", list, sizeof list) : 0;
  if (length > 0 && length < sizeof list) return AccommodationsNamed(list);  // "windows": none of them
  return AccommodationsFor(wine);
}

const char *DescribeMovieAccommodations(const MovieAccommodations &a) {
  static char text[128];
  text[0] = '\0';
  for (const Part &part : Parts) {
    if (!(a.*part.on)) continue;
    if (text[0]) lstrcatA(text, ", ");
    lstrcatA(text, part.name);
  }
  return text[0] ? text : "none";
}
