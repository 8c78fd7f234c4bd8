/*
 * Parses a play request: four four-digit numbers give the placement, and the rest is copied as the
 * name.
 */
#include "movie/movie_request.h"

#include <cstring>

namespace {

int32_t FourDigits(const char *p) {
  int32_t n = 0;
  // Digits go unchecked: "0-12" gives 0*1000 - 3*100 + 1*10 + 2 = -288.
  for (int i = 0; i < 4; ++i) n = n * 10 + (int32_t(static_cast<signed char>(p[i])) - '0');
  return n;
}

}  // namespace

bool ParseMovieRequest(const char *text, MovieArea &area, char file[MovieFileSize]) {
  if (!text) return false;
  size_t n = strnlen(text, MovieRequestNameOffset + MovieFileSize);
  if (n < MovieRequestNameOffset || n - MovieRequestNameOffset >= MovieFileSize) return false;
  area = {FourDigits(text), FourDigits(text + 5), FourDigits(text + 10), FourDigits(text + 15)};
  memset(file, 0, MovieFileSize);
  memcpy(file, text + MovieRequestNameOffset, n - MovieRequestNameOffset);
  return true;
}
