// What the movie player does differently under Wine, whose DirectShow has faults that
// Windows has not. On Windows the graph is built as RenderFile builds it; under a Wine
// that needs them, the player keeps one classic video renderer and one system reference
// clock for its whole life, and lets a movie stopped before its end get to its end first
// (movie_accommodations.cpp says which Wine needs which, and why).
#pragma once

struct MovieAccommodations {
  bool keptRenderer = false;      // one classic video renderer for the player's life
  bool keptClock = false;         // one system reference clock for the player's life
  bool seekBeforeStop = false;    // a silent AVI movie stopped is moved to its end first
  bool finishOutOfSight = false;  // any other movie stopped goes on to its end unseen, unheard
};

// The accommodations a Wine of this version needs: none for null (Windows).
MovieAccommodations AccommodationsFor(const char *wineVersion);

// The version of the Wine this process runs under ("8.0", "10.0"), or null on Windows.
const char *RunningWineVersion();

// The accommodations for this process: those of the running Wine, unless the
// environment variable KIRELO_MOVIES names them (a switch for tests and measurements,
// read under Wine only):
// "windows" for none (the Windows path under Wine), or a list of the names
// DescribeMovieAccommodations gives, separated by commas.
MovieAccommodations ChooseMovieAccommodations();
MovieAccommodations AccommodationsNamed(const char *list);

// "kept renderer, kept clock, seek before stop, finish out of sight", or "none".
const char *DescribeMovieAccommodations(const MovieAccommodations &accommodations);
