#!/usr/bin/env python3
"""End-to-end scenarios: each runs the program with a script of the stand-in engine
and checks the exit code, the journal and the files left behind. They live in cases/,
one module an area of the program.

    scenarios.py --list
    scenarios.py --bin DIR --work DIR --case NAME
"""
import argparse
import os
import shutil
import sys
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
from cases import startup, commands, saves, display, movies, names, codepages, faults, demo, runs  # noqa: E402,F401
from cases.common import SCENARIOS, SKIPPED, Context, Failure, Skipped  # noqa: E402
import harness  # noqa: E402


def keep_failed(work, case):
    """Copies what a failed scenario left (its folders, the save folder) to a folder of
    its own under work/failed that no later run touches; returns its path."""
    kept = os.path.join(work, "failed", f"{case}-{time.strftime('%Y%m%d-%H%M%S')}-{os.getpid()}")
    if os.path.isdir(os.path.join(work, case)):
        shutil.copytree(os.path.join(work, case), kept, symlinks=True)
    if os.path.isdir(harness.save_folder()):
        shutil.copytree(harness.save_folder(), os.path.join(kept, "save-folder"), symlinks=True)
    return kept


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--bin")
    parser.add_argument("--work")
    parser.add_argument("--case")
    args = parser.parse_args()
    if args.list:
        print("\n".join(SCENARIOS))
        return 0
    try:
        SCENARIOS[args.case](Context(args.bin, args.work, args.case))
    except (Failure, harness.ProgramHung) as failure:
        print(f"FAILED {args.case}: {failure}")
        print(f"its files are kept in {keep_failed(args.work, args.case)}")
        return 1
    except Skipped as skipped:
        print(f"skipped {args.case}: {skipped}")
        return SKIPPED
    except Exception:  # noqa: BLE001 - the scenario's own fault, kept as a failure too
        traceback.print_exc()
        print(f"its files are kept in {keep_failed(args.work, args.case)}")
        return 1
    print(f"passed {args.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
