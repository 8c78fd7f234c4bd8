#include "movie/movie_accommodations.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>

TEST(MovieAccommodations, ChosenForEachWine) {
  struct Case {
    const char *version;
    const char *chosen;
  } cases[] = {
      {nullptr, "none"},  // Windows: the graph as RenderFile builds it
      {"8.0", "kept renderer, kept clock, seek before stop, finish out of sight"},
      {"8.0.2", "kept renderer, kept clock, seek before stop, finish out of sight"},
      {"9.22", "kept renderer, kept clock, seek before stop, finish out of sight"},
      {"10.0", "kept renderer, kept clock"},
      {"10.0-rc1", "kept renderer, kept clock"},
      {"11.3", "kept renderer, kept clock"},
      {"", "kept renderer, kept clock, seek before stop, finish out of sight"},  // unreadable: the safe side
  };
  for (const Case &c : cases)
    EXPECT_STREQ(DescribeMovieAccommodations(AccommodationsFor(c.version)), c.chosen) << (c.version ? c.version : "Windows");
}

// These tests run under Wine: the version is found, and the switch of the tests takes
// the Windows path. The line printed says what is in force here.
TEST(MovieAccommodations, InForceHere) {
  const char *version = RunningWineVersion();
  ASSERT_NE(version, nullptr) << "not under Wine";
  char saved[32] = "";
  DWORD had = GetEnvironmentVariableA("KIRELO_MOVIES", saved, sizeof saved);
  SetEnvironmentVariableA("KIRELO_MOVIES", nullptr);
  MovieAccommodations here = ChooseMovieAccommodations();
  MovieAccommodations expected = AccommodationsFor(version);
  EXPECT_STREQ(DescribeMovieAccommodations(here), DescribeMovieAccommodations(expected));
  printf("movie accommodations under wine-%s: %s\n", version, DescribeMovieAccommodations(here));
  // The lanes of the suite: Debian 12's Wine 8 and Debian 13's Wine 10.
  char lane[8] = "";
  GetEnvironmentVariableA("KIRELO_WINE", lane, sizeof lane);
  if (lstrcmpA(lane, "10") == 0) {
    EXPECT_STREQ(DescribeMovieAccommodations(here), "kept renderer, kept clock");
  } else if (lstrcmpA(lane, "8") == 0) {
    EXPECT_STREQ(DescribeMovieAccommodations(here), "kept renderer, kept clock, seek before stop, finish out of sight");
  }
  // The switch names them, for tests and measurements: "windows" for none of them.
  const struct {
    const char *value, *chosen;
  } named[] = {{"windows", "none"},
               {"kept clock", "kept clock"},
               {"finish out of sight,kept renderer", "kept renderer, finish out of sight"},
               {"kept renderer, seek before stop", "kept renderer, seek before stop"},
               {"kept clocks", "none"}};
  for (const auto &n : named) {
    SetEnvironmentVariableA("KIRELO_MOVIES", n.value);
    EXPECT_STREQ(DescribeMovieAccommodations(ChooseMovieAccommodations()), n.chosen) << n.value;
  }
  SetEnvironmentVariableA("KIRELO_MOVIES", had && had < sizeof saved ? saved : nullptr);
}

TEST(MovieAccommodations, Described) {
  MovieAccommodations a;
  EXPECT_STREQ(DescribeMovieAccommodations(a), "none");
  a.keptClock = true;
  EXPECT_STREQ(DescribeMovieAccommodations(a), "kept clock");
  a.keptRenderer = a.seekBeforeStop = a.finishOutOfSight = true;
  EXPECT_STREQ(DescribeMovieAccommodations(a), "kept renderer, kept clock, seek before stop, finish out of sight");
}
