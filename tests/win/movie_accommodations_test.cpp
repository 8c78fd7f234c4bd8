#include "movie/movie_accommodations.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>

TEST(MovieAccommodations, ChosenForEachWine) {
  struct Case {
    const char *version;
    bool renderer, clock, seek;
  } cases[] = {
      {nullptr, false, false, false},  // Windows: the graph as RenderFile builds it
      {"8.0", true, true, true},       {"8.0.2", true, true, true},    {"9.22", true, true, true},
      {"10.0", true, false, false},    {"10.0-rc1", true, false, false}, {"11.3", true, false, false},
      {"", true, true, true},  // unreadable: the safe side
  };
  for (const Case &c : cases) {
    MovieAccommodations a = AccommodationsFor(c.version);
    const char *name = c.version ? c.version : "Windows";
    EXPECT_EQ(a.keptRenderer, c.renderer) << name;
    EXPECT_EQ(a.keptClock, c.clock) << name;
    EXPECT_EQ(a.seekBeforeStop, c.seek) << name;
  }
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
  EXPECT_EQ(here.keptRenderer, expected.keptRenderer);
  EXPECT_EQ(here.keptClock, expected.keptClock);
  EXPECT_EQ(here.seekBeforeStop, expected.seekBeforeStop);
  printf("movie accommodations under wine-%s: %s\n", version, DescribeMovieAccommodations(here));
  // The lanes of the suite: Debian 12's Wine 8 and Debian 13's Wine 10.
  char lane[8] = "";
  GetEnvironmentVariableA("KIRELO_WINE", lane, sizeof lane);
  if (lstrcmpA(lane, "10") == 0) {
    EXPECT_STREQ(DescribeMovieAccommodations(here), "kept renderer");
  } else if (lstrcmpA(lane, "8") == 0) {
    EXPECT_STREQ(DescribeMovieAccommodations(here), "kept renderer, kept clock, seek before stop");
  }
  for (const char *value : {"windows", "WINDOWS"}) {
    SetEnvironmentVariableA("KIRELO_MOVIES", value);
    MovieAccommodations none = ChooseMovieAccommodations();
    EXPECT_FALSE(none.keptRenderer || none.keptClock || none.seekBeforeStop) << value;
  }
  SetEnvironmentVariableA("KIRELO_MOVIES", "window");  // anything else changes nothing
  EXPECT_TRUE(ChooseMovieAccommodations().keptRenderer);
  SetEnvironmentVariableA("KIRELO_MOVIES", had && had < sizeof saved ? saved : nullptr);
}

TEST(MovieAccommodations, Described) {
  MovieAccommodations a;
  EXPECT_STREQ(DescribeMovieAccommodations(a), "none");
  a.keptClock = true;
  EXPECT_STREQ(DescribeMovieAccommodations(a), "kept clock");
  a.keptRenderer = a.seekBeforeStop = true;
  EXPECT_STREQ(DescribeMovieAccommodations(a), "kept renderer, kept clock, seek before stop");
}
