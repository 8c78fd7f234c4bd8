#include "movie/movie.h"

#include "engine/aru_link.h"
#include "engine/values.h"

namespace {

// No movie can play yet: requests are accepted and dropped, nothing is ever playing.
HLOCAL ARU_CALL HostPlayMovie(HLOCAL argument) {
  FreeValue(argument);
  return nullptr;
}

HLOCAL ARU_CALL HostStopMovie(HLOCAL argument) {
  FreeValue(argument);
  return nullptr;
}

HLOCAL ARU_CALL HostMoviePlaying(HLOCAL argument) {
  FreeValue(argument);
  return MakeIntValue(0);
}

}  // namespace

void MovieSetup(HWND, HINSTANCE, HWND, int playIndex, int stopIndex, int playingIndex) {
  ARU_RegisterFunction(HostPlayMovie, playIndex);
  ARU_RegisterFunction(HostStopMovie, stopIndex);
  ARU_RegisterFunction(HostMoviePlaying, playingIndex);
}

void MovieRelease() {}

void MovieDispatch(HWND, UINT, WPARAM, LPARAM) {}
