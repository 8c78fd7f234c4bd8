#!/usr/bin/env python3
"""make bench: figures of the save path (bench.exe), of a movie's start and of the
start-up, each against a baseline of the same run. Figures are printed, never checked.
KIRELO_WINE=10 (make bench WINE=10) takes Debian 13's Wine.

    tools/bench.py BIN_DIR WORK_DIR [ROUNDS]
"""
import os
import shutil
import statistics
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import harness  # noqa: E402

WINE_RUN = os.path.join(ROOT, "tools", "wine-run")


def journal_ms(folder, text):
    """Milliseconds from the process's start to the first journal line text: the journal
    counts from the library's load, and says how long the process ran before it."""
    before, found = None, None
    with open(os.path.join(folder, "aru-journal.txt"), encoding="utf-8", errors="replace") as f:
        for line in f:
            stamp, _pid, rest = line.rstrip("\n").split(" ", 2)
            if rest.startswith("process started ") and before is None:
                before = float(rest.split()[2])
            if rest == text and found is None:
                found = float(stamp)
    if before is None or found is None:
        raise SystemExit(f"no line {text!r} in {folder}")
    return before + found


def journal_part(folder, text):
    """Milliseconds from the process's start to the library's load, and from there to
    the first journal line text."""
    loaded = journal_ms(folder, "attach")
    return loaded, journal_ms(folder, text) - loaded


def marks(path):
    """The start-up steps kirelo_timed.exe wrote: (name, milliseconds the step took)."""
    parts, before = [], 0.0
    with open(path, encoding="utf-8") as f:
        for line in f:
            ms, name = line.rstrip("\n").split(" ", 1)
            parts.append((name, float(ms) - before))
            before = float(ms)
    return parts


def run_bare(bin_dir, work):
    folder = os.path.join(work, "startup", "bare")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for name in ("bare.exe", "ARU.DLL"):
        shutil.copy(os.path.join(bin_dir, name), folder)
    subprocess.run([WINE_RUN, os.path.join(folder, "bare.exe")], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    return folder


def startup(bin_dir, work, rounds):
    """The program from its start (the library loads with it) to ARU_StartScript, against a
    bare program that loads the library the same way and opens a window with the same
    menu; then the parts of both, the program's from its build that marks each step."""
    game, bare, bare_parts, parts = [], [], {}, {}

    def part(name, ms, into=parts):
        into.setdefault(name, []).append(ms)

    def run_game():
        run = harness.run_program(bin_dir, os.path.join(work, "startup", "game"), "quit\n")
        if run.exit_code != 0:
            raise SystemExit(f"the game ended with {run.exit_code}")
        game.append(journal_ms(run.folder, "call ARU_StartScript SYSTEM.ARU"))

    def run_baseline():
        folder = run_bare(bin_dir, work)
        bare.append(journal_ms(folder, "call ARU_GetDLLVersion"))
        loaded, window = journal_part(folder, "call ARU_GetDLLVersion")
        part("the libraries, to the engine's load", loaded, bare_parts)
        part("on to its window with the menu", window, bare_parts)

    def run_timed():
        mark_file = os.path.join(work, "startup", "marks.txt")
        if os.path.exists(mark_file):
            os.remove(mark_file)
        run = harness.run_program(bin_dir, os.path.join(work, "startup", "timed"), "quit\n", exe="kirelo_timed.exe",
                                  env={"KIRELO_MARKS": harness.windows_path(mark_file)})
        if run.exit_code != 0:
            raise SystemExit(f"the timed game ended with {run.exit_code}")
        loaded = journal_ms(run.folder, "attach")
        part("the libraries, to the engine's load", loaded)
        steps = marks(mark_file)
        name, to_code = steps[0]  # the process's start to the program's own code
        part("on to the program's own code", to_code - loaded)
        for name, ms in steps[1:]:
            part(name, ms)
        part("to ARU_StartScript, in all", journal_ms(run.folder, "call ARU_StartScript SYSTEM.ARU"))

    for i in range(rounds):
        # The bare program first in every other round, lest the order favour either.
        for run_one in ((run_game, run_baseline) if i % 2 == 0 else (run_baseline, run_game)):
            run_one()
        run_timed()
    g, b = statistics.median(game), statistics.median(bare)
    print(f"Start-up, from the process's start (median of {rounds}):")
    print(f"  to ARU_StartScript                  {g:8.2f} ms   {g / b:5.2f} x the bare program")
    print(f"  bare program to its window          {b:8.2f} ms")
    print()
    print(f"Parts of the start-up (median of {rounds}):")
    for title, table in (("the bare program", bare_parts), ("the program, as kirelo_timed.exe marks its steps", parts)):
        print(f"  {title}")
        for name, values in table.items():
            print(f"    {name:<42}{statistics.median(values):8.2f} ms")


def movie_starts(bin_dir, work, runs, movies):
    """What a player waits for at a movie: host function 128 from the request until it
    returns with the graph running, for the first movie of a run and for later ones,
    against movie_bare.exe starting the same file in a new graph each time."""
    clip = open(os.path.join(bin_dir, "blue.avi"), "rb").read()  # 3 frames, 0.3 s
    script = ('log play\ncall 128 str "0000,0000,0000,0000,clip.avi"\nwait host 130 none is int 0 10000\n'
              "call 129 none\n") * movies + "quit\n"
    game, bare = {"first": [], "later": []}, {"first": [], "later": []}
    for _ in range(runs):
        run = harness.run_program(bin_dir, os.path.join(work, "movies", "game"), script, files={"clip.avi": clip})
        if run.exit_code != 0:
            raise SystemExit(f"the game ended with {run.exit_code}")
        starts, asked = [], None
        with open(os.path.join(run.folder, "aru-journal.txt"), encoding="utf-8", errors="replace") as f:
            for line in f:
                stamp, _pid, text = line.rstrip("\n").split(" ", 2)
                if text == "log play":
                    asked = float(stamp)
                elif text.startswith("host 128 ") and asked is not None:
                    starts.append(float(stamp) - asked)
                    asked = None
        folder = os.path.join(work, "movies", "bare")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        shutil.copy(os.path.join(bin_dir, "movie_bare.exe"), folder)
        with open(os.path.join(folder, "clip.avi"), "wb") as f:
            f.write(clip)
        out = subprocess.run([WINE_RUN, os.path.join(folder, "movie_bare.exe"), "clip.avi", str(movies)], cwd=folder,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, check=True).stdout
        for figures, values in ((game, starts), (bare, [float(v) for v in out.split()])):
            if len(values) != movies:
                raise SystemExit(f"{len(values)} of {movies} movies started")
            figures["first"].append(values[0])
            figures["later"].extend(values[1:])
    print(f"A movie's start, host function 128 from the request to the graph running ({runs} runs of {movies} movies):")
    for which in ("first", "later"):
        g, b = game[which], bare[which]
        print(f"  {which} movie of a run   median {statistics.median(g):7.2f} ms, slowest {max(g):7.2f} ms"
              f"   bare program median {statistics.median(b):7.2f} ms, slowest {max(b):7.2f} ms")
    print()


def main():
    bin_dir, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    rounds = sys.argv[3] if len(sys.argv) > 3 else "20"
    subprocess.run(["bash", os.path.join(ROOT, "tools", "wine-session"), "start"], stdout=subprocess.DEVNULL,
                   check=True)
    try:
        save = subprocess.run([WINE_RUN, os.path.join(bin_dir, "bench.exe"), rounds], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True, cwd=bin_dir, check=True)
        print(save.stdout)
        movie_starts(bin_dir, work, 5, 10)
        startup(bin_dir, work, max(5, int(rounds)))
    finally:
        subprocess.run(["bash", os.path.join(ROOT, "tools", "wine-session"), "stop"], stdout=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
