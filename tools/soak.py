#!/usr/bin/env python3
"""Long play without a player: the program and the stand-in engine go through ROUNDS
rounds of a save from the menu, an autosave, a movie with a sound track started and
stopped, the name
dialog opened and closed, a load from the menu and a return to the title, with full
screen entered and left every tenth round (in Wine's virtual desktop). Each round's two
saves hold its number (variable 4354), and its load must bring that number back.
Measured from outside, since Wine's own handle and GDI counters read 0: the program's
resident memory (/proc) after round 100 (half-way in a run of 200 rounds or fewer) and
at the end of each phase, its open descriptors then, the save files the program or the
Wine server still holds open at the end, and afterwards every save file decoded.

Wine keeps a little of every movie for good (its own filter objects and its GStreamer
side, a few kilobytes a movie), which no program can give back; so the rounds with
movies are only measured. With --alone N the program then plays N movies alone, each
judged against a fixed ceiling, and with --quiet-rounds N it then plays N rounds with
everything but the movie, whose growth is the host's own and is judged on its own.

    tools/soak.py BIN_DIR WORK_DIR [--rounds N] [--alone N] [--quiet-rounds N] [--judge-memory]

Fails when anything is left open or damaged, when a save is missing from the files,
when the program holds more descriptors at the end than after round 100 (beyond a small
margin), and with --judge-memory when a movie alone costs more than a fixed ceiling or
the rounds without movies grew the memory by more than a fixed amount a round.
"""
import argparse
import os
import shutil
import struct
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import harness  # noqa: E402
import savefmt  # noqa: E402

import avi  # noqa: E402

DIALOG = "「Kirelo Nasuhe」名前入力"
# What a round without a movie may grow the program by: 1000 such rounds grew it by
# 0.04 MB, so a host leak of half a kilobyte a round fails.
QUIET_ROUND_CEILING_KB = 0.5
# Descriptors Wine's threads open and close on their own may differ by a few between
# two readings; one a round left open grows by the number of rounds.
DESCRIPTOR_MARGIN = 8
# Descriptors of files are judged: a file handle the program leaks is one. Wine's own
# sockets and pipes are printed only: they are the pipes of Wine's threads, and the two
# sockets of each GStreamer pipeline Wine 8 keeps of a movie skipped on the way (the
# player lets an AVI movie reach its end first, which leaves none).
# What a movie played alone may cost, per Wine. Each Wine keeps part of every movie for
# good: a bare DirectShow program (tests/bench/movie_bare.cpp, a new graph a movie, each
# played to its end, with the sound server) kept 18.9 kB of each under Wine 8 and 17.7 kB
# under Wine 10. The game, which keeps its renderer and clock, kept 4.7 to 5.2 kB under
# Wine 8 and 9.9 kB under Wine 10 (whose skips stop the graph on its way); the host's own
# share is judged finely by the movie heap test (2 kB a request at most).
MOVIE_COST_CEILING_KB = {"8": 6.0, "10": 12.0}


def movie_cost_ceiling(wine=None):
    """The ceiling of the lane's Wine (KIRELO_WINE, 8 when unset)."""
    return MOVIE_COST_CEILING_KB[wine or os.environ.get("KIRELO_WINE") or "8"]
MANUAL_SLOT = 3

# The movie, a fifth of a second long, is skipped as players do, in turn: played to its
# end and then stopped, stopped at once, stopped in the middle; the movies played alone
# at the end go the same three ways, so that their cost is that of the rounds' movies.
# Variables 99-105 live in the system data, so they carry on across the restarts:
# 100 counts the rounds, 101 the movies played alone, 102 says which half of a round the
# script is in, 103 counts to the next full screen, 104 to the next way of skipping the
# movie, 105 is 1 in the rounds without movies at the end.
ENGINE = """call 0 none
call 1 none
ifvar 102 int 1 goto loaded
ifvar 99 int 1 goto play
setvar 99 int 1
setvar 100 int 0
setvar 103 int 0
setvar 104 int 0
setvar 4352 int 3
setvar 4353 int 4
label play
setvar 4354 var 100
send 40203
call 10 int -1 expect int 0
ifvar 105 int 1 goto nomovie
call 128 str "0000,0000,0000,0000,clip.avi"
addvar 104 1
ifvar 104 int 1 goto skipped
ifvar 104 int 2 goto middle
setvar 104 int 0
call 130 none expect int 1
wait host 130 none is int 0 10000
goto skipped
label middle
sleep 80
label skipped
call 129 none
label nomovie
setvar 4352 int 0
post 40700 300
answer "{dialog}" 50200 30000
addvar 103 1
ifatleast 103 10 goto screen
goto load
label screen
setvar 103 int 0
send 40031
send 40031
label load
setvar 102 int 1
post 40103
wait var 102 int 0 60000
label loaded
checkvar 4352 int 3
checkvar 4354 var 100
setvar 102 int 0
addvar 100 1
ifvar 100 int {first} goto first
goto next
label first
log round {first}
wait file "measured-first" 300000
label next
ifvar 105 int 1 goto quietnext
ifatleast 100 {rounds} goto done
post 40300 1
wait var 102 int 1 60000
label done
log rounds done
wait file "measured-end" 300000
setvar 101 int 0
label alone
ifatleast 101 {alone} goto alonedone
call 128 str "0000,0000,0000,0000,clip.avi"
addvar 104 1
ifvar 104 int 1 goto aloneskipped
ifvar 104 int 2 goto alonemiddle
setvar 104 int 0
call 130 none expect int 1
wait host 130 none is int 0 10000
goto aloneskipped
label alonemiddle
sleep 80
label aloneskipped
call 129 none
addvar 101 1
goto alone
label alonedone
log movies alone done
wait file "measured-alone" 300000
setvar 105 int 1
label quietnext
ifatleast 100 {total} goto quietdone
post 40300 1
wait var 102 int 1 60000
label quietdone
log quiet rounds done
wait file "measured-quiet" 300000
quit
"""


def wine_server_pid():
    """The Wine server of this prefix: it holds a descriptor for every open file."""
    prefix = ("WINEPREFIX=" + os.path.join(harness.wine_root(), "prefix")).encode()
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/comm", "rb") as f:
                if not f.read().startswith(b"wineserver"):
                    continue
            with open(f"/proc/{pid}/environ", "rb") as f:
                if prefix in f.read().split(b"\0"):
                    return int(pid)
        except OSError:
            continue
    return None


def resident_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def sample(pid):
    """Memory and descriptors once the program has settled: a movie's graph is taken
    down by threads of its own after the stop, so figures right after a round vary by
    tens of megabytes and a hundred descriptors. The program waits meanwhile; the
    figures are read until two readings a second apart agree (at most 30 seconds)."""
    def read():
        targets = harness.descriptors(pid)
        files = sum(1 for t in targets if t.startswith("/"))
        return {"rss": resident_kb(pid), "fds": files, "other": len(targets) - files}

    return harness.settled(read, lambda a, b: a["fds"] == b["fds"] and abs(a["rss"] - b["rss"]) <= 64)


def held_save_files(pids, save_folder):
    folder = os.path.realpath(save_folder) + os.sep
    held = []
    for pid in pids:
        # Wine 10's server runs in its root, and names a file with the root in front.
        held += [t for t in map(harness.unchrooted, harness.descriptors(pid)) if t.startswith(folder)]
    return held


def check_save_files(save_folder, rounds):
    """Every file of the save folder decodes, and the saves of the last rounds are there:
    the manual slot holds the last round, the autosaves the last twenty. Returns the
    names, the files damaged or left over, and the saves lost."""
    names = sorted(os.listdir(save_folder))
    problems = []
    saved_rounds = {}
    picture = savefmt.thumbnail_pixels()
    for name in names:
        data = open(os.path.join(save_folder, name), "rb").read()
        if name == "KIRELO.ID":
            ok = len(data) == 16
        elif name == "KIRESYS.SAV":
            packed, difference = savefmt.read_system_file(data)
            ok = packed[:1] == b"\x01" and difference == 0
        elif name == "KIRESUB.SAV":
            ok = savefmt.read_sub_file(data)[:1] == b"\x01"
        elif name.endswith(".SAV"):
            _, month, week, body = savefmt.read_slot_file(data)
            ok = (month, week, body[:1], body[10:11]) == (3, 4, b"\x01", b"\x01")
            if ok:
                saved_rounds[name] = struct.unpack("<i", body[11:15])[0]
        elif name.endswith(".BMP"):
            ok = data[54:] == picture
        else:
            ok = False
        if not ok:
            problems.append(name)
    lost = []
    last = rounds - 1
    manual = saved_rounds.get(f"KIRE{MANUAL_SLOT:04d}.SAV")
    if manual != last:
        lost.append(f"KIRE{MANUAL_SLOT:04d}.SAV holds round {manual}, not the last round {last}")
    autosaved = sorted(r for n, r in saved_rounds.items() if n.startswith("KIRE1"))
    expected = list(range(max(0, rounds - 20), rounds))
    if autosaved != expected:
        lost.append(f"the autosaves hold rounds {autosaved}, not {expected}")
    return names, problems, lost


def judge(figures, first, alone, quiet, judge_memory, wine=None):
    """The report lines and the failures of the figures read during the run: those after
    round first, at the end of the rounds, after the movies alone and after the rounds
    without movies. The rounds with movies are measured only: what Wine keeps of each
    movie is in their growth."""
    lines, failures = [], []
    a, b = figures[f"round {first}"], figures["rounds done"]
    lines.append(f"resident memory after round {first}: {a['rss'] / 1024:.1f} MB, at the end of the rounds: "
                 f"{b['rss'] / 1024:.1f} MB ({(b['rss'] - a['rss']) / 1024:+.2f} MB, movies and all: not judged)")
    last = b
    if alone and "movies alone done" in figures:
        c = figures["movies alone done"]
        per_movie = max(0, c["rss"] - b["rss"]) / alone
        lines.append(f"then {alone} movies alone: {c['rss'] / 1024:.1f} MB ({(c['rss'] - b['rss']) / 1024:+.2f} MB, "
                     f"{per_movie:.1f} kB a movie)")
        ceiling = movie_cost_ceiling(wine)
        if judge_memory and per_movie > ceiling:
            failures.append(f"a movie alone cost {per_movie:.1f} kB, more than {ceiling} kB")
        last = c
    if quiet and "quiet rounds done" in figures:
        d = figures["quiet rounds done"]
        per_round = (d["rss"] - last["rss"]) / quiet
        lines.append(f"then {quiet} rounds without movies: {d['rss'] / 1024:.1f} MB "
                     f"({(d['rss'] - last['rss']) / 1024:+.2f} MB, {per_round:.2f} kB a round)")
        if judge_memory and per_round > QUIET_ROUND_CEILING_KB:
            failures.append(f"the rounds without movies grew the memory by {per_round:.2f} kB a round, more than "
                            f"{QUIET_ROUND_CEILING_KB} kB")
        last = d
    lines.append(f"open descriptors of files after round {first}: {a['fds']}, at the end: {last['fds']}")
    if "other" in a and "other" in last:
        lines.append(f"other descriptors (Wine's sockets and pipes) after round {first}: {a['other']}, "
                     f"at the end: {last['other']}")
    if last["fds"] > a["fds"] + DESCRIPTOR_MARGIN:
        failures.append(f"open descriptors grew from {a['fds']} to {last['fds']}")
    lines.append(f"save files held open at the end by the program or the Wine server: {len(figures['held'])}")
    if figures["held"]:
        failures.append(f"save files left open: {figures['held']}")
    return lines, failures


def soak(bin_dir, work, rounds, alone, quiet, judge_memory, timeout=3600):
    folder = os.path.join(os.path.abspath(work), "soak-game")
    journal = os.path.join(folder, "aru-journal.txt")
    clip = avi.avi_bytes(32, 32, [(255, 0, 0)] * 2, with_sound=True)  # a fifth of a second, with a sound track
    first = 100 if rounds > 200 else rounds // 2
    script = ENGINE.format(dialog=DIALOG, rounds=rounds, first=first, alone=alone, total=rounds + quiet)
    result = {}

    def play():
        try:
            result["run"] = harness.run_program(bin_dir, folder, script, files={"clip.avi": clip}, desktop=True,
                                                timeout=timeout)
        except harness.ProgramHung as hung:
            result["hung"] = str(hung)

    shutil.rmtree(folder, ignore_errors=True)  # no journal of an earlier run to read
    started = time.time()
    player = threading.Thread(target=play)
    player.start()
    failures = []
    figures = {}
    marks = ((f"round {first}", "measured-first"), ("rounds done", "measured-end"),
             ("movies alone done", "measured-alone"), ("quiet rounds done", "measured-quiet"))
    for mark, signal in marks:
        if not harness.wait_for_line(journal, "log " + mark, player, 3600):
            failures.append(f"the game never reached '{mark}'")
            break
        pid = harness.program_pid(folder)
        if pid is None:
            failures.append("the program's process was not found")
            break
        figures[mark] = sample(pid)
        if mark == marks[-1][0]:
            server = wine_server_pid()
            if server is None:
                failures.append("the Wine server was not found")
            figures["held"] = held_save_files([p for p in (pid, server) if p], harness.save_folder())
        open(os.path.join(folder, signal), "w").close()
    player.join()
    seconds = time.time() - started
    run = result.get("run")

    print(f"soak: {rounds} rounds in {seconds:.0f} s")
    if f"round {first}" in figures and "held" in figures:
        lines, judged = judge(figures, first, alone, quiet, judge_memory)
        for line in lines:
            print("  " + line)
        failures += judged
    if "hung" in result:
        failures.append(result["hung"])
    elif run is None:
        failures.append("the run did not finish")
    else:
        fails = [t for t in run.texts() if t.startswith("FAIL")]
        if fails:
            failures.append("script checks failed: " + "; ".join(fails[:5]))
        if run.exit_code != 0:
            failures.append(f"exit code {run.exit_code}")
    names, problems, lost = check_save_files(harness.save_folder(), rounds + quiet)
    print(f"  save files: {len(names)}, {len(names) - len(problems)} decode")
    if problems:
        failures.append(f"damaged or left over: {problems}")
    failures += lost
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin_dir")
    parser.add_argument("work")
    parser.add_argument("--rounds", type=int, default=2000)
    parser.add_argument("--alone", type=int, default=0)
    parser.add_argument("--quiet-rounds", type=int, default=0)
    parser.add_argument("--judge-memory", action="store_true")
    parser.add_argument("--timeout", type=int, default=3600, help="seconds the whole run may take")
    args = parser.parse_args()
    if args.rounds < 2:
        parser.error("at least 2 rounds: the first figures are taken half-way")
    return soak(os.path.abspath(args.bin_dir), args.work, args.rounds, args.alone, args.quiet_rounds,
                args.judge_memory, args.timeout)


if __name__ == "__main__":
    sys.exit(main())
