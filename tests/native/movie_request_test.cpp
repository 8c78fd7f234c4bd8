/*
 * Runs table cases through ParseMovieRequest, starting each from a known area and file buffer. A
 * failed parse must leave area {7, 7, 7, 7} and "old" in place. A successful one must zero-fill
 * the name up to MovieFileSize and write nothing past it. A null request must return false.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "movie/movie_request.h"

TEST(MovieRequest, PlacementAndName) {
  const struct {
    std::string request;
    bool ok;
    MovieArea area;
    std::string file;
  } cases[] = {
      {"0100,0050,0320,0240,clip.avi", true, {100, 50, 320, 240}, "clip.avi"},
      {"0000 0000 0000 0000 movie\\動画.avi", true, {0, 0, 0, 0}, "movie\\動画.avi"},
      {"9999x0001x0000x0480x", true, {9999, 1, 0, 480}, ""},  // nothing after the header
      // Not validated: characters below '0' count negative, others above 9.
      {"-001,00A0,0 00,0000,a", true, {-3 * 1000 + 1, 17 * 10, -16 * 100, 0}, "a"},
      {"0100,0050,0320,0240", false, {7, 7, 7, 7}, "old"},  // shorter than the header
      {"", false, {7, 7, 7, 7}, "old"},
      {"0000,0000,0000,0000," + std::string(259, 'n'), true, {0, 0, 0, 0}, std::string(259, 'n')},
      {"0000,0000,0000,0000," + std::string(260, 'n'), false, {7, 7, 7, 7}, "old"},  // no room for the NUL
  };
  for (const auto &c : cases) {
    MovieArea area = {7, 7, 7, 7};
    // Eight spare bytes past MovieFileSize are filled with '#', so any write past the buffer shows
    // up at file[MovieFileSize].
    char file[MovieFileSize + 8];
    memset(file, '#', sizeof file);
    strcpy(file, "old");
    // Each message carries the request's length to tell the failing case apart.
    EXPECT_EQ(ParseMovieRequest(c.request.c_str(), area, file), c.ok) << c.request.size();
    EXPECT_EQ((std::vector<int32_t>{area.x, area.y, area.width, area.height}),
              (std::vector<int32_t>{c.area.x, c.area.y, c.area.width, c.area.height}))
        << c.request.size();
    EXPECT_EQ(std::string(file), c.file) << c.request.size();
    if (c.ok) {
      // Checks every byte after the name up to MovieFileSize, not just the terminator.
      for (size_t i = c.file.size(); i < MovieFileSize; ++i) EXPECT_EQ(file[i], 0) << "zero filled at " << i;
      EXPECT_EQ(file[MovieFileSize], '#') << "nothing written past the buffer";
    }
  }
  MovieArea area = {};
  char file[MovieFileSize];
  EXPECT_FALSE(ParseMovieRequest(nullptr, area, file));
}
