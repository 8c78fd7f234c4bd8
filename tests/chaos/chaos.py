#!/usr/bin/env python3
"""The randomized engine at work: program runs one after another on one save folder,
each with the engine ARU_chaos.DLL playing its own seed, for about SECONDS seconds in
all; then the checker (check.py) holds the host to its promises.

    chaos.py BIN_DIR WORK_DIR [--seed N] [--seconds N] [--also-fresh] [--seeds-file FILE]

Without --seed a fresh seed is drawn; with --also-fresh a fresh seed plays after the
given one. Every seed is printed, so that a failure can be replayed with
`make chaos SEED=... SECONDS=...`. --seeds-file replays each seed of the file too (a
line "SEED SECONDS  # what it found"). Prints, for each seed, operations per minute,
operations by kind and the checks made of each promise; exits 1 on a broken promise.
"""
import argparse
import os
import random
import shutil
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
import avi  # noqa: E402
import harness  # noqa: E402
from check import Checker  # noqa: E402

PROMISES = {1: "saves in their files, loads of their bytes", 2: "failed saves change nothing, no file torn",
            3: "system data read back byte for byte", 4: "calls in order, answers of their types",
            5: "no deadlock, no crash, clean exit"}


def play(bin_dir, work, seed, seconds, checker):
    """Runs the program again and again for about seconds; returns the minutes played."""
    folder = os.path.join(work, f"chaos-{seed}")
    game = os.path.join(folder, "game")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(game)
    shutil.copy(os.path.join(bin_dir, "kirelo.exe"), game)
    shutil.copy(os.path.join(bin_dir, "ARU_chaos.DLL"), os.path.join(game, "ARU.DLL"))
    with open(os.path.join(game, "clip.avi"), "wb") as f:
        f.write(avi.avi_bytes(32, 32, [(0, 0, 255)] * 2))  # a fifth of a second
    shutil.rmtree(os.path.join(harness.documents_folder(), "Tessaline"), ignore_errors=True)
    choose = random.Random(seed)
    failures_before = len(checker.failures)
    started = time.time()
    played = 0.0
    run = 0
    while time.time() - started < seconds:
        run_seed = choose.getrandbits(48)
        run_ms = choose.randint(1500, 6000)
        desktop = choose.random() < 0.2
        journal = os.path.join(folder, f"journal-{run}.txt")
        env = {"CHAOS_SEED": str(run_seed), "CHAOS_MS": str(run_ms), "CHAOS_JOURNAL": harness.windows_path(journal),
               "CHAOS_CLIP": "clip.avi"}
        begun = time.time()
        hung = None
        try:
            exit_code = harness.start_program(game, "kirelo.exe", env, timeout=run_ms // 1000 + 90, desktop=desktop,
                                              journal=journal)
        except harness.ProgramHung as error:
            exit_code, hung = None, str(error)
        played += time.time() - begun
        after = os.path.join(folder, f"saves-after-{run}")
        if os.path.isdir(harness.save_folder()):
            shutil.copytree(harness.save_folder(), after)
        closed = exit_code in (0, 255)
        before = len(checker.failures)
        try:
            checker.run(run, journal, exit_code, after, closed)
        except Exception as error:  # noqa: BLE001 - the checker's own fault, reported as one
            checker.fail(run, 5, f"the checker could not read the run: {error!r}")
        if hung:
            checker.fail(run, 5, hung)
        print(f"  run {run}: seed {run_seed}, {run_ms} ms{' in a virtual desktop' if desktop else ''}, "
              f"exit code {exit_code}, {len(checker.failures) - before} broken promises", flush=True)
        run += 1
        if not closed:
            break  # a run that did not end by itself leaves nothing sure to check after it
    if len(checker.failures) > failures_before:
        print(f"  its files are kept in {keep_failed(work, folder, seed)}", flush=True)
    return played / 60.0


def keep_failed(work, folder, seed):
    """A copy of a failed play's folder that no replay of its seed overwrites."""
    kept = os.path.join(work, "failed", f"chaos-{seed}-{time.strftime('%Y%m%d-%H%M%S')}")
    shutil.copytree(folder, kept, symlinks=True)
    return kept


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin_dir")
    parser.add_argument("work")
    parser.add_argument("--seed", type=int)
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--also-fresh", action="store_true")
    parser.add_argument("--seeds-file")
    args = parser.parse_args()
    fresh = random.SystemRandom().getrandbits(40)
    plays = [(args.seed if args.seed is not None else fresh, args.seconds)]
    if args.also_fresh and args.seed is not None:
        plays.append((fresh, args.seconds))
    if args.seeds_file:
        for line in open(args.seeds_file):
            words = line.split("#")[0].split()
            if words:
                plays.append((int(words[0]), float(words[1])))
    failed = False
    for seed, seconds in plays:
        checker = Checker()
        wine = " WINE=10" if os.environ.get("KIRELO_WINE") == "10" else ""
        print(f"chaos: seed {seed}, {seconds:.0f} s (replay: make chaos SEED={seed} SECONDS={seconds:.0f}{wine})")
        minutes = play(os.path.abspath(args.bin_dir), os.path.abspath(args.work), seed, seconds, checker)
        operations = sum(checker.ops.values())
        print(f"  {operations} operations in {minutes:.2f} minutes of play: {operations / max(minutes, 1e-9):.0f} "
              "a minute")
        for kind, count in sorted(checker.ops.items(), key=lambda kv: (-kv[1], kv[0])):
            print(f"    {count:7d}  {kind}")
        print("  what came of them: " + ", ".join(f"{kind} {count}" for kind, count in
                                                  sorted(checker.outcomes.items(), key=lambda kv: (-kv[1], kv[0]))))
        print("  promises checked:")
        for promise, what in PROMISES.items():
            print(f"    {promise}. {what}: {checker.checked[promise]} checks")
        for failure in checker.failures[:40]:
            print("  BROKEN " + failure)
        if checker.failures:
            print(f"  {len(checker.failures)} broken promises (seed {seed})")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
