// The request string of the play host function (no Windows header):
// "XXXX?YYYY?WWWW?HHHH?name", four numbers of four digits at offsets 0, 5, 10 and 15,
// the movie file name from offset 20.
#pragma once
#include <cstdint>

enum { MovieFileSize = 260, MovieRequestNameOffset = 20 };

// Placement of the video in client coordinates; width or height 0 or less: the whole
// client area.
struct MovieArea {
  int32_t x, y, width, height;
};

// Reads the placement and the name. Each number is 1000 d0 + 100 d1 + 10 d2 + d3 with
// di the character's code as a signed byte less '0'; nothing is validated. False (and
// nothing changed) when the text ends before the name begins or the name does not fit
// file with its terminator: no movie can be started from such a request.
bool ParseMovieRequest(const char *text, MovieArea &area, char file[MovieFileSize]);
