// What the movie player does differently under Wine, whose DirectShow has faults that
// Windows has not. On Windows the graph is built as RenderFile builds it; under a Wine
// that needs them, the player keeps one classic video renderer and one system reference
// clock for its whole life, and lets a movie stopped before its end get to its end first
// (movie_accommodations.cpp says which Wine needs which, and why).
#pragma once

struct MovieAccommodations {
  bool keptRenderer = false;
  bool keptClock = false;
  bool seekBeforeStop = false;
};

// The accommodations a Wine of this version needs: none for null (Windows).
MovieAccommodations AccommodationsFor(const char *wineVersion);

// The version of the Wine this process runs under ("8.0", "10.0"), or null on Windows.
const char *RunningWineVersion();

// The accommodations for this process: those of the running Wine, or none when the
// environment variable KIRELO_MOVIES is "windows" (a switch for the tests, to play the
// Windows path under Wine).
MovieAccommodations ChooseMovieAccommodations();

// "kept renderer, kept clock, seek before stop", or "none", for the tests to print.
const char *DescribeMovieAccommodations(const MovieAccommodations &accommodations);
