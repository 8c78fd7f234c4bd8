// Movie playback through a DirectShow filter graph, in a child window over the client
// area, started, polled and stopped by three host functions. Everything that touches
// the graph runs on the main window's thread: the host functions carry play, stop and
// poll there as commands.
#pragma once
#include <windows.h>

#include "engine/aru_api.h"
#include "movie/movie_request.h"

enum {
  MoviePlayCommand = 59000,
  MovieStopCommand = 59001,
  MovieEventNotice = 59002,  // lParam of the graph's WM_COMMAND notification
  MoviePollCommand = 59003,  // the poll of host function 130, answered by the result
  MovieOutOfSightNotice = 59004,  // lParam of the notification of a movie gone out of sight
};

extern MovieArea MovieRect;
extern char MovieFile[MovieFileSize];
extern int MovieLoaded;   // from a successful start until the movie is stopped
extern int MoviePlaying;  // from a successful start until the graph reports completion
// What the player does differently under Wine, chosen when it is set up.
struct MovieAccommodations;
extern MovieAccommodations MovieWorkarounds;

// Keeps the windows, registers the three host functions under the given indices
// (through the load-time link to the engine) and initialises COM. Returns 0.
int InitMoviePlayer(HWND ownerWindow, HINSTANCE instance, HWND drainWindow, int playIndex, int stopIndex,
                    int pollIndex);
// At window destruction: releases a graph that is still held, without stopping it, the
// renderer and the clock kept across movies, and ends COM.
void ShutdownMoviePlayer();

// Commands 59000 play, 59001 stop and 59003 poll by the low 16 bits of wParam; the
// poll's answer is the result, everything else answers 0. The play command of host
// function 128 names its request in lParam; without one, MovieFile is played.
LRESULT OnMovieCommand(HWND window, WPARAM wParam, LPARAM lParam = 0);

int StartMovie(const char *file, HWND window);  // 0 when the movie runs, else -1
void StopMovie();
// The script is stopped (a restart): a movie it left loaded stops with it, the engine
// told, so the next script finds none. Window's thread.
void StopMovieWithScript();
int CreateMovieGraph();  // 0, or -1 when no graph could be made
void ReleaseMovieGraph();
// Under Wine, a movie the script stops (but a silent AVI one) goes on to its end hidden and muted
// (movie_accommodations.h): its events end it there; a new movie ends it at once.
void EndOutOfSightAtItsEnd();
void StopOutOfSight();
bool MovieOutOfSight();  // for the tests
int PollMovieEvents();  // drains the events; MoviePlaying

// The video renderer kept across movies (null before the first picture is shown), for
// tests to see that it is the same from movie to movie.
struct IBaseFilter;
IBaseFilter *KeptMovieRenderer();

// A request too short for its header, or whose name does not fit MovieFile or names no
// disk file (a pipe, a device), fails as a file that cannot be played: a movie loaded
// before is stopped, none starts.
HLOCAL ARU_CALL HostPlayMovie(HLOCAL argument);     // 128
HLOCAL ARU_CALL HostStopMovie(HLOCAL argument);     // 129
HLOCAL ARU_CALL HostMoviePlaying(HLOCAL argument);  // 130
